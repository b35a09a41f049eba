// Geometry for a laid-out document: backgrounds, borders with round
// corners, text, underlines, images and scroll bars, batched by texture
// and clip region.
#pragma once
#include <vector>

#include "ui/core.h"
#include "ui/element.h"

namespace ui {

struct PaintBatch {
    GeometryHandle geometry = 0; // compiled
    bool atlas = true;           // drawn with the font atlas (else texture)
    TextureHandle texture = 0;   // an image's texture
    bool clip = false;           // inside a scissor region
    int clip_x = 0, clip_y = 0, clip_width = 0, clip_height = 0; // the region in pixels
};

// Builds the document's batches (releasing none: the caller does).
void paint_document(ElementDocument& document, RenderInterface& render, std::vector<PaintBatch>& out);

} // namespace ui
