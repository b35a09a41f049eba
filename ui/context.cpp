// Contexts: loading documents, the update of a frame (bindings, cascade,
// layout, geometry, each only when something it depends on changed),
// drawing, hit testing and input.
#include "ui/context.h"

#include <algorithm>

#include "ui/cascade.h"
#include "ui/databind.h"
#include "ui/font.h"
#include "ui/layout.h"
#include "ui/paint.h"
#include "ui/rcss.h"
#include "ui/rml.h"

namespace ui {

namespace {

// Owns the contexts. Pointers given out by CreateContext() and GetContext() stay valid until
// context_remove_all().
std::vector<std::unique_ptr<Context>> contexts;

std::string joined(const std::string& base, const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    size_t slash = base.find_last_of("/\\");
    return slash == std::string::npos ? path : base.substr(0, slash + 1) + path;
}

// The right and bottom edges are outside, so two boxes that touch do not both claim the point
// between them.
bool inside(const Box& b, float x, float y, float dx, float dy)
{
    return x >= b.x + dx && x < b.x + dx + b.width && y >= b.y + dy && y < b.y + dy + b.height;
}

// Finds the innermost element under a point, depth first. dx and dy shift layout boxes to where
// they are seen after scrolling, and cx0 to cy1 is the part left visible by the scroll containers
// further out.
Element* hit(Element& e, float x, float y, float dx, float dy, bool clipped, float cx0, float cy0, float cx1, float cy1)
{
    if (e.is_text || !e.laid_out || e.style.display == Display::None)
        return nullptr;
    if (clipped && (x < cx0 || x >= cx1 || y < cy0 || y >= cy1))
        return nullptr;
    const Box& b = e.box;
    float child_dy = dy;
    if (e.is_scroll_container()) {
        // The bar is tried before the content it lies over, and with dy instead of child_dy
        // because it does not scroll along. Going backwards finds the slider before the track.
        if (e.scrollbar && b.scrollbar && e.scrollbar->style.pointer_events) {
            for (size_t i = e.scrollbar->children.size(); i-- > 0;)
                if (inside(e.scrollbar->children[i]->box, x, y, dx, dy))
                    return e.scrollbar->children[i].get();
        }
        float x0 = b.x + dx + b.border[3], y0 = b.y + dy + b.border[0];
        float x1 = b.x + dx + b.width - b.border[1], y1 = b.y + dy + b.height - b.border[2];
        if (clipped) {
            // Nested containers cut each other: only the overlap of both areas can be hit.
            x0 = std::max(x0, cx0), y0 = std::max(y0, cy0), x1 = std::min(x1, cx1), y1 = std::min(y1, cy1);
        }
        clipped = true;
        cx0 = x0, cy0 = y0, cx1 = x1, cy1 = y1;
        // With a scroll_top of 300 and dy at 0, a child laid out at y 350 is found at y 50.
        child_dy = dy - e.scroll_top;
    }
    // Absolute children lie above those in the flow, as they are drawn.
    bool in_clip = !clipped || (x >= cx0 && x < cx1 && y >= cy0 && y < cy1);
    // Later children are drawn over earlier ones, hence the backward loop. A point on the
    // container's border skips the children but can still hit the container itself.
    for (int pass = 0; pass < 2 && in_clip; pass++)
        for (size_t i = e.children.size(); i-- > 0;) {
            Element& c = *e.children[i];
            if ((c.style.position == Position::Absolute) != (pass == 0))
                continue;
            if (Element* found = hit(c, x, y, dx, child_dy, clipped, cx0, cy0, cx1, cy1))
                return found;
        }
    // Tested only after the children, since a child may switch pointer events on again beneath a
    // parent that has them off.
    if (!e.style.pointer_events)
        return nullptr;
    // Inline content can break over several lines, so its fragments are tested one by one; a
    // single box would also cover the gaps beside them.
    if (e.style.display == Display::Inline && e.tag != "img" && e.tag != "input") {
        for (const InlineFragment& f : e.fragments)
            if (x >= f.x + dx && x < f.x + dx + f.width && y >= f.y + dy && y < f.y + dy + f.height)
                return &e;
        return nullptr;
    }
    return inside(b, x, y, dx, dy) ? &e : nullptr;
}

// The scroll container whose bar holds part (its track or slider), or null.
Element* scrollbar_owner(Element* part)
{
    Element* bar = part ? part->parent : nullptr;
    Element* owner = bar ? bar->parent : nullptr;
    // Ordinary elements have a parent and grandparent too; only a real bar is the one its
    // grandparent holds as scrollbar.
    return owner && owner->scrollbar.get() == bar && owner->box.scrollbar ? owner : nullptr;
}

// How far the scroll containers around e have moved it up.
float scrolled_above(const Element& e)
{
    float up = 0;
    // Starts at the parent, because an element's own scrolling moves its content and not its box.
    for (const Element* a = e.parent; a; a = a->parent)
        if (a->is_scroll_container())
            up += a->scroll_top;
    return up;
}

// The visible height inside the top and bottom borders, padding included: a box of 200 with
// borders of 2 gives 196.
float client_height(const Element& e)
{
    return e.box.height - e.box.border[0] - e.box.border[2];
}

// Finds the nearest container that can still move in the direction of delta. One that has reached
// its end is passed over, so the wheel goes on to the container around it.
Element* scroll_target(Element* e, float delta)
{
    for (; e; e = e->parent) {
        if (!e->is_scroll_container() || !e->box.scrollbar)
            continue;
        // The furthest scroll position: content of 500 in a client height of 200 leaves 300.
        float most = e->box.content_height - client_height(*e);
        if ((delta > 0 && e->scroll_top < most) || (delta < 0 && e->scroll_top > 0))
            return e;
    }
    return nullptr;
}

bool is_checkbox(const Element& e)
{
    const std::string* type = e.GetAttribute("type");
    return e.tag == "input" && type && *type == "checkbox";
}

// Gives the first checkbox below e in document order; e itself is not tested.
Element* checkbox_in(Element& e)
{
    for (auto& c : e.children) {
        if (is_checkbox(*c))
            return c.get();
        if (Element* found = checkbox_in(*c))
            return found;
    }
    return nullptr;
}

} // namespace

// Members are destroyed from last to first, so the live elements go before the nodes they were
// built from. The batches hold renderer geometry, which has to be released by hand before they are
// dropped.
struct Context::Document {
    std::unique_ptr<RmlDocument> nodes;     // what the elements were built from
    std::unique_ptr<ElementDocument> root;  // the live elements
    std::vector<PaintBatch> batches;        // its geometry
};

Context::Context(std::string name, Vector2i dimensions, RenderInterface* render)
    : name(std::move(name)), dimensions(dimensions), render(render)
{
}

// The renderer is not owned and is still called here, so it must outlive the context.
Context::~Context()
{
    for (auto& d : documents) {
        if (render)
            for (const PaintBatch& b : d->batches)
                render->ReleaseGeometry(b.geometry);
    }
    // Documents point into the models: they go first.
    documents.clear();
    models.clear();
}

ElementDocument* Context::LoadDocument(const std::string& path)
{
    std::string text;
    FileInterface* files = GetFileInterface();
    if (!files || !files->LoadFile(path, text)) {
        Log(LogType::Error, "document %s: cannot be read", path.c_str());
        return nullptr;
    }
    return LoadDocumentFromMemory(text, path);
}

// Builds a document in an order that matters: style sheets, index, the body's attributes with the
// model, then the elements. The context owns the result, and the pointer holds until the document
// is unloaded or the context goes.
ElementDocument* Context::LoadDocumentFromMemory(const std::string& rml, const std::string& source)
{
    auto d = std::make_unique<Document>();
    d->nodes = std::make_unique<RmlDocument>();
    if (!rml_parse_document(rml, source, *d->nodes))
        return nullptr;
    d->root = std::make_unique<ElementDocument>(this, source);
    ElementDocument& doc = *d->root;
    doc.title = d->nodes->title;
    doc.line = d->nodes->body.line;
    int order = 0;
    FileInterface* files = GetFileInterface();
    for (const std::string& href : d->nodes->style_sheets) {
        std::string path = joined(source, href);
        std::string sheet;
        if (!files || !files->LoadFile(path, sheet)) {
            Log(LogType::Error, "%s: style sheet %s cannot be read", source.c_str(), path.c_str());
            // A missing sheet is logged but does not stop the load; the document goes on with the
            // rules of the others.
            continue;
        }
        rcss_parse(sheet, path, order, doc.rules);
    }
    // Built after the last sheet, because cascade_document() builds an index only where there is
    // none and would not notice rules added later.
    cascade_index(doc);
    // The body's own attributes (id, class, data-model) apply to the document.
    DataScope scope;
    std::vector<RmlNode> children;
    for (const auto& [attr, value] : d->nodes->body.attributes) {
        if (attr == "id")
            doc.id = value;
        else if (attr == "class")
            doc.SetClass(value, true);
        else if (attr == "data-model") {
            scope.model = find_model(value);
            if (!scope.model)
                Log(LogType::Error, "%s:%d: no data model '%s'", source.c_str(), doc.line, value.c_str());
        }
    }
    doc.attributes = d->nodes->body.attributes;
    // The scope must be complete by now, as the elements are bound to the model while they are
    // built.
    bind_build(doc, d->nodes->body.children, scope, doc.source);
    // Only the owning pointer moves, the document stays where it is, so the reference returned
    // below remains good.
    documents.push_back(std::move(d));
    return &doc;
}

void Context::UnloadDocument(ElementDocument* document)
{
    // A click's handlers still walk its elements: it goes after them.
    if (dispatching) {
        document->Hide();
        unload_later.push_back(document);
        return;
    }
    for (size_t i = 0; i < documents.size(); i++) {
        if (documents[i]->root.get() != document)
            continue;
        // Has to come before the erase: it clears hover flags on elements that must still exist.
        forget_below(document);
        if (render)
            for (const PaintBatch& b : documents[i]->batches)
                render->ReleaseGeometry(b.geometry);
        documents.erase(documents.begin() + static_cast<long>(i));
        return;
    }
}

// Computed styles do not depend on the window size, since percentages are left for layout to
// resolve, so a new layout is enough.
void Context::SetDimensions(Vector2i size)
{
    if (size.x == dimensions.x && size.y == dimensions.y)
        return;
    dimensions = size;
    for (auto& d : documents)
        d->root->layout_dirty = true;
}

// dp values become pixels in the cascade, so a new ratio needs new styles, and layout follows from
// that. Zero and negative ratios are ignored.
void Context::SetDensityIndependentPixelRatio(float ratio)
{
    if (ratio <= 0 || ratio == dp_ratio)
        return;
    dp_ratio = ratio;
    for (auto& d : documents)
        d->root->style_dirty = true;
}

// Brings the styles up to date without a layout. Hidden documents are included, unlike in
// Update(), and the layout still due is left marked.
void Context::update_style()
{
    for (auto& d : documents) {
        ElementDocument& doc = *d->root;
        if (doc.style_dirty) {
            cascade_document(doc, dp_ratio);
            doc.style_dirty = false;
            doc.layout_dirty = true;
        }
    }
}

// Each stage marks the next one as due: bindings, styles, layout, then painting, which is left to
// Render().
bool Context::Update()
{
    // A callback that asks for an update while its click is being handed
    // out would free the elements the click walks through.
    if (dispatching)
        return false;
    bool any_dirty = false;
    for (auto& [model_name, m] : models)
        any_dirty = any_dirty || m->any_dirty;
    if (any_dirty) {
        // Hidden documents are updated as well. The flags are cleared just below, so a document
        // left out would miss the change when it is shown later.
        for (auto& d : documents)
            bind_update(*d->root);
        for (auto& [model_name, m] : models) {
            std::fill(m->dirty.begin(), m->dirty.end(), false);
            m->any_dirty = false;
        }
    }
    // Twice at most: a new layout may put another element under the pointer,
    // whose :hover rules need one more pass.
    for (int pass = 0; pass < 2; pass++) {
        bool changed = false;
        for (auto& d : documents) {
            ElementDocument& doc = *d->root;
            // A hidden document keeps its dirty flags, so the work is done once it is visible.
            if (!doc.visible)
                continue;
            if (doc.style_dirty) {
                cascade_document(doc, dp_ratio);
                doc.style_dirty = false;
                doc.layout_dirty = true;
            }
            if (doc.layout_dirty) {
                layout_document(doc, static_cast<float>(dimensions.x), static_cast<float>(dimensions.y));
                doc.layout_dirty = false;
                doc.paint_dirty = true;
                changed = true;
            }
        }
        if (!changed && !hover_stale)
            break;
        hover_stale = false;
        // May mark styles dirty through set_hover(), which the second pass picks up. What the
        // second pass itself leaves dirty waits for the next update.
        update_hover();
    }
    return true;
}

// Replaces a document's geometry, releasing the old before the new is made. Without a renderer
// only the flag is cleared.
void Context::paint(Document& d)
{
    if (render)
        for (const PaintBatch& b : d.batches)
            render->ReleaseGeometry(b.geometry);
    d.batches.clear();
    if (render)
        paint_document(*d.root, *render, d.batches);
    d.root->paint_dirty = false;
}

bool Context::Render()
{
    if (!render)
        return false;
    for (auto& d : documents)
        if (d->root->visible && (d->root->style_dirty || d->root->layout_dirty))
            Update();
    // Glyphs that move in the atlas while documents are painted (it started
    // anew or grew) leave older geometry pointing at other glyphs: then
    // every document is painted again. The atlas grows at most twice.
    font_begin_pass();
    for (int attempt = 0; attempt < 4; attempt++) {
        // Read before painting, so that any change of the atlas during this round shows in the
        // comparison after it.
        unsigned generation = font_atlas_generation();
        for (auto& d : documents)
            if (d->root->visible && d->root->paint_dirty)
                paint(*d);
        if (font_atlas_generation() == generation)
            break;
        // Hidden documents are marked too: their geometry is just as outdated and must be painted
        // again before it is shown.
        for (auto& d : documents)
            d->root->paint_dirty = true;
    }
    // Asked for only after painting, which can still change the atlas.
    TextureHandle atlas = font_atlas_texture();
    // Remembers the renderer's state, so scissoring is switched only when clipped and unclipped
    // batches alternate.
    bool scissor = false;
    for (auto& d : documents) {
        if (!d->root->visible)
            continue;
        for (const PaintBatch& b : d->batches) {
            if (b.clip) {
                if (!scissor)
                    render->EnableScissorRegion(true);
                scissor = true;
                render->SetScissorRegion(b.clip_x, b.clip_y, b.clip_width, b.clip_height);
            } else if (scissor) {
                render->EnableScissorRegion(false);
                scissor = false;
            }
            render->RenderGeometry(b.geometry, 0, 0, b.atlas ? atlas : b.texture);
        }
    }
    // Leaves scissoring off for whatever is drawn after the context.
    if (scissor)
        render->EnableScissorRegion(false);
    return true;
}

// An empty name or one already in use gives a default-constructed, unattached constructor and
// leaves the existing model alone.
DataModelConstructor Context::CreateDataModel(const std::string& model_name)
{
    if (model_name.empty() || models.count(model_name))
        return DataModelConstructor();
    auto m = std::make_unique<DataModel>();
    m->name = model_name;
    m->context = this;
    DataModel* raw = m.get();
    models[model_name] = std::move(m);
    return DataModelConstructor(raw);
}

DataModel* Context::find_model(const std::string& model_name)
{
    auto it = models.find(model_name);
    return it == models.end() ? nullptr : it->second.get();
}

// Drops every pointer the context keeps to one element, using just its address. If it was in the
// hover chain, hover_stale makes the next update look again at what lies under the pointer.
void Context::forget(Element* element)
{
    auto it = std::find(hover_chain.begin(), hover_chain.end(), element);
    if (it != hover_chain.end()) {
        hover_chain.erase(it);
        hover_stale = true;
    }
    if (hover == element)
        hover = nullptr;
    if (active == element)
        active = nullptr;
    if (dragged == element)
        dragged = nullptr;
}

void Context::forget_below(ElementDocument* document)
{
    if (hover && hover->document == document)
        set_hover(nullptr);
    if (active && active->document == document)
        active = nullptr;
    if (dragged && dragged->document == document)
        dragged = nullptr;
}

// Documents loaded later are drawn on top, so the search starts with the last.
Element* Context::element_at(float x, float y)
{
    for (size_t i = documents.size(); i-- > 0;) {
        ElementDocument& doc = *documents[i]->root;
        if (!doc.visible)
            continue;
        if (Element* e = hit(doc, x, y, 0, 0, false, 0, 0, 0, 0))
            return e;
    }
    return nullptr;
}

// An element counts as hovered together with all its ancestors. Only the differences between the
// old and new chain mark styles dirty: moving between two siblings changes those two, while their
// common parent keeps its flag.
void Context::set_hover(Element* element)
{
    std::vector<Element*> chain;
    for (Element* e = element; e; e = e->parent)
        chain.push_back(e);
    for (Element* e : hover_chain)
        if (std::find(chain.begin(), chain.end(), e) == chain.end()) {
            e->hover = false;
            e->document->style_dirty = true;
        }
    for (Element* e : chain)
        if (!e->hover) {
            e->hover = true;
            e->document->style_dirty = true;
        }
    hover_chain = std::move(chain);
    hover = element;
}

void Context::update_hover()
{
    // A negative mouse_x stands for a pointer that has left, so nothing is hovered then.
    Element* now = mouse_x >= 0 ? element_at(mouse_x, mouse_y) : nullptr;
    if (now != hover || hover_stale)
        set_hover(now);
}

bool Context::ProcessMouseMove(int x, int y, int)
{
    mouse_x = static_cast<float>(x);
    mouse_y = static_cast<float>(y);
    // The cascade takes the bar away when its box no longer scrolls (a
    // class or :hover changed overflow-y), layout hides it when the
    // content fits: either way the slider is no longer held.
    if (dragged && (!dragged->scrollbar || !dragged->box.scrollbar))
        dragged = nullptr;
    if (dragged) {
        // The slider follows the pointer: its free run on the track spans
        // the whole scroll range.
        Element& box = *dragged;
        float client = client_height(box);
        float run = client - box.scrollbar->children[1]->box.height;
        // With a client height of 200, a slider of 50 and content of 800, the run is 150, so 10
        // pixels of pointer scroll by 10 * 600 / 150 = 40. Counting from the press keeps errors
        // from adding up, and a run of 0 would divide by zero.
        if (run > 0)
            box.SetScrollTop(drag_top + (mouse_y - drag_y) * (box.box.content_height - client) / run);
    }
    update_hover();
    // Tells whether the interface uses the pointer. The document itself has no parent, so hovering
    // only its bare background does not count, whereas a drag does wherever the pointer is.
    return dragged || (hover && hover->parent);
}

// A press on a scroll bar: the slider is held for dragging, the track
// pages up or down towards the press. Gives whether the press was one.
bool Context::press_scrollbar(Element* part)
{
    Element* box = scrollbar_owner(part);
    if (!box)
        return false;
    const Box& slider = box->scrollbar->children[1]->box;
    // The slider's box is in layout coordinates, so the scrolling of outer containers is added to
    // the pointer. The box's own scrolling is left out, since its bar does not move with it.
    float y = mouse_y + scrolled_above(*box);
    if (part == box->scrollbar->children[1].get()) {
        dragged = box;
        drag_y = mouse_y;
        drag_top = box->scroll_top;
    } else if (y < slider.y) {
        box->SetScrollTop(box->scroll_top - client_height(*box));
    } else if (y >= slider.y + slider.height) {
        box->SetScrollTop(box->scroll_top + client_height(*box));
    }
    update_hover();
    return true;
}

bool Context::ProcessMouseLeave()
{
    // A held slider is not let go here; the next move with the button down goes on dragging it.
    mouse_x = mouse_y = -1;
    set_hover(nullptr);
    return false;
}

bool Context::ProcessMouseButtonDown(int button, int)
{
    // Layout may have changed since the last move, so the element under the pointer is looked up
    // afresh.
    update_hover();
    if (button != 0)
        return hover && hover->parent;
    // A press on a scroll bar is no start of a click.
    active = press_scrollbar(hover) ? nullptr : hover;
    return hover && hover->parent;
}

bool Context::ProcessMouseButtonUp(int button, int)
{
    update_hover();
    // Worked out before the handlers run, as they may change what is hovered.
    bool used = hover && hover->parent;
    if (button != 0)
        return used;
    // Letting go of a slider ends the drag and is not a click.
    if (dragged) {
        dragged = nullptr;
        return true;
    }
    Element* target = hover;
    Element* pressed = active;
    active = nullptr;
    // A click needs press and release on the same element; sliding off before the release cancels
    // it.
    if (!target || target != pressed)
        return used;
    // A click on a label's text ticks the label's checkbox.
    Element* checkbox = nullptr;
    for (Element* e = target; e && !checkbox; e = e->parent) {
        if (is_checkbox(*e))
            checkbox = e;
        else if (e->tag == "label")
            checkbox = checkbox_in(*e);
    }
    if (checkbox) {
        // Toggled before the handlers are called, so that they see the new state.
        checkbox->checked = !checkbox->checked;
        checkbox->document->style_dirty = true;
    }
    Event event("click", target, mouse_x, mouse_y);
    // Collected beforehand, and kept valid by the dispatching flag: until it is cleared, Update()
    // does nothing and UnloadDocument() only queues.
    std::vector<Element*> chain;
    for (Element* e = target; e; e = e->parent)
        chain.push_back(e);
    dispatching = true;
    // A checkbox reached through its label may lie beside the clicked element. Its handlers then
    // run first, and the test keeps them from running twice when it is in the chain.
    if (checkbox && std::find(chain.begin(), chain.end(), checkbox) == chain.end())
        bind_click(*checkbox, event);
    for (Element* e : chain)
        bind_click(*e, event);
    dispatching = false;
    // Runs after dispatching is cleared, or the documents would only be queued again. One queued
    // twice is harmless: the second call finds no match.
    std::vector<ElementDocument*> unload = std::move(unload_later);
    unload_later.clear();
    for (ElementDocument* d : unload)
        UnloadDocument(d);
    return used;
}

bool Context::ProcessMouseWheel(float delta, int)
{
    update_hover();
    Element* target = scroll_target(hover, delta);
    // One step of the wheel is 40dp: a delta of 1 at a ratio of 2 scrolls 80 pixels.
    if (target)
        target->SetScrollTop(target->scroll_top + delta * 40 * dp_ratio);
    // The content has moved under a resting pointer, so the hovered element may be another one
    // now.
    if (target)
        update_hover();
    return target || (hover && hover->parent);
}

bool Context::ProcessKeyDown(Key, int)
{
    // No document element takes keys.
    return false;
}

// Names are unique: a second context of the same name is refused with null. Without a renderer of
// its own, the context uses the global one.
Context* CreateContext(const std::string& name, Vector2i dimensions, RenderInterface* render)
{
    if (GetContext(name))
        return nullptr;
    contexts.push_back(std::make_unique<Context>(name, dimensions, render ? render : GetRenderInterface()));
    return contexts.back().get();
}

Context* GetContext(const std::string& name)
{
    for (auto& c : contexts)
        if (c->GetName() == name)
            return c.get();
    return nullptr;
}

// Destroys every context with its documents and models, so pointers to any of these are invalid
// afterwards. The renderers must still exist, as geometry is released on the way.
void context_remove_all()
{
    contexts.clear();
}

} // namespace ui
