// An XML-like reader for RML: elements, attributes, text, the usual
// entities and comments. Errors do not stop the reader: the element that
// holds a fault is dropped with its contents and the rest of the document
// is read on.
#include "ui/rml.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "ui/core.h"

namespace ui {

namespace {

constexpr int MAX_ERRORS = 20; // lines about faults of one text

struct Reader {
    const std::string& text;   // the document
    const std::string& source; // its name, for messages
    size_t pos = 0;            // next character
    int line = 1;              // line of pos

    bool at_end() const { return pos >= text.size(); }
    bool starts(const char* s) const { return text.compare(pos, std::strlen(s), s) == 0; }
    void advance(size_t n)
    {
        for (size_t i = 0; i < n && pos < text.size(); i++)
            if (text[pos++] == '\n')
                line++;
    }
    int errors = 0;            // reported so far
    void error(int at_line, const char* what, const std::string& name = "")
    {
        // A broken document could otherwise write a line per tag.
        if (++errors > MAX_ERRORS) {
            if (errors == MAX_ERRORS + 1)
                Log(LogType::Error, "%s: further errors are not shown", source.c_str());
            return;
        }
        Log(LogType::Error, "%s:%d: %s%s%s", source.c_str(), at_line, what, name.empty() ? "" : " ",
            name.c_str());
    }
};

// Elements that never hold content, whether or not the document closes them.
bool is_void(const std::string& tag)
{
    return tag == "img" || tag == "input" || tag == "link" || tag == "br" || tag == "meta";
}

void put_utf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Replaces the entities of s; an ampersand that starts no known entity stays
// as written (expressions use && freely).
std::string decode_entities(const std::string& s)
{
    if (s.find('&') == std::string::npos)
        return s;
    static const struct {
        const char* name;
        uint32_t code;
    } named[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        // An entity's name is short: the search for its ';' stops soon, so
        // that a text of many ampersands is read in one pass.
        size_t semi = s[i] == '&' ? std::string_view(s).substr(i, 11).find(';') : std::string::npos;
        if (semi != std::string::npos)
            semi += i;
        if (semi == std::string::npos) {
            out += s[i];
            continue;
        }
        std::string name = s.substr(i + 1, semi - i - 1);
        uint32_t code = 0;
        if (name.size() > 1 && name[0] == '#') {
            char* end = nullptr;
            bool hex = name[1] == 'x' || name[1] == 'X';
            unsigned long v = std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
            if (end && *end == 0 && v > 0 && v < 0x110000)
                code = static_cast<uint32_t>(v);
        } else {
            for (const auto& n : named)
                if (name == n.name)
                    code = n.code;
        }
        if (!code) {
            out += s[i];
            continue;
        }
        put_utf8(out, code);
        i = semi;
    }
    return out;
}

bool is_name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void skip_space(Reader& r)
{
    while (!r.at_end() && std::isspace(static_cast<unsigned char>(r.text[r.pos])))
        r.advance(1);
}

std::string read_name(Reader& r)
{
    size_t start = r.pos;
    while (!r.at_end() && is_name_char(r.text[r.pos]))
        r.advance(1);
    return r.text.substr(start, r.pos - start);
}

// An open element being filled, with whether it holds a fault.
struct Open {
    RmlNode node; // the element
    bool broken;  // a syntax error lies in it, or it lies too deep: dropped at its end
};

// The first '<' from pos on that starts a tag (followed by '/' or a letter).
size_t next_tag(const std::string& text, size_t pos)
{
    for (size_t at = text.find('<', pos); at != std::string::npos; at = text.find('<', at + 1))
        if (at + 1 < text.size() && (text[at + 1] == '/' || std::isalpha(static_cast<unsigned char>(text[at + 1]))))
            return at;
    return std::string::npos;
}

// Reads the attributes and the end of a start tag; r is after the name.
// Gives false on a syntax error, after which r is past the tag's '>'.
bool read_tag_rest(Reader& r, RmlNode& node, bool& self_closing)
{
    self_closing = false;
    for (;;) {
        skip_space(r);
        if (r.at_end())
            return false;
        char c = r.text[r.pos];
        if (c == '>') {
            r.advance(1);
            return true;
        }
        if (c == '/' && r.starts("/>")) {
            r.advance(2);
            self_closing = true;
            return true;
        }
        std::string name = lower(read_name(r));
        if (name.empty())
            break;
        skip_space(r);
        std::string value;
        if (!r.at_end() && r.text[r.pos] == '=') {
            r.advance(1);
            skip_space(r);
            if (r.at_end())
                break;
            char q = r.text[r.pos];
            if (q == '"' || q == '\'') {
                size_t end = r.text.find(q, r.pos + 1);
                if (end == std::string::npos)
                    break;
                value = r.text.substr(r.pos + 1, end - r.pos - 1);
                r.advance(end + 1 - r.pos);
            } else {
                size_t start = r.pos;
                while (!r.at_end() && !std::isspace(static_cast<unsigned char>(r.text[r.pos])) &&
                       r.text[r.pos] != '>' && !r.starts("/>"))
                    r.advance(1);
                value = r.text.substr(start, r.pos - start);
            }
        }
        node.attributes.emplace_back(name, decode_entities(value));
    }
    // A fault: skip to the end of the tag so that the reader goes on.
    while (!r.at_end() && r.text[r.pos] != '>')
        r.advance(1);
    if (!r.at_end()) {
        if (r.pos > 0 && r.text[r.pos - 1] == '/')
            self_closing = true;
        r.advance(1);
    }
    return false;
}

// Where the next node goes: nowhere inside an element that is dropped,
// so that a dropped element never holds a deep tree.
std::vector<RmlNode>* target_of(std::vector<Open>& stack, std::vector<RmlNode>& top)
{
    if (stack.empty())
        return &top;
    return stack.back().broken ? nullptr : &stack.back().node.children;
}

void close_into(std::vector<Open>& stack, std::vector<RmlNode>& top,
                std::unordered_map<std::string, size_t>& open_count)
{
    Open done = std::move(stack.back());
    stack.pop_back();
    open_count[done.node.tag]--;
    std::vector<RmlNode>* target = target_of(stack, top);
    if (!done.broken && target)
        target->push_back(std::move(done.node));
}

// Reads nodes until the end of the text into out.
void read_nodes(Reader& r, std::vector<RmlNode>& out)
{
    std::vector<Open> stack;
    // Open elements by tag, so that an end tag without a start is known
    // without a walk down a deep stack.
    std::unordered_map<std::string, size_t> open_count;
    bool too_deep = false; // the line about it was written
    // The next "}}" and the next tag after an expression's start, looked up
    // again only once the reader has passed them, so that texts with many
    // "{{" are read in one pass.
    size_t end = 0, tag = 0;
    bool searched = false;
    auto add = [&](RmlNode node) {
        if (std::vector<RmlNode>* target = target_of(stack, out))
            target->push_back(std::move(node));
    };
    while (!r.at_end()) {
        if (r.starts("<!--")) {
            int line = r.line;
            size_t end = r.text.find("-->", r.pos + 4);
            if (end == std::string::npos) {
                r.error(line, "comment without an end");
                r.advance(r.text.size());
                break;
            }
            r.advance(end + 3 - r.pos);
        } else if (r.starts("<?") || r.starts("<!")) {
            size_t end = r.text.find('>', r.pos);
            r.advance(end == std::string::npos ? r.text.size() : end + 1 - r.pos);
        } else if (r.starts("</")) {
            int line = r.line;
            r.advance(2);
            std::string name = lower(read_name(r));
            skip_space(r);
            if (r.at_end() || r.text[r.pos] != '>') {
                r.error(line, "malformed end tag", name);
                while (!r.at_end() && r.text[r.pos] != '>')
                    r.advance(1);
            }
            r.advance(1);
            size_t match = open_count[name] ? stack.size() : 0;
            while (match > 0 && stack[match - 1].node.tag != name)
                match--;
            if (match == 0) {
                r.error(line, "end tag without a start:", name);
                continue;
            }
            while (stack.size() > match) {
                if (stack.size() <= RML_MAX_DEPTH)
                    r.error(stack.back().node.line, "element not closed:", stack.back().node.tag);
                stack.back().broken = true;
                close_into(stack, out, open_count);
            }
            close_into(stack, out, open_count);
        } else if (r.text[r.pos] == '<') {
            RmlNode node;
            node.line = r.line;
            r.advance(1);
            node.tag = lower(read_name(r));
            bool self_closing = false;
            bool ok = !node.tag.empty() && read_tag_rest(r, node, self_closing);
            if (!ok && stack.size() < RML_MAX_DEPTH)
                r.error(node.line, "syntax error in the tag", node.tag);
            if (stack.size() >= RML_MAX_DEPTH) {
                if (!too_deep)
                    r.error(node.line, "elements nested too deep are left out:", node.tag);
                too_deep = true;
                ok = false;
                node.attributes.clear();
            }
            if (self_closing || is_void(node.tag)) {
                if (ok)
                    add(std::move(node));
            } else {
                open_count[node.tag]++;
                stack.push_back({std::move(node), !ok});
            }
        } else {
            int line = r.line;
            size_t start = r.pos;
            // Text runs to the next tag; a {{...}} expression may hold < and >.
            while (!r.at_end() && r.text[r.pos] != '<') {
                if (r.starts("{{")) {
                    // Without its end before the next tag the braces are
                    // plain text (a comparison's < is followed by a space).
                    if (!searched || (end != std::string::npos && end < r.pos + 2))
                        end = r.text.find("}}", r.pos + 2);
                    if (!searched || (tag != std::string::npos && tag < r.pos + 2))
                        tag = next_tag(r.text, r.pos + 2);
                    searched = true;
                    bool closed = end != std::string::npos && (tag == std::string::npos || tag > end);
                    r.advance(closed ? end + 2 - r.pos : 2);
                } else {
                    r.advance(1);
                }
            }
            RmlNode node;
            node.line = line;
            node.text = decode_entities(r.text.substr(start, r.pos - start));
            add(std::move(node));
        }
    }
    while (!stack.empty()) {
        if (stack.size() <= RML_MAX_DEPTH)
            r.error(stack.back().node.line, "element not closed:", stack.back().node.tag);
        stack.back().broken = true;
        close_into(stack, out, open_count);
    }
}

const RmlNode* child_named(const RmlNode& node, const char* tag)
{
    for (const RmlNode& c : node.children)
        if (c.tag == tag)
            return &c;
    return nullptr;
}

std::string text_of(const RmlNode& node)
{
    std::string s;
    for (const RmlNode& c : node.children)
        if (c.tag.empty())
            s += c.text;
    return s;
}

const std::string* attribute(const RmlNode& node, const char* name)
{
    for (const auto& a : node.attributes)
        if (a.first == name)
            return &a.second;
    return nullptr;
}

} // namespace

bool rml_parse_document(const std::string& text, const std::string& source, RmlDocument& out)
{
    Reader r{text, source};
    std::vector<RmlNode> nodes;
    read_nodes(r, nodes);
    const RmlNode* root = nullptr;
    for (const RmlNode& n : nodes)
        if (n.tag == "rml")
            root = &n;
    const RmlNode* body = root ? child_named(*root, "body") : nullptr;
    if (!body) {
        Log(LogType::Error, "%s: no <rml> element with a <body>", source.c_str());
        return false;
    }
    if (const RmlNode* head = child_named(*root, "head")) {
        for (const RmlNode& c : head->children) {
            if (c.tag == "title") {
                out.title = text_of(c);
            } else if (c.tag == "link") {
                const std::string* type = attribute(c, "type");
                const std::string* href = attribute(c, "href");
                if (href && (!type || *type == "text/rcss" || *type == "text/css"))
                    out.style_sheets.push_back(*href);
            }
        }
    }
    out.body = *body;
    return true;
}

void rml_parse_fragment(const std::string& text, const std::string& source, std::vector<RmlNode>& out)
{
    Reader r{text, source};
    read_nodes(r, out);
}

} // namespace ui
