/*
 * Parses JSON text by recursive descent into a tree of JsonValue objects. json_parse starts one
 * Parser at offset 0; parse_value picks a branch by the next character and calls itself for
 * members and items, while all steps move the same position forward. A failing step records a
 * message with its offset and returns false, which each caller passes straight up. The find and
 * number_of lookups then read the finished tree.
 */
#include "tests/support/json.h"

#include <cstdlib>

namespace {

struct Parser {
    // A view, not a copy: the caller's text must stay alive while parsing runs.
    std::string_view text;
    size_t pos = 0;
    std::string error;

    void skip_space()
    {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '\t'))
            pos++;
    }

    // Returns false so that a caller can report and leave in one statement; the first message is
    // kept.
    bool fail(const char* what)
    {
        if (error.empty())
            error = std::string(what) + " at offset " + std::to_string(pos);
        return false;
    }

    bool literal(std::string_view word)
    {
        // substr shortens itself near the end of the text, so a cut-off word such as "tru"
        // compares unequal instead of reading past the end.
        if (text.substr(pos, word.size()) != word)
            return fail("unknown literal");
        pos += word.size();
        return true;
    }

    // Expects pos on the opening quote and leaves it after the closing one. Characters are
    // appended, so out must start empty.
    bool parse_string(std::string& out)
    {
        pos++; // opening quote
        while (pos < text.size() && text[pos] != '"') {
            char c = text[pos++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos >= text.size())
                return fail("unterminated escape");
            char e = text[pos++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                // Exactly four digits may end the text here; the missing closing quote is then
                // reported after the loop.
                if (pos + 4 > text.size())
                    return fail("short \\u escape");
                unsigned code = (unsigned)std::strtoul(std::string(text.substr(pos, 4)).c_str(), nullptr, 16);
                pos += 4;
                // Test data is ASCII; other code points are kept as UTF-8.
                if (code < 0x80) {
                    out += (char)code;
                } else if (code < 0x800) {
                    // Two bytes: code 0xE9 becomes 0xC3 0xA9.
                    out += (char)(0xC0 | code >> 6);
                    out += (char)(0x80 | (code & 0x3F));
                } else {
                    // Three bytes: code 0x20AC becomes 0xE2 0x82 0xAC.
                    out += (char)(0xE0 | code >> 12);
                    out += (char)(0x80 | ((code >> 6) & 0x3F));
                    out += (char)(0x80 | (code & 0x3F));
                }
                break;
            }
            // Quote, backslash and slash stand for themselves, and so does any other letter
            // without a case above.
            default: out += e; break;
            }
        }
        if (pos >= text.size())
            return fail("unterminated string");
        pos++;
        return true;
    }

    bool parse_number(JsonValue& out)
    {
        size_t start = pos;
        // Collects every character a number may contain and leaves the grammar to strtod: "1-2" is
        // taken whole, strtod stops at the minus, and the check of end rejects it.
        while (pos < text.size() && (std::string_view("+-.eE0123456789").find(text[pos]) != std::string_view::npos))
            pos++;
        std::string digits(text.substr(start, pos - start));
        char* end = nullptr;
        out.type = JsonValue::Type::Number;
        out.number = std::strtod(digits.c_str(), &end);
        // The empty case needs its own test, because strtod then leaves end at the start, which is
        // also the end. It catches a value that begins with an unexpected character.
        if (digits.empty() || end != digits.c_str() + digits.size())
            return fail("bad number");
        return true;
    }

    bool parse_value(JsonValue& out, int depth)
    {
        // Bounds the recursion, and with it the stack: the outermost value has depth 0 and depth
        // 64 is the last one accepted.
        if (depth > 64)
            return fail("nesting too deep");
        skip_space();
        if (pos >= text.size())
            return fail("unexpected end");
        char c = text[pos];
        if (c == '{') {
            out.type = JsonValue::Type::Object;
            pos++;
            skip_space();
            // The empty object is settled before the loop, which insists on a member. A comma
            // before the closing brace therefore fails with "expected member name".
            if (pos < text.size() && text[pos] == '}') {
                pos++;
                return true;
            }
            for (;;) {
                skip_space();
                if (pos >= text.size() || text[pos] != '"')
                    return fail("expected member name");
                // The member is added first and filled in place, so a failed parse leaves a
                // partial tree in out. Repeated names are all kept, in text order.
                out.members.emplace_back();
                if (!parse_string(out.members.back().first))
                    return false;
                skip_space();
                if (pos >= text.size() || text[pos] != ':')
                    return fail("expected ':'");
                pos++;
                if (!parse_value(out.members.back().second, depth + 1))
                    return false;
                skip_space();
                if (pos < text.size() && text[pos] == ',') {
                    pos++;
                    continue;
                }
                if (pos < text.size() && text[pos] == '}') {
                    pos++;
                    return true;
                }
                return fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            out.type = JsonValue::Type::Array;
            pos++;
            skip_space();
            if (pos < text.size() && text[pos] == ']') {
                pos++;
                return true;
            }
            for (;;) {
                // After a comma another item is required: in "[1,]" the bracket reaches
                // parse_number and fails as a bad number.
                out.items.emplace_back();
                if (!parse_value(out.items.back(), depth + 1))
                    return false;
                skip_space();
                if (pos < text.size() && text[pos] == ',') {
                    pos++;
                    continue;
                }
                if (pos < text.size() && text[pos] == ']') {
                    pos++;
                    return true;
                }
                return fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            out.type = JsonValue::Type::String;
            return parse_string(out.string);
        }
        if (c == 't' || c == 'f') {
            out.type = JsonValue::Type::Bool;
            out.boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        // The type is not set here; callers pass a fresh JsonValue, which keeps its default type.
        if (c == 'n')
            return literal("null");
        return parse_number(out);
    }
};

} // namespace

const JsonValue* JsonValue::find(std::string_view key) const
{
    // A linear search in text order, so the first of several equal names wins. The pointer refers
    // into this value and lasts only while members is unchanged.
    for (const auto& [name, value] : members)
        if (name == key)
            return &value;
    return nullptr;
}

double JsonValue::number_of(std::string_view key, double fallback) const
{
    // A missing key and a value of another type both give the fallback; the string "5" is not
    // converted.
    const JsonValue* v = find(key);
    return v && v->type == Type::Number ? v->number : fallback;
}

bool json_parse(std::string_view text, JsonValue& out, std::string& error)
{
    Parser p;
    p.text = text;
    // Clears what an earlier parse left, since parsing appends to members, items and strings.
    out = JsonValue{};
    bool ok = p.parse_value(out, 0);
    if (ok) {
        p.skip_space();
        // One value must fill the whole text apart from white space: "1 2" parses the 1 and then
        // fails at offset 2.
        if (p.pos != text.size())
            ok = p.fail("trailing characters");
    }
    error = p.error;
    return ok;
}
