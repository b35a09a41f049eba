// The live element tree of a document: elements and text nodes with their
// attributes, the style the cascade gave them and the boxes layout gave
// them.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/style.h"

namespace ui {

class Context;
class ElementDocument;
struct ElementBindings;
struct Rule;

// One piece of a laid-out text node: a run of text on one line.
struct TextRun {
    float x, baseline; // start and baseline in document pixels
    float width;       // advance width in pixels
    std::string text;  // the run's characters (UTF-8), spaces collapsed
};

// One line's piece of an inline element: its border box on that line.
struct InlineFragment {
    float x, y, width, height; // border box in document pixels
    bool first, last;          // holds the element's start or end (left or right edges)
};

// Where layout put an element, in document pixels before any scrolling.
struct Box {
    float x = 0, y = 0;          // border box's top-left corner
    float width = 0, height = 0; // border box size
    float margin[4] = {};        // top, right, bottom, left
    float padding[4] = {};       // top, right, bottom, left
    float border[4] = {};        // top, right, bottom, left
    float baseline = -1;         // from the border box's top; -1: none (bottom margin edge)
    float content_height = 0;    // scroll containers: height of everything inside the padding box
    bool scrollbar = false;      // scroll containers: the content overflows and a bar shows
};

class Element {
public:
    Element(ElementDocument* document, std::string tag);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& GetTagName() const { return tag; }
    const std::string& GetId() const { return id; }
    Element* GetParentNode() const { return parent; }
    ElementDocument* GetOwnerDocument() const { return document; }
    // The first element at or below this one with the id, in document order.
    Element* GetElementById(const std::string& id);
    // The declared value of a property (by its style-sheet name) as the
    // cascade chose it for this element, or null when no rule sets it.
    const Property* GetProperty(const std::string& name);
    // The attribute's value, or null.
    const std::string* GetAttribute(const std::string& name) const;
    bool IsClassSet(const std::string& name) const;
    void SetClass(const std::string& name, bool set);
    // Scroll containers: how far the content is scrolled up, in pixels;
    // kept within the content.
    float GetScrollTop() const { return scroll_top; }
    void SetScrollTop(float top);
    // The checkbox state of an input element.
    bool IsChecked() const { return checked; }

    // What the engine's modules share.
    ElementDocument* document;                                  // owner
    Element* parent = nullptr;                                  // null for the document
    std::vector<std::unique_ptr<Element>> children;             // in document order
    std::string tag;                                            // lower-case tag; "#text" for text
    std::string id;                                             // id attribute
    std::vector<std::string> classes;                           // class attribute's words
    std::vector<std::pair<std::string, std::string>> attributes; // as the document wrote them
    std::string text;                                           // text nodes: characters, entities decoded
    std::vector<std::pair<PropertyId, Property>> inline_style;  // set by data-style bindings
    std::unique_ptr<ElementBindings> bindings;                  // data bindings, none for most
    const Property* specified[PROPERTY_COUNT] = {};             // the cascade's choice per property
    ComputedStyle style;                                        // resolved for layout and drawing
    Box box;                                                    // layout's result
    std::vector<TextRun> runs;                                  // text nodes: laid-out runs
    std::vector<InlineFragment> fragments;                      // inline elements: per line
    bool is_text = false;                                       // a text node
    bool hidden = false;                                        // a data-if binding is false
    bool hover = false;                                         // under the pointer, or an ancestor of it
    bool checked = false;                                       // input type="checkbox": ticked
    bool laid_out = false;                                      // has a box in the last layout
    float scroll_top = 0;                                       // scroll containers: scrolled pixels
    uintptr_t image = 0;                                        // img: texture handle, 0 for none
    int image_width = 0, image_height = 0;                      // img: texture size in pixels
    bool image_loaded = false;                                  // img: LoadTexture was tried
    float max_content = 0;                                      // layout's cache: max-content width
    unsigned max_content_pass = 0;                              // the layout pass that cached it
    int line = 0;                                               // source line, for messages
    std::unique_ptr<Element> scrollbar;                         // scroll containers: scrollbarvertical,
                                                                // holding slidertrack and sliderbar

    Element* append(std::unique_ptr<Element> child);
    void remove_children(size_t from, size_t count);
    bool is_scroll_container() const { return style.scroll_y && !is_text; }
};

// The document's rules by the last compound's most telling part, so that
// the cascade tries only rules that can match.
struct RuleIndex;

class ElementDocument : public Element {
public:
    ElementDocument(Context* context, std::string source);
    ~ElementDocument() override;
    // Makes the document visible: it is laid out, drawn and takes input.
    void Show();
    void Hide();
    bool IsVisible() const { return visible; }
    Context* GetContext() const { return context; }
    const std::string& GetSourceURL() const { return source; }
    const std::string& GetTitle() const { return title; }

    Context* context;                           // owner
    std::string source;                         // path it was loaded from
    std::string title;                          // the head's title
    std::vector<std::unique_ptr<Rule>> rules;   // the linked style sheets' rules, in order
    std::unique_ptr<RuleIndex> rule_index;      // rules by id, class and type
    bool visible = false;                       // shown
    size_t element_count = 0;                   // live elements below it
    bool too_deep_logged = false;               // the line about nesting was written
    bool too_many_logged = false;               // the line about the element cap was written
    int errors_logged = 0;                      // lines about its bindings' faults
    bool style_dirty = true;                    // the cascade must run again
    bool layout_dirty = true;                   // layout must run again
    bool paint_dirty = true;                    // geometry must be built again
};

} // namespace ui
