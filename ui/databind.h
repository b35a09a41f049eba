// Building live elements from a document's nodes, with their data
// bindings, and bringing them up to date when variables are marked dirty.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/data_expr.h"
#include "ui/element.h"
#include "ui/rml.h"

namespace ui {

// One binding of an element to an expression.
struct Binding {
    enum Kind { Text, If, Class, Style, Rml, Checked } kind; // what the value drives
    std::string name;                                        // Class: the class; Style: the property
    std::vector<std::string> literals;                       // Text: the text around the expressions
    std::vector<DataExpression> expressions;                 // Text: one per {{...}}; else one
    DataAddress address;                                     // Checked: the variable written back
    std::string shown;                                       // the value last applied, as text
};

// A data-for: the element repeated per row, as siblings after its anchor.
struct Repeat {
    const RmlNode* node = nullptr; // the repeated element
    DataScope scope;               // names around the data-for
    DataAddress list;              // the rows
    std::string row_name;          // alias of the row
    std::string index_name;        // alias of its index, or empty
    int count = 0;                 // copies after the anchor
};

// A data-event-click: the callback and its argument expressions.
struct ClickHandler {
    DataModel* model = nullptr;            // where the callback is
    std::string callback;                  // its name
    std::vector<DataExpression> arguments; // evaluated at the click
};

struct ElementBindings {
    std::vector<Binding> bindings;             // in attribute order
    std::unique_ptr<Repeat> repeat;            // anchors of a data-for
    std::vector<ClickHandler> clicks;          // data-event-click
    DataScope scope;                           // data-rml: names for the inner RML
    std::vector<RmlNode> fragment;             // data-rml: the inner RML's nodes
    const std::string* source = nullptr;       // document name, for messages
};

// Builds the nodes into elements appended to parent (at position at; -1 for
// the end), in the scope.
void bind_build(Element& parent, const std::vector<RmlNode>& nodes, const DataScope& scope,
                const std::string& source, int at = -1);
// Applies the bindings below root that read a dirty variable, and rebuilds
// the data-for copies whose row count changed. Marks what the changes need
// (cascade, layout, drawing) on the document.
void bind_update(Element& root);
// The click handlers of element: calls each callback with its arguments,
// and writes a checkbox's state back to its variable.
void bind_click(Element& element, Event& event);

} // namespace ui
