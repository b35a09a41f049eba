// The RCSS reader: rules of selectors and declarations, comments, the
// units px, dp and %, hexadecimal colours and the shorthands the menu's
// sheets use (margin, padding, border, border-width, border-color, flex,
// overflow).
#include "ui/rcss.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/core.h"

namespace ui {

namespace {

struct KeywordTable {
    PropertyId property;     // the property
    const char* words[8];    // its keywords, null-ended; the index is the value
};

// Keyword values are the indices of the enums in style.h.
const KeywordTable keyword_tables[] = {
    {PropertyId::Display, {"inline", "block", "inline-block", "flex", "none"}},
    {PropertyId::Position, {"static", "absolute"}},
    {PropertyId::BoxSizing, {"content-box", "border-box"}},
    {PropertyId::VerticalAlign, {"baseline", "top", "middle", "bottom", "text-top", "text-bottom"}},
    {PropertyId::FontWeight, {"normal", "bold"}},
    {PropertyId::TextDecoration, {"none", "underline"}},
    {PropertyId::WordBreak, {"normal", "break-word"}},
    {PropertyId::PointerEvents, {"auto", "none"}},
    {PropertyId::OverflowY, {"visible", "auto", "scroll"}},
    {PropertyId::FlexDirection, {"row", "column"}},
    {PropertyId::JustifyContent, {"flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly"}},
    {PropertyId::AlignItems, {"stretch", "flex-start", "flex-end", "center"}},
};

const KeywordTable* keywords_of(PropertyId id)
{
    for (const KeywordTable& t : keyword_tables)
        if (t.property == id)
            return &t;
    return nullptr;
}

bool is_length_property(PropertyId id)
{
    return (id >= PropertyId::Top && id <= PropertyId::BorderLeftWidth) || id == PropertyId::BorderRadius ||
           id == PropertyId::FontSize || id == PropertyId::FlexBasis;
}

bool allows_auto(PropertyId id)
{
    return (id >= PropertyId::Top && id <= PropertyId::MarginLeft) || id == PropertyId::FlexBasis;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool parse_colour(const std::string& s, Colour& out)
{
    if (s == "transparent") {
        out = {0, 0, 0, 0};
        return true;
    }
    if (s == "white" || s == "black") {
        uint8_t v = s == "white" ? 255 : 0;
        out = {v, v, v, 255};
        return true;
    }
    if (s.empty() || s[0] != '#')
        return false;
    std::string h = s.substr(1);
    for (char c : h)
        if (hex_digit(c) < 0)
            return false;
    uint8_t v[4] = {0, 0, 0, 255};
    if (h.size() == 3 || h.size() == 4) {
        for (size_t i = 0; i < h.size(); i++)
            v[i] = static_cast<uint8_t>(hex_digit(h[i]) * 17);
    } else if (h.size() == 6 || h.size() == 8) {
        for (size_t i = 0; i < h.size() / 2; i++)
            v[i] = static_cast<uint8_t>(hex_digit(h[2 * i]) * 16 + hex_digit(h[2 * i + 1]));
    } else {
        return false;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// A number with an optional unit.
bool parse_number(const std::string& s, Property& out)
{
    const char* begin = s.c_str();
    char* end = nullptr;
    float v = std::strtof(begin, &end);
    if (end == begin || !std::isfinite(v))
        return false;
    std::string unit = end;
    out.number = std::clamp(v, -LENGTH_LIMIT, LENGTH_LIMIT);
    if (unit.empty())
        out.unit = Unit::Number;
    else if (unit == "px")
        out.unit = Unit::Px;
    else if (unit == "dp")
        out.unit = Unit::Dp;
    else if (unit == "%")
        out.unit = Unit::Percent;
    else
        return false;
    return true;
}

// One value of a longhand.
bool parse_value(PropertyId id, const std::string& s, Property& out)
{
    out = Property{};
    if (const KeywordTable* t = keywords_of(id)) {
        for (int i = 0; t->words[i]; i++)
            if (s == t->words[i]) {
                out.unit = Unit::Keyword;
                out.keyword = i;
                return true;
            }
        if (id == PropertyId::FontWeight && parse_number(s, out) && out.unit == Unit::Number) {
            out.unit = Unit::Keyword;
            out.keyword = out.number >= 600 ? 1 : 0;
            return true;
        }
        return false;
    }
    if (id == PropertyId::Color || id == PropertyId::BackgroundColor || id == PropertyId::BorderColor) {
        out.unit = Unit::Colour;
        return parse_colour(s, out.colour);
    }
    if (id == PropertyId::FontFamily) {
        std::string name = s;
        if (name.size() >= 2 && (name[0] == '"' || name[0] == '\'') && name.back() == name[0])
            name = name.substr(1, name.size() - 2);
        out.unit = Unit::String;
        out.text = name;
        return !name.empty();
    }
    if (s == "auto") {
        out.unit = Unit::Auto;
        return allows_auto(id);
    }
    if (!parse_number(s, out))
        return false;
    if (is_length_property(id))
        return out.unit != Unit::Number || out.number == 0;
    return out.unit == Unit::Number; // opacity and flex factors
}

// Four sides from one to four values, in the usual order.
bool parse_sides(PropertyId first, const std::vector<std::string>& words,
                 std::vector<std::pair<PropertyId, Property>>& out)
{
    if (words.empty() || words.size() > 4)
        return false;
    static const int pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    Property v[4];
    for (size_t i = 0; i < words.size(); i++)
        if (!parse_value(first, words[i], v[i]))
            return false;
    for (int side = 0; side < 4; side++)
        out.emplace_back(static_cast<PropertyId>(static_cast<int>(first) + side), v[pick[words.size() - 1][side]]);
    return true;
}

bool parse_shorthand(const std::string& name, const std::vector<std::string>& words,
                     std::vector<std::pair<PropertyId, Property>>& out)
{
    if (name == "margin")
        return parse_sides(PropertyId::MarginTop, words, out);
    if (name == "padding")
        return parse_sides(PropertyId::PaddingTop, words, out);
    if (name == "border-width")
        return parse_sides(PropertyId::BorderTopWidth, words, out);
    if (name == "border") {
        Property width, colour;
        bool have_width = false, have_colour = false;
        for (const std::string& w : words) {
            Property p;
            if (w == "solid")
                continue;
            if (parse_value(PropertyId::BorderTopWidth, w, p)) {
                width = p;
                have_width = true;
            } else if (parse_value(PropertyId::BorderColor, w, p)) {
                colour = p;
                have_colour = true;
            } else {
                return false;
            }
        }
        if (!have_width && !have_colour)
            return false;
        if (have_width)
            for (int side = 0; side < 4; side++)
                out.emplace_back(static_cast<PropertyId>(static_cast<int>(PropertyId::BorderTopWidth) + side), width);
        if (have_colour)
            out.emplace_back(PropertyId::BorderColor, colour);
        return true;
    }
    if (name == "overflow") {
        Property p;
        if (words.size() != 1 || !parse_value(PropertyId::OverflowY, words[0], p))
            return false;
        out.emplace_back(PropertyId::OverflowY, p);
        return true;
    }
    if (name == "flex") {
        Property grow, shrink, basis;
        grow.unit = shrink.unit = Unit::Number;
        if (words.size() == 1 && (words[0] == "none" || words[0] == "auto")) {
            grow.number = words[0] == "auto" ? 1 : 0;
            shrink.number = words[0] == "auto" ? 1 : 0;
            basis.unit = Unit::Auto;
        } else {
            if (words.empty() || words.size() > 3 || !parse_value(PropertyId::FlexGrow, words[0], grow))
                return false;
            // A single number makes the basis 0, as in CSS.
            shrink.number = 1;
            basis.unit = Unit::Px;
            basis.number = 0;
            if (words.size() >= 2 && !parse_value(PropertyId::FlexShrink, words[1], shrink)) {
                if (words.size() != 2 || !parse_value(PropertyId::FlexBasis, words[1], basis))
                    return false;
                shrink = Property();
                shrink.unit = Unit::Number;
                shrink.number = 1;
            }
            if (words.size() == 3 && !parse_value(PropertyId::FlexBasis, words[2], basis))
                return false;
        }
        out.emplace_back(PropertyId::FlexGrow, grow);
        out.emplace_back(PropertyId::FlexShrink, shrink);
        out.emplace_back(PropertyId::FlexBasis, basis);
        return true;
    }
    return false;
}

struct Cursor {
    const std::string& text; // the sheet
    size_t pos = 0;          // next character
    int line = 1;            // line of pos

    void to(size_t p)
    {
        for (; pos < p && pos < text.size(); pos++)
            if (text[pos] == '\n')
                line++;
    }
};

// The text up to the first of stops outside comments, with comments taken
// out; the cursor stops on the stop (or at the end).
std::string read_until(Cursor& c, const char* stops, int* first_line = nullptr)
{
    std::string out;
    bool blank = true;
    while (c.pos < c.text.size()) {
        if (c.text.compare(c.pos, 2, "/*") == 0) {
            size_t end = c.text.find("*/", c.pos + 2);
            c.to(end == std::string::npos ? c.text.size() : end + 2);
            out += ' ';
            continue;
        }
        if (std::strchr(stops, c.text[c.pos]))
            break;
        if (blank && !std::isspace(static_cast<unsigned char>(c.text[c.pos]))) {
            blank = false;
            if (first_line)
                *first_line = c.line;
        }
        out += c.text[c.pos];
        c.to(c.pos + 1);
    }
    return out;
}

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        b++;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        e--;
    return s.substr(b, e - b);
}

bool parse_compound(const std::string& s, Compound& out)
{
    size_t i = 0;
    auto name = [&]() {
        size_t start = i;
        while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '_'))
            i++;
        return s.substr(start, i - start);
    };
    if (i < s.size() && s[i] == '*')
        i++;
    else
        out.tag = name();
    while (i < s.size()) {
        char c = s[i++];
        std::string n = name();
        if (n.empty())
            return false;
        if (c == '#')
            out.id = n;
        else if (c == '.')
            out.classes.push_back(n);
        else if (c == ':' && n == "hover")
            out.hover = true;
        else if (c == ':' && n == "checked")
            out.checked = true;
        else
            return false;
    }
    return true;
}

bool parse_selector(const std::string& s, Rule& rule)
{
    std::vector<std::string> parts = rcss_split_words(s);
    if (parts.empty())
        return false;
    int ids = 0, classes = 0, tags = 0;
    for (const std::string& p : parts) {
        if (p == ">" || p == "+" || p == "~")
            return false;
        Compound c;
        if (!parse_compound(p, c))
            return false;
        ids += !c.id.empty();
        classes += static_cast<int>(c.classes.size()) + c.hover + c.checked;
        tags += !c.tag.empty();
        rule.compounds.push_back(std::move(c));
    }
    rule.specificity = ids * 10000 + classes * 100 + tags;
    return true;
}

} // namespace

std::vector<std::string> rcss_split_words(const std::string& s)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            i++;
        size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])))
            i++;
        if (i > start)
            words.push_back(s.substr(start, i - start));
    }
    return words;
}

bool rcss_parse_declaration(const std::string& name, const std::string& value,
                            std::vector<std::pair<PropertyId, Property>>& out)
{
    std::vector<std::string> words = rcss_split_words(value);
    PropertyId id = property_by_name(name);
    if (id == PropertyId::Count)
        return parse_shorthand(name, words, out);
    Property p;
    std::string whole = trim(value);
    if (id == PropertyId::BorderColor && words.size() > 1)
        whole = words[0]; // one colour for every side
    if (id == PropertyId::BorderRadius && words.size() > 1)
        whole = words[0];
    if (!parse_value(id, whole, p))
        return false;
    out.emplace_back(id, p);
    return true;
}

void rcss_parse(const std::string& text, const std::string& source, int& order,
                std::vector<std::unique_ptr<Rule>>& out)
{
    Cursor c{text};
    while (c.pos < text.size()) {
        int selector_line = c.line;
        std::string selectors = trim(read_until(c, "{}", &selector_line));
        if (c.pos >= text.size()) {
            if (!selectors.empty())
                Log(LogType::Error, "%s:%d: rule without a body", source.c_str(), selector_line);
            break;
        }
        if (text[c.pos] == '}') {
            Log(LogType::Error, "%s:%d: unexpected '}'", source.c_str(), c.line);
            c.to(c.pos + 1);
            continue;
        }
        c.to(c.pos + 1);
        std::vector<std::pair<PropertyId, Property>> declarations;
        while (c.pos < text.size() && text[c.pos] != '}') {
            int line = c.line;
            std::string declaration = read_until(c, ";}", &line);
            if (c.pos < text.size() && text[c.pos] == ';')
                c.to(c.pos + 1);
            if (trim(declaration).empty())
                continue;
            size_t colon = declaration.find(':');
            std::string name = colon == std::string::npos ? "" : trim(declaration.substr(0, colon));
            std::string value = colon == std::string::npos ? "" : trim(declaration.substr(colon + 1));
            if (name.empty() || !rcss_parse_declaration(name, value, declarations))
                Log(LogType::Warning, "%s:%d: ignored declaration '%s'", source.c_str(), line,
                    trim(declaration).c_str());
        }
        c.to(c.pos + 1);
        size_t start = 0;
        while (start <= selectors.size()) {
            size_t comma = selectors.find(',', start);
            std::string one = trim(selectors.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            auto rule = std::make_unique<Rule>();
            if (!parse_selector(one, *rule)) {
                Log(LogType::Error, "%s:%d: bad selector '%s'", source.c_str(), selector_line, one.c_str());
            } else {
                rule->order = order++;
                rule->declarations = declarations;
                out.push_back(std::move(rule));
            }
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
}

} // namespace ui
