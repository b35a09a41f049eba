// Data bindings. A data-for element becomes an anchor (never drawn) and
// copies of the element placed after it, so that the copies are children
// of the anchor's parent as the style sheets and flex layout expect. An
// expression that cannot be read is a log line naming the document and
// line, and the element it belongs to shows nothing.
#include "ui/databind.h"

#include <algorithm>

#include "ui/context.h"
#include "ui/core.h"
#include "ui/rcss.h"

namespace ui {

namespace {

// Elements one document may hold; the menu needs a few thousand.
constexpr size_t MAX_ELEMENTS = 20000;

// Lines about one document's faults; a hostile one could write one per element.
constexpr int MAX_ERRORS = 20;

void report(ElementDocument* doc, const std::string& source, int line, const std::string& what)
{
    if (doc && ++doc->errors_logged > MAX_ERRORS) {
        if (doc->errors_logged == MAX_ERRORS + 1)
            Log(LogType::Error, "%s: further errors are not shown", source.c_str());
        return;
    }
    Log(LogType::Error, "%s:%d: %s", source.c_str(), line, what.c_str());
}

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

ElementBindings& bindings_of(Element& e, const std::string& source)
{
    if (!e.bindings) {
        e.bindings = std::make_unique<ElementBindings>();
        e.bindings->source = &source;
    }
    return *e.bindings;
}

// Splits text with {{...}} into a text binding; false when it has none.
bool text_binding(const std::string& text, const DataScope& scope, Binding& b, std::string& error)
{
    size_t open = text.find("{{");
    if (open == std::string::npos)
        return false;
    b.kind = Binding::Text;
    size_t pos = 0;
    while (open != std::string::npos) {
        size_t close = text.find("}}", open + 2);
        if (close == std::string::npos) {
            error = "'{{' without '}}'";
            return true;
        }
        b.literals.push_back(text.substr(pos, open - pos));
        DataExpression e;
        if (!e.Parse(text.substr(open + 2, close - open - 2), scope, error))
            return true;
        b.expressions.push_back(std::move(e));
        pos = close + 2;
        open = text.find("{{", pos);
    }
    b.literals.push_back(text.substr(pos));
    return true;
}

bool parse_click(const std::string& text, const DataScope& scope, ClickHandler& h, std::string& error)
{
    std::string t = trim(text);
    size_t paren = t.find('(');
    h.model = scope.model;
    h.callback = trim(t.substr(0, paren));
    if (!scope.model) {
        error = "no data model here";
        return false;
    }
    if (h.callback.empty() || h.callback.find_first_of(" ='\"") != std::string::npos) {
        error = "bad event '" + t + "'";
        return false;
    }
    if (paren == std::string::npos)
        return true;
    if (t.back() != ')') {
        error = "')' missing in '" + t + "'";
        return false;
    }
    std::string inside = t.substr(paren + 1, t.size() - paren - 2);
    // Split at commas outside quotes.
    std::vector<std::string> args;
    std::string current;
    char quote = 0;
    for (char c : inside) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ',') {
            args.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (!trim(current).empty() || !args.empty())
        args.push_back(current);
    for (const std::string& a : args) {
        DataExpression e;
        if (!e.Parse(trim(a), scope, error))
            return false;
        h.arguments.push_back(std::move(e));
    }
    return true;
}

Element* insert_child(Element& parent, std::unique_ptr<Element> child, int at)
{
    if (at < 0)
        return parent.append(std::move(child));
    child->parent = &parent;
    auto it = parent.children.insert(parent.children.begin() + at, std::move(child));
    return it->get();
}

void mark(Element& e, bool style)
{
    if (!e.document)
        return;
    if (style)
        e.document->style_dirty = true;
    e.document->layout_dirty = true;
    e.document->paint_dirty = true;
}

// Applies one binding's current value; rebuilds data-rml content.
void apply(Element& e, Binding& b)
{
    std::string value;
    if (b.kind == Binding::Text) {
        for (size_t i = 0; i < b.expressions.size(); i++)
            value += b.literals[i] + b.expressions[i].Evaluate().as_string();
        value += b.literals.back();
    } else if (b.kind == Binding::Checked) {
        value.assign(1, data_read(*b.expressions[0].model, b.address).truthy() ? '1' : '0');
    } else if (b.kind == Binding::Style || b.kind == Binding::Rml) {
        value = b.expressions[0].Evaluate().as_string();
    } else {
        value.assign(1, b.expressions[0].Evaluate().truthy() ? '1' : '0');
    }
    if (value == b.shown)
        return;
    b.shown = value;
    switch (b.kind) {
    case Binding::Text:
        e.text = value;
        mark(e, false);
        break;
    case Binding::If:
        e.hidden = value != "1";
        mark(e, true);
        break;
    case Binding::Class:
        e.SetClass(b.name, value == "1");
        mark(e, true);
        break;
    case Binding::Checked:
        e.checked = value == "1";
        mark(e, true);
        break;
    case Binding::Style: {
        auto& s = e.inline_style;
        PropertyId id = property_by_name(b.name);
        s.erase(std::remove_if(s.begin(), s.end(), [&](const auto& p) { return p.first == id; }), s.end());
        std::vector<std::pair<PropertyId, Property>> parsed;
        if (rcss_parse_declaration(b.name, value, parsed))
            s.insert(s.end(), parsed.begin(), parsed.end());
        mark(e, true);
        break;
    }
    case Binding::Rml: {
        // Inner RML may bind inner RML again, even its own variable: the
        // nesting is bounded so that such a loop ends.
        static int depth = 0;
        ElementBindings& eb = *e.bindings;
        e.children.clear();
        eb.fragment.clear();
        if (depth >= 8) {
            // One line for the document, as for nesting in general.
            if (e.document && !e.document->too_deep_logged)
                report(e.document, *eb.source, e.line, "data-rml nested too deep");
            if (e.document)
                e.document->too_deep_logged = true;
        } else {
            depth++;
            rml_parse_fragment(value, *eb.source, eb.fragment);
            bind_build(e, eb.fragment, eb.scope, *eb.source);
            depth--;
        }
        mark(e, true);
        break;
    }
    }
}

// Builds copy k of a data-for's element after the anchor.
void build_copy(Element& anchor, Repeat& r, int k, size_t at)
{
    DataScope scope = r.scope;
    DataAlias row{r.row_name, false, 0, r.list};
    row.address.steps.push_back({DataAddress::Step::Row, k});
    scope.aliases.push_back(std::move(row));
    if (!r.index_name.empty())
        scope.aliases.push_back({r.index_name, true, k, {}});
    RmlNode copy;
    copy.tag = r.node->tag;
    copy.line = r.node->line;
    for (const auto& a : r.node->attributes)
        if (a.first != "data-for")
            copy.attributes.push_back(a);
    // The children stay in the document's node; only the head is copied.
    std::vector<RmlNode> one;
    one.push_back(std::move(copy));
    size_t before = anchor.parent->children.size();
    bind_build(*anchor.parent, one, scope, *anchor.bindings->source, static_cast<int>(at));
    if (anchor.parent->children.size() > before) {
        Element* made = anchor.parent->children[at].get();
        bool inner_rml = made->bindings && std::any_of(made->bindings->bindings.begin(), made->bindings->bindings.end(),
                                                       [](const Binding& b) { return b.kind == Binding::Rml; });
        // A copy whose bindings failed (hidden, bindings dropped) gets no content.
        bool failed = made->hidden && !made->bindings;
        if (!failed && !inner_rml)
            bind_build(*made, r.node->children, made->bindings ? made->bindings->scope : scope,
                       *anchor.bindings->source);
    }
}

// Brings a data-for up to its list's length: copies are rebuilt only when
// the count changed; otherwise their own bindings follow the list.
void repeat_update(Element& anchor, size_t& index)
{
    Repeat& r = *anchor.bindings->repeat;
    DataAddress size = r.list;
    size.steps.push_back({DataAddress::Step::Size, 0});
    int want = std::max(0, data_read(*r.scope.model, size).Get<int>());
    if (want == r.count)
        return;
    anchor.parent->remove_children(index + 1, static_cast<size_t>(r.count));
    int built = 0;
    for (int k = 0; k < want; k++) {
        size_t before = anchor.parent->children.size();
        build_copy(anchor, r, k, index + 1 + static_cast<size_t>(built));
        built += static_cast<int>(anchor.parent->children.size() - before);
    }
    r.count = built;
    // The new copies are current: the caller steps over them.
    index += static_cast<size_t>(built);
    mark(anchor, true);
}

// Whether another element may go below parent: the tree's depth and the
// document's element count are bounded, so that documents (and inner RML
// that binds itself) cannot exhaust the stack or the memory. A refusal is
// one log line per document.
bool admitted(Element& parent, const std::string& source, int line)
{
    ElementDocument* doc = parent.document;
    if (!doc)
        return true;
    size_t depth = 0;
    for (Element* e = &parent; e; e = e->parent)
        depth++;
    if (depth > RML_MAX_DEPTH) {
        if (!doc->too_deep_logged)
            report(doc, source, line, "elements nested deeper than " + std::to_string(RML_MAX_DEPTH) + " are left out");
        doc->too_deep_logged = true;
        return false;
    }
    if (doc->element_count >= MAX_ELEMENTS) {
        if (!doc->too_many_logged)
            report(doc, source, line, "more than " + std::to_string(MAX_ELEMENTS) + " elements: the rest are left out");
        doc->too_many_logged = true;
        return false;
    }
    return true;
}

void build_element(Element& parent, const RmlNode& node, const DataScope& outer, const std::string& source, int at)
{
    ElementDocument* doc = parent.document;
    if (!admitted(parent, source, node.line))
        return;
    if (node.tag.empty()) {
        auto text = std::make_unique<Element>(doc, "#text");
        text->line = node.line;
        Binding b;
        std::string error;
        if (text_binding(node.text, outer, b, error)) {
            if (!error.empty()) {
                report(doc, source, node.line, error);
                return; // the text shows nothing
            }
            bindings_of(*text, source).bindings.push_back(std::move(b));
            apply(*text, text->bindings->bindings.back());
        } else {
            text->text = node.text;
        }
        insert_child(parent, std::move(text), at);
        return;
    }
    DataScope scope = outer;
    std::string error;
    auto e = std::make_unique<Element>(doc, node.tag);
    e->line = node.line;
    e->attributes = node.attributes;
    bool build_children = true;
    bool failed = false;
    for (const auto& [name, value] : node.attributes) {
        if (name == "id") {
            e->id = value;
        } else if (name == "class") {
            e->classes = rcss_split_words(value);
        } else if (name == "checked" && node.tag == "input") {
            e->checked = true;
        } else if (name == "data-model") {
            scope.model = doc && doc->context ? doc->context->find_model(value) : nullptr;
            if (!scope.model) {
                report(doc, source, node.line, "no data model '" + value + "'");
                failed = true;
            }
        } else if (name == "data-for") {
            // The anchor: everything else belongs to the copies.
            auto r = std::make_unique<Repeat>();
            r->node = &node;
            r->scope = scope;
            size_t colon = value.find(':');
            std::string names = colon == std::string::npos ? "" : value.substr(0, colon);
            std::string list = colon == std::string::npos ? "" : trim(value.substr(colon + 1));
            size_t comma = names.find(',');
            r->row_name = trim(names.substr(0, comma));
            if (comma != std::string::npos)
                r->index_name = trim(names.substr(comma + 1));
            VariableDefinition* d = nullptr;
            void* ptr = nullptr;
            bool ok = !r->row_name.empty() && data_parse_address(list, scope, r->list, error);
            if (ok && (!data_resolve(*scope.model, r->list, ptr, d) || d->kind != VariableDefinition::Kind::Array)) {
                error = "'" + list + "' is no list";
                ok = false;
            }
            if (!ok) {
                report(doc, source, node.line, error.empty() ? "bad data-for '" + value + "'" : error);
                return;
            }
            auto anchor = std::make_unique<Element>(doc, "#for");
            anchor->hidden = true;
            anchor->line = node.line;
            bindings_of(*anchor, source).repeat = std::move(r);
            size_t index = static_cast<size_t>(at < 0 ? static_cast<int>(parent.children.size()) : at);
            insert_child(parent, std::move(anchor), at);
            repeat_update(*parent.children[index], index);
            return;
        }
    }
    if (!failed) {
        for (const auto& [name, value] : node.attributes) {
            if (name.compare(0, 5, "data-") != 0 || name == "data-model")
                continue;
            Binding b;
            if (name == "data-if") {
                b.kind = Binding::If;
            } else if (name.compare(0, 11, "data-class-") == 0) {
                b.kind = Binding::Class;
                b.name = name.substr(11);
            } else if (name.compare(0, 11, "data-style-") == 0) {
                b.kind = Binding::Style;
                b.name = name.substr(11);
            } else if (name == "data-rml") {
                b.kind = Binding::Rml;
                build_children = false;
            } else if (name == "data-checked") {
                b.kind = Binding::Checked;
                if (!data_parse_address(trim(value), scope, b.address, error)) {
                    failed = true;
                    break;
                }
            } else if (name == "data-event-click") {
                ClickHandler h;
                if (!parse_click(value, scope, h, error)) {
                    failed = true;
                    break;
                }
                bindings_of(*e, source).clicks.push_back(std::move(h));
                continue;
            } else {
                error = "unknown binding " + name;
                failed = true;
                break;
            }
            DataExpression x;
            if (!x.Parse(b.kind == Binding::Checked ? trim(value) : value, scope, error)) {
                failed = true;
                break;
            }
            b.expressions.push_back(std::move(x));
            bindings_of(*e, source).bindings.push_back(std::move(b));
        }
        if (failed)
            report(doc, source, node.line, error);
    }
    Element* made = insert_child(parent, std::move(e), at);
    if (failed) {
        // Shows nothing: no bindings run and no content is built.
        made->bindings.reset();
        made->hidden = true;
        return;
    }
    if (made->bindings) {
        made->bindings->scope = scope;
        for (Binding& b : made->bindings->bindings)
            apply(*made, b);
    }
    if (build_children)
        bind_build(*made, node.children, scope, source);
}

} // namespace

void bind_build(Element& parent, const std::vector<RmlNode>& nodes, const DataScope& scope,
                const std::string& source, int at)
{
    for (const RmlNode& n : nodes) {
        size_t before = parent.children.size();
        build_element(parent, n, scope, source, at);
        if (at >= 0)
            at += static_cast<int>(parent.children.size() - before);
    }
}

void bind_update(Element& root)
{
    for (size_t i = 0; i < root.children.size(); i++) {
        Element& c = *root.children[i];
        if (c.bindings) {
            for (Binding& b : c.bindings->bindings) {
                bool dirty = false;
                for (const DataExpression& x : b.expressions)
                    dirty = dirty || x.depends_on_dirty();
                if (dirty)
                    apply(c, b);
            }
            if (Repeat* r = c.bindings->repeat.get()) {
                DataModel& m = *r->scope.model;
                if (m.any_dirty && m.dirty[static_cast<size_t>(r->list.variable)]) {
                    repeat_update(c, i);
                    continue;
                }
            }
        }
        bind_update(c);
    }
}

void bind_click(Element& element, Event& event)
{
    if (!element.bindings)
        return;
    for (Binding& b : element.bindings->bindings) {
        if (b.kind != Binding::Checked)
            continue;
        DataModel& m = *b.expressions[0].model;
        void* ptr = nullptr;
        VariableDefinition* d = nullptr;
        if (data_resolve(m, b.address, ptr, d) && d->kind == VariableDefinition::Kind::Scalar) {
            d->Set(ptr, Variant(element.checked));
            m.dirty[static_cast<size_t>(b.address.variable)] = true;
            m.any_dirty = true;
        }
    }
    for (ClickHandler& h : element.bindings->clicks) {
        auto it = h.model->events.find(h.callback);
        if (it == h.model->events.end()) {
            Log(LogType::Warning, "%s:%d: no event callback '%s'", element.bindings->source->c_str(), element.line,
                h.callback.c_str());
            continue;
        }
        VariantList args;
        for (const DataExpression& x : h.arguments)
            args.push_back(x.Evaluate());
        event.current = &element;
        DataEventFunc callback = it->second;
        callback(DataModelHandle(h.model), event, args);
    }
}

} // namespace ui
