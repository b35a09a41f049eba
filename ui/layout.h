// Layout: boxes for every element of a document, in pixels.
#pragma once
#include "ui/element.h"

namespace ui {

// Lays the document out in a viewport of width x height pixels.
void layout_document(ElementDocument& document, float width, float height);
// Places a scroll container's bar (track and slider) for its scroll position.
void layout_scrollbar(Element& container);

// Shared by the layout modules.
namespace layout_detail {

struct Pending; // absolute boxes waiting for their containing block

enum class Fit { Fill, Shrink };

// Margins, borders and paddings of the element against a containing block width.
void resolve_edges(Element& e, float cb_width);
float horizontal_edges(const Element& e); // margins + borders + paddings, left and right
// Lays the element out with its margin box at (x, y); fixed sizes (border
// box, -1 for none) come from flex layout. Gives the margin-box height.
float layout_box(Element& e, float x, float y, float cb_width, float cb_height, Fit fit, float fixed_width = -1,
                 float fixed_height = -1);
// The max-content width of the element's content box.
float max_content(Element& e);
// The element's max-content width plus its margins, borders and paddings,
// or its specified width with them.
float outer_max_content(Element& e, float cb_width);
// Moves a laid-out subtree.
void translate(Element& e, float dx, float dy);
// Queues an absolute box for its containing block, at its static position.
void queue_absolute(Element& e, float static_x, float static_y);
bool is_replaced(const Element& e);
void not_laid_out(Element& e);

// Inline content: children [first, last) of the container form lines
// from (x, y) within width. Gives the height; baseline gets the last
// line's baseline (absolute) or stays as it was without lines.
float layout_inline(Element& container, size_t first, size_t last, float x, float y, float width, float& baseline);
// The max-content width of an inline run.
float inline_max_content(Element& container, size_t first, size_t last);
// Flex content. Gives the content height.
float layout_flex(Element& e, float x, float y, float width, float height);
float flex_max_content(Element& e);

} // namespace layout_detail

} // namespace ui
