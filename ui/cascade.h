// The cascade: which rules match an element, and the style they give it.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/element.h"
#include "ui/rcss.h"

namespace ui {

struct RuleIndex {
    std::unordered_map<std::string, std::vector<const Rule*>> by_id;    // last compound has an id
    std::unordered_map<std::string, std::vector<const Rule*>> by_class; // else a class (its first)
    std::unordered_map<std::string, std::vector<const Rule*>> by_tag;   // else a type
    std::vector<const Rule*> universal;                                 // else none of these
};

// Builds the document's index from its rules.
void cascade_index(ElementDocument& document);
// Whether the rule's selector matches the element.
bool cascade_matches(const Rule& rule, const Element& element);
// Styles the element and everything below it; dp_ratio is the size of 1dp
// in pixels. Its parent's style must be current (the document's parent
// style is the initial one).
void cascade_element(Element& element, float dp_ratio);
// Styles the whole document.
void cascade_document(ElementDocument& document, float dp_ratio);

} // namespace ui
