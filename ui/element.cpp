// Elements: the tree operations and the accessors the engine's users call.
#include "ui/element.h"

#include <algorithm>

#include "ui/cascade.h"
#include "ui/context.h"
#include "ui/databind.h"
#include "ui/layout.h"
#include "ui/rcss.h"

namespace ui {

Element::Element(ElementDocument* document, std::string tag) : document(document), tag(std::move(tag))
{
    is_text = this->tag == "#text";
    if (document && static_cast<Element*>(document) != this)
        document->element_count++;
}

Element::~Element()
{
    children.clear();
    scrollbar.reset();
    // The document's own base part finds document cleared.
    if (document)
        document->element_count--;
    if (document && document->context)
        document->context->forget(this);
    if (image && GetRenderInterface())
        GetRenderInterface()->ReleaseTexture(image);
}

Element* Element::GetElementById(const std::string& wanted)
{
    if (!is_text && id == wanted)
        return this;
    for (auto& c : children)
        if (Element* found = c->GetElementById(wanted))
            return found;
    return nullptr;
}

const Property* Element::GetProperty(const std::string& name)
{
    PropertyId pid = property_by_name(name);
    if (pid == PropertyId::Count)
        return nullptr;
    if (document && document->context)
        document->context->update_style();
    return specified[static_cast<int>(pid)];
}

const std::string* Element::GetAttribute(const std::string& name) const
{
    for (const auto& a : attributes)
        if (a.first == name)
            return &a.second;
    return nullptr;
}

bool Element::IsClassSet(const std::string& name) const
{
    return std::find(classes.begin(), classes.end(), name) != classes.end();
}

void Element::SetClass(const std::string& name, bool set)
{
    auto it = std::find(classes.begin(), classes.end(), name);
    if (set == (it != classes.end()))
        return;
    if (set)
        classes.push_back(name);
    else
        classes.erase(it);
    if (document)
        document->style_dirty = true;
}

void Element::SetScrollTop(float top)
{
    float most = std::max(0.0f, box.content_height - (box.height - box.border[0] - box.border[2]));
    float v = std::clamp(top, 0.0f, most);
    if (v == scroll_top)
        return;
    scroll_top = v;
    // The slider follows at once: the pointer finds it where it is drawn.
    layout_scrollbar(*this);
    if (document)
        document->paint_dirty = true;
}

Element* Element::append(std::unique_ptr<Element> child)
{
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

void Element::remove_children(size_t from, size_t count)
{
    children.erase(children.begin() + static_cast<long>(from), children.begin() + static_cast<long>(from + count));
}

ElementDocument::ElementDocument(Context* context, std::string source)
    : Element(this, "body"), context(context), source(std::move(source))
{
}

ElementDocument::~ElementDocument()
{
    // Children go first, while the context and the rules they point at live;
    // the base part then has nothing left to tell the context.
    children.clear();
    scrollbar.reset();
    if (context)
        context->forget(this);
    document = nullptr;
}

void ElementDocument::Show()
{
    visible = true;
    style_dirty = true;
}

void ElementDocument::Hide()
{
    visible = false;
    if (context)
        context->forget_below(this);
}

} // namespace ui
