// Expressions of data bindings: members, .size, literals, comparisons and
// logic, read once against the names in scope and evaluated on the model.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/data_model.h"

namespace ui {

// A path to a value of the model: a variable, then members, rows and size.
struct DataAddress {
    struct Step {
        enum Kind { Member, Row, Size } kind; // member by index, row by index, or the row count
        int index;                            // the member's or row's index
    };
    int variable = -1;       // index in the model's variables
    std::vector<Step> steps; // applied in order
};

// A name that a data-for brings into scope: a row or its index.
struct DataAlias {
    std::string name;    // as the document writes it
    bool is_index;       // the row's index (a number) rather than the row
    int index;           // is_index: the number
    DataAddress address; // otherwise: the row's address
};

// What names mean where a binding lies.
struct DataScope {
    DataModel* model = nullptr;     // from the nearest data-model
    std::vector<DataAlias> aliases; // innermost last
};

struct ExprNode;

class DataExpression {
public:
    DataExpression();
    ~DataExpression();
    DataExpression(DataExpression&&) noexcept;
    DataExpression& operator=(DataExpression&&) noexcept;
    // Reads the text; false with a message in error on a fault.
    bool Parse(const std::string& text, const DataScope& scope, std::string& error);
    Variant Evaluate() const;
    // Whether a variable marked dirty in the model affects the value.
    bool depends_on_dirty() const;
    // The variables the expression reads.
    const std::vector<int>& dependencies() const { return deps; }

    DataModel* model = nullptr; // where the names were found

private:
    std::unique_ptr<ExprNode> root; // the parsed expression
    std::vector<int> deps;          // variables read
};

// Reads a name as an address of the model in scope; false with an error.
bool data_parse_address(const std::string& text, const DataScope& scope, DataAddress& out, std::string& error);
// The address's value and definition; false when it does not lead anywhere
// (a row past the end).
bool data_resolve(DataModel& model, const DataAddress& address, void*& ptr, VariableDefinition*& definition);
// The scalar value (or row count) at the address; Empty when it does not lead anywhere.
Variant data_read(DataModel& model, const DataAddress& address);

} // namespace ui
