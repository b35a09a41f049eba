// The RML reader: documents and fragments into trees of nodes, from which
// the data binding builds the live elements.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace ui {

// Elements nested deeper than this are left out (with one log line), by
// the reader and by the data bindings alike: every pass over the tree
// recurses once per level.
constexpr size_t RML_MAX_DEPTH = 100;

// One element or text node as the document wrote it.
struct RmlNode {
    std::string tag;                                            // lower case; empty for text
    std::vector<std::pair<std::string, std::string>> attributes; // in order, entities decoded
    std::string text;                                           // text nodes: entities decoded
    int line = 0;                                               // source line of its start
    std::vector<RmlNode> children;                              // in order
};

// A whole document: the head's title and style sheets, and the body.
struct RmlDocument {
    std::string title;                     // the head's title text
    std::vector<std::string> style_sheets; // hrefs of the head's rcss links, in order
    RmlNode body;                          // the body element
};

// Reads a document. Syntax errors are log lines naming source and line;
// the element in which one lies is left out. False when there is no body.
bool rml_parse_document(const std::string& text, const std::string& source, RmlDocument& out);
// Reads RML that goes inside an element (a data-rml text) into nodes.
void rml_parse_fragment(const std::string& text, const std::string& source, std::vector<RmlNode>& out);

} // namespace ui
