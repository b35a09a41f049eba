// Style sheets: selectors and rules, read from RCSS text.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/style.h"

namespace ui {

// One compound selector: every part given must hold for the element.
struct Compound {
    std::string tag;                  // element type; empty: any
    std::string id;                   // id; empty: any
    std::vector<std::string> classes; // classes the element must have
    bool hover = false;               // :hover
    bool checked = false;             // :checked
};

// A rule for one selector of a comma list: compounds joined by descendant
// combinators, the last being the element the declarations apply to.
struct Rule {
    std::vector<Compound> compounds;                          // outermost first
    int specificity = 0;                                      // ids, classes and types weighed
    int order = 0;                                            // position among all rules of the document
    std::vector<std::pair<PropertyId, Property>> declarations; // longhands, in written order
};

// Reads a style sheet into rules appended to out, numbered on from order.
// Faults are log lines naming source and line; a faulty declaration or
// selector is skipped.
void rcss_parse(const std::string& text, const std::string& source, int& order,
                std::vector<std::unique_ptr<Rule>>& out);
// Reads one declaration (a shorthand gives several longhands) into out;
// false (nothing added) for an unknown property or a bad value.
bool rcss_parse_declaration(const std::string& name, const std::string& value,
                            std::vector<std::pair<PropertyId, Property>>& out);
// The words of s between runs of white space (class lists, value lists).
std::vector<std::string> rcss_split_words(const std::string& s);

} // namespace ui
