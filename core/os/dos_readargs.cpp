// dos.library's ReadArgs and FreeArgs: an argument line split into words,
// the words matched against a template of named items, and the values laid
// out in one allocation that FreeArgs gives back. A call always runs to its
// end, so the work areas are static and shared by every call.
#include <cstring>

#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/dos.h"

// AmigaDOS error codes of the parser.
constexpr int32_t ERROR_BAD_TEMPLATE = 114;
constexpr int32_t ERROR_BAD_NUMBER = 115;
constexpr int32_t ERROR_REQUIRED_ARG_MISSING = 116;
constexpr int32_t ERROR_KEY_NEEDS_ARG = 117;
constexpr int32_t ERROR_TOO_MANY_ARGS = 118;
constexpr int32_t ERROR_UNMATCHED_QUOTES = 119;
constexpr int32_t ERROR_LINE_TOO_LONG = 120;

constexpr int MAX_ITEMS = 32;
constexpr int MAX_WORDS = 64;
constexpr uint32_t TEMPLATE_LIMIT = 255; // characters of a template read
constexpr uint32_t LINE_LIMIT = 510;     // characters of an argument line
constexpr int OWNER_NONE = -1;           // word_owner: no item yet
constexpr int OWNER_KEYWORD = -2;        // word_owner: the word named an item

// RDArgs (32 bytes): RDA_Source's CS_Buffer +0, CS_Length +4, CS_CurChr +8,
// then RDA_DAList +12, which names this call's allocation.
constexpr uint32_t RDA_BUFFER = 0;
constexpr uint32_t RDA_LENGTH = 4;
constexpr uint32_t RDA_CURCHR = 8;
constexpr uint32_t RDA_DALIST = 12;
constexpr uint32_t RDA_SIZE = 32;

enum ArgType : int32_t {
    ARG_STRING = 0,
    ARG_SWITCH = 1, // /S
    ARG_TOGGLE = 2, // /T
    ARG_NUMBER = 3, // /N
};

// One item of the template.
struct ArgItem {
    char names[64];   // the name, or aliases separated by "="
    int32_t type;     // an ArgType
    uint8_t required; // /A
    uint8_t keyword;  // /K: filled only through its name
    uint8_t multiple; // /M
    uint8_t rest;     // /F: the rest of the line
    int32_t word;     // index of its first word; -1 none
};

// The argument line and its words.
struct ArgLine {
    char text[512];                  // the line as read, NUL-terminated
    char words[512];                 // the words' texts, each NUL-terminated
    int32_t word_text[MAX_WORDS];    // offset of word i's text in words
    int32_t word_start[MAX_WORDS];   // offset in text where word i begins
    uint8_t word_quoted[MAX_WORDS];  // word i began with a double quote
    int32_t word_owner[MAX_WORDS];   // item of word i, OWNER_NONE or OWNER_KEYWORD
    int32_t word_count;              // words found
};

static ArgItem items[MAX_ITEMS];
static ArgLine line;

static char upper(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 32) : c;
}

static bool same_folded(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; i++)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

static const char* word_text(int w)
{
    return line.words + line.word_text[w];
}

// The template's items; 0 or an error code.
static int32_t parse_template(const char* t, int& count)
{
    count = 0;
    size_t p = 0;
    while (t[p]) {
        if (count == MAX_ITEMS)
            return ERROR_BAD_TEMPLATE;
        ArgItem& item = items[count];
        item = ArgItem{};
        item.word = -1;
        size_t start = p;
        while (t[p] && t[p] != '/' && t[p] != ',')
            p++;
        if (p - start > sizeof item.names - 1)
            return ERROR_BAD_TEMPLATE;
        std::memcpy(item.names, t + start, p - start);
        while (t[p] == '/') {
            switch (upper(t[p + 1])) {
            case 'A': item.required = 1; break;
            case 'F': item.rest = 1; break;
            case 'K': item.keyword = 1; break;
            case 'M': item.multiple = 1; break;
            case 'N': item.type = ARG_NUMBER; break;
            case 'S': item.type = ARG_SWITCH; break;
            case 'T': item.type = ARG_TOGGLE; break;
            default: return ERROR_BAD_TEMPLATE;
            }
            p += 2;
        }
        if (t[p] == ',')
            p++;
        else if (t[p])
            return ERROR_BAD_TEMPLATE;
        count++;
    }
    return 0;
}

// Copies the argument line into the work area; 0 or an error code.
static int32_t read_line(Machine& m, uint32_t address, uint32_t limit)
{
    uint32_t n = 0;
    for (; n < limit; n++) {
        char c = (char)hle_r8(m, address + n);
        if (!c)
            break;
        if (n == LINE_LIMIT)
            return ERROR_LINE_TOO_LONG;
        line.text[n] = c;
    }
    line.text[n] = 0;
    return 0;
}

// Splits the line into words; 0 or an error code. Every word takes at least
// one character of the line besides its NUL's place, so the texts fit.
static int32_t split_words()
{
    const char* t = line.text;
    int p = 0;
    int out = 0;
    line.word_count = 0;
    for (;;) {
        while (t[p] == ' ' || t[p] == '\t')
            p++;
        if (t[p] == 0 || t[p] == '\n')
            return 0;
        if (line.word_count == MAX_WORDS)
            return ERROR_LINE_TOO_LONG;
        int w = line.word_count++;
        line.word_text[w] = out;
        line.word_start[w] = p;
        line.word_quoted[w] = t[p] == '"';
        line.word_owner[w] = OWNER_NONE;
        if (line.word_quoted[w]) {
            p++;
            for (;;) {
                char c = t[p];
                if (c == 0 || c == '\n')
                    return ERROR_UNMATCHED_QUOTES;
                if (c == '"') {
                    p++;
                    break;
                }
                if (c == '*' && t[p + 1] != 0 && t[p + 1] != '\n') {
                    char e = t[p + 1];
                    c = upper(e) == 'N' ? '\n' : upper(e) == 'E' ? '\x1B' : e;
                    p++;
                }
                line.words[out++] = c;
                p++;
            }
        } else {
            while (t[p] && t[p] != ' ' && t[p] != '\t' && t[p] != '\n' && t[p] != '=')
                line.words[out++] = t[p++];
            if (t[p] == '=') {
                char next = t[p + 1];
                if (next == 0 || next == '\t' || next == '\n' || next == ' ')
                    return ERROR_KEY_NEEDS_ARG;
                p++; // KEY=value: the value is a word of its own
            }
        }
        line.words[out++] = 0;
    }
}

// Whether one of the item's aliases is the word, ignoring ASCII case.
static bool names_match(const ArgItem& item, const char* word)
{
    size_t length = std::strlen(word);
    const char* alias = item.names;
    for (;;) {
        const char* end = std::strchr(alias, '=');
        size_t alias_length = end ? (size_t)(end - alias) : std::strlen(alias);
        if (alias_length == length && same_folded(alias, word, length))
            return true;
        if (!end)
            return false;
        alias = end + 1;
    }
}

static void args_take(int count, int j, int w)
{
    ArgItem& item = items[j];
    item.word = w;
    if (item.rest) {
        for (int k = w; k < line.word_count; k++)
            line.word_owner[k] = j;
        return;
    }
    line.word_owner[w] = j;
    if (!item.multiple)
        return;
    // Leave one word for every required positional item still to come.
    int reserve = 0;
    for (int k = j + 1; k < count; k++)
        if (items[k].required && !items[k].keyword && items[k].type != ARG_SWITCH && items[k].word < 0)
            reserve++;
    int free = 0;
    for (int k = w + 1; k < line.word_count; k++)
        if (line.word_owner[k] == OWNER_NONE)
            free++;
    for (int k = w + 1, take = free - reserve; k < line.word_count && take > 0; k++) {
        if (line.word_owner[k] == OWNER_NONE) {
            line.word_owner[k] = j;
            take--;
        }
    }
}

// Assigns words to items by name, then by position; 0 or an error code.
static int32_t assign_words(int count)
{
    for (int w = 0; w < line.word_count; w++) {
        if (line.word_quoted[w] || line.word_owner[w] != OWNER_NONE)
            continue;
        for (int j = 0; j < count; j++) {
            ArgItem& item = items[j];
            if (!item.names[0] || item.word >= 0 || !names_match(item, word_text(w)))
                continue;
            line.word_owner[w] = OWNER_KEYWORD;
            if (item.type == ARG_SWITCH) {
                item.word = w;
            } else {
                if (w + 1 >= line.word_count)
                    return ERROR_KEY_NEEDS_ARG;
                args_take(count, j, w + 1);
            }
            break;
        }
    }
    for (int j = 0; j < count; j++) {
        if (items[j].word >= 0 || items[j].keyword || items[j].type == ARG_SWITCH)
            continue;
        for (int w = 0; w < line.word_count; w++) {
            if (line.word_owner[w] == OWNER_NONE) {
                args_take(count, j, w);
                break;
            }
        }
    }
    for (int w = 0; w < line.word_count; w++)
        if (line.word_owner[w] == OWNER_NONE)
            return ERROR_TOO_MANY_ARGS;
    for (int j = 0; j < count; j++)
        if (items[j].required && items[j].word < 0)
            return ERROR_REQUIRED_ARG_MISSING;
    return 0;
}

// The words whose values an item stores, in word order. A /F item takes
// over every later word, also words that an earlier item took by name:
// such an item no longer owns its word and stores nothing, in the size and
// in the fill alike.
static int item_values(int j, int out[MAX_WORDS])
{
    const ArgItem& item = items[j];
    if (item.word < 0 || item.type == ARG_SWITCH || item.type == ARG_TOGGLE)
        return 0;
    if (line.word_owner[item.word] != j)
        return 0;
    if (item.rest || !item.multiple) {
        out[0] = item.word;
        return 1;
    }
    int n = 0;
    for (int w = item.word; w < line.word_count; w++)
        if (line.word_owner[w] == j)
            out[n++] = w;
    return n;
}

// The raw line from a word to the first newline or the end.
static uint32_t rest_length(int w)
{
    const char* from = line.text + line.word_start[w];
    return (uint32_t)std::strcspn(from, "\n");
}

static uint32_t padded(uint32_t length)
{
    return (length + 4) & ~3u;
}

static uint32_t data_size(int count)
{
    uint32_t size = 0;
    int values[MAX_WORDS];
    for (int j = 0; j < count; j++) {
        int n = item_values(j, values);
        if (n == 0)
            continue;
        if (items[j].rest) {
            size += padded(rest_length(values[0]));
            continue;
        }
        for (int i = 0; i < n; i++)
            size += items[j].type == ARG_NUMBER ? 4 : padded((uint32_t)std::strlen(word_text(values[i])));
        if (items[j].multiple)
            size += 4 * (uint32_t)(n + 1);
    }
    return size;
}

// An optionally signed decimal number that fits a signed 32-bit value.
static bool parse_number(const char* text, int32_t& value)
{
    bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        text++;
    if (!*text)
        return false;
    uint64_t magnitude = 0;
    for (; *text; text++) {
        if (*text < '0' || *text > '9')
            return false;
        magnitude = magnitude * 10 + (uint64_t)(*text - '0');
        if (magnitude > 0x80000000u)
            return false;
    }
    if (!negative && magnitude > 0x7FFFFFFFu)
        return false;
    value = (int32_t)(uint32_t)(negative ? 0 - magnitude : magnitude);
    return true;
}

static uint32_t put_text(Machine& m, uint32_t& at, const char* text, size_t length)
{
    uint32_t address = at;
    for (size_t i = 0; i < length; i++)
        hle_w8(m, at + (uint32_t)i, (uint8_t)text[i]);
    at += padded((uint32_t)length); // the cleared block supplies the NUL
    return address;
}

// One stored value: a number's or a string's address; false for a bad number.
static bool put_value(Machine& m, uint32_t& at, const ArgItem& item, int w, uint32_t& address)
{
    if (item.type != ARG_NUMBER) {
        address = put_text(m, at, word_text(w), std::strlen(word_text(w)));
        return true;
    }
    int32_t value;
    if (!parse_number(word_text(w), value))
        return false;
    address = at;
    hle_w32(m, at, (uint32_t)value);
    at += 4;
    return true;
}

// Writes the values from at and the result array; false for a bad number.
static bool fill(Machine& m, int count, uint32_t at, uint32_t array)
{
    int values[MAX_WORDS];
    for (int j = 0; j < count; j++) {
        const ArgItem& item = items[j];
        uint32_t slot = array + 4 * (uint32_t)j;
        if (item.word >= 0 && item.type == ARG_SWITCH) {
            hle_w32(m, slot, 0xFFFFFFFF);
            continue;
        }
        if (item.word >= 0 && item.type == ARG_TOGGLE) {
            const char* w = word_text(item.word);
            bool off = (std::strlen(w) == 3 && same_folded(w, "OFF", 3)) ||
                       (std::strlen(w) == 2 && same_folded(w, "NO", 2));
            hle_w32(m, slot, off ? 0 : 0xFFFFFFFF);
            continue;
        }
        int n = item_values(j, values);
        if (n == 0)
            continue;
        uint32_t address;
        if (item.rest) {
            address = put_text(m, at, line.text + line.word_start[values[0]], rest_length(values[0]));
        } else if (item.multiple) {
            address = at;
            at += 4 * (uint32_t)(n + 1);
            for (int i = 0; i < n; i++) {
                uint32_t value;
                if (!put_value(m, at, item, values[i], value))
                    return false;
                hle_w32(m, address + 4 * (uint32_t)i, value);
            }
        } else if (!put_value(m, at, item, values[0], address)) {
            return false;
        }
        hle_w32(m, slot, address);
    }
    return true;
}

// ReadArgs: D1 template, D2 result array, D3 RDArgs or 0. The line is the
// caller's buffer when its RDArgs has one, else the argument text given.
static int32_t readargs(Machine& m, uint32_t argument_text, uint32_t& result)
{
    CpuState& cpu = m.cpu;
    uint32_t rdargs = cpu.d[3];
    char templ[TEMPLATE_LIMIT + 1];
    uint32_t n = 0;
    for (; n < TEMPLATE_LIMIT; n++)
        if (!(templ[n] = (char)hle_r8(m, cpu.d[1] + n)))
            break;
    templ[n] = 0;
    int count;
    if (int32_t error = parse_template(templ, count))
        return error;

    int32_t error;
    uint32_t buffer = rdargs ? hle_r32(m, rdargs + RDA_BUFFER) : 0;
    if (buffer) {
        int32_t length = (int32_t)hle_r32(m, rdargs + RDA_LENGTH);
        int32_t current = (int32_t)hle_r32(m, rdargs + RDA_CURCHR);
        uint32_t limit = length > current && current >= 0 ? (uint32_t)(length - current) : 0;
        error = read_line(m, buffer + (uint32_t)current, limit);
    } else {
        error = read_line(m, argument_text, argument_text ? 0xFFFFFFFF : 0);
    }
    if (error || (error = split_words()))
        return error;
    if (line.word_count == 1 && !line.word_quoted[0] && std::strcmp(word_text(0), "?") == 0) {
        amiga_fatal(m, "dos: ReadArgs(\"%s\") was asked for help (\"?\"), which prompts on the console",
                    templ);
        return 0;
    }
    if ((error = assign_words(count)))
        return error;

    uint32_t size = 4 + (rdargs ? 0 : RDA_SIZE) + data_size(count);
    uint32_t block = hle_alloc(m, size, DOS_MEMF, 0);
    if (!block)
        return ERROR_NO_FREE_STORE;
    hle_w32(m, block, size);
    uint32_t used = rdargs ? rdargs : block + 4;
    uint32_t data = rdargs ? block + 4 : block + 4 + RDA_SIZE;
    hle_w32(m, used + RDA_DALIST, block);
    if (!fill(m, count, data, cpu.d[2])) {
        hle_free(m, block, size);
        if (rdargs)
            hle_w32(m, rdargs + RDA_DALIST, 0);
        return ERROR_BAD_NUMBER;
    }
    result = used;
    return 0;
}

void hle_dos_readargs(Machine& m, uint32_t argument_text)
{
    uint32_t result = 0;
    int32_t error = readargs(m, argument_text, result);
    if (error)
        dos_set_ioerr(m, error);
    m.cpu.d[0] = result;
}

void hle_dos_freeargs(Machine& m)
{
    uint32_t rdargs = m.cpu.d[1];
    if (!rdargs)
        return;
    uint32_t block = hle_r32(m, rdargs + RDA_DALIST);
    if (!block)
        return;
    hle_w32(m, rdargs + RDA_DALIST, 0);
    hle_free(m, block, hle_r32(m, block));
}
