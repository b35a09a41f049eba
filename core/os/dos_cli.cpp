// The Initial CLI: S:Startup-Sequence read line by line, each line a
// command loaded with LoadSeg and started on a stack of its own with the
// registers an AmigaDOS CLI gives, returning to HLE_CLI_RETURN for the
// next line. The CLI understands RUN and ENDCLI itself and redirection to
// NIL: only. It has no window: the script's end, ENDCLI as a command, or
// the return of what RUN started before an ENDCLI ends the run.
#include <cstdio>
#include <cstring>

#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/dos.h"
#include "core/os/ofs.h"

constexpr uint32_t DOS_CLI_NAME_MAX = 63; // characters of the command-name area

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

static bool fold_equal(const char* a, const char* b)
{
    for (;; a++, b++) {
        char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 32) : *b;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

static bool is_nil(const char* name)
{
    return fold_equal(name, "NIL:");
}

int dos_script_line(Machine& m, char line[DOS_CLI_LINE])
{
    HleState& h = m.hle;
    line[0] = 0;
    const uint8_t* image = h.script_drive >= 0 ? dos_drive_image(m, (uint32_t)h.script_drive)
                                               : nullptr;
    if (!image) {
        amiga_fatal(m, "CLI: the disk holding S:Startup-Sequence has left DF%d", h.script_drive);
        return 0;
    }
    m.disk_activity++;
    uint32_t length = 0;
    for (bool first = true;; first = false) {
        uint8_t byte;
        if (hle_ofs_read(image, h.script_block, h.script_pos, &byte, 1) == 0) {
            if (first)
                return 0;
            break;
        }
        h.script_pos++;
        if (byte == '\n')
            break;
        if (length < DOS_CLI_LINE - 1)
            line[length++] = (char)byte;
    }
    line[length] = 0;
    return 1;
}

char* dos_cli_trim(char* line)
{
    bool quoted = false;
    for (char* c = line; *c; c++) {
        if (*c == '"')
            quoted = !quoted;
        else if (*c == ';' && !quoted) {
            *c = 0;
            break;
        }
    }
    while (is_blank(*line))
        line++;
    size_t length = std::strlen(line);
    while (length && (is_blank(line[length - 1]) || line[length - 1] == '\r'))
        line[--length] = 0;
    return line;
}

int dos_cli_split_word(const char*& cursor, char word[DOS_CLI_LINE])
{
    const char* c = cursor;
    size_t length = 0;
    if (*c == '"') {
        const char* close = std::strchr(c + 1, '"');
        if (!close) {
            word[0] = 0;
            return -1;
        }
        length = (size_t)(close - c - 1);
        if (length > DOS_CLI_LINE - 1)
            length = DOS_CLI_LINE - 1;
        std::memcpy(word, c + 1, length);
        cursor = close + 1;
    } else {
        while (c[length] && !is_blank(c[length]))
            length++;
        cursor = c + length;
        if (length > DOS_CLI_LINE - 1)
            length = DOS_CLI_LINE - 1;
        std::memcpy(word, c, length);
    }
    word[length] = 0;
    return 0;
}

int dos_cli_word(Machine& m, const char*& cursor, char word[DOS_CLI_LINE])
{
    if (dos_cli_split_word(cursor, word) == 0)
        return 0;
    amiga_fatal(m, "CLI: unmatched quote: %s", cursor);
    return -1;
}

// RUN's look-ahead: an ENDCLI right after it closes the CLI's window while
// the program that RUN starts goes on; the ENDCLI line is then used up.
// Any other line is left for later, one with an unmatched quote too, so
// that it ends the run only when the CLI comes to it.
static void run_look_ahead(Machine& m)
{
    HleState& h = m.hle;
    uint32_t back = h.script_pos;
    char line[DOS_CLI_LINE];
    while (dos_script_line(m, line)) {
        const char* text = dos_cli_trim(line);
        if (!*text)
            continue;
        char word[DOS_CLI_LINE];
        if (dos_cli_split_word(text, word) == 0 && fold_equal(word, "ENDCLI")) {
            h.endcli = 1;
            amiga_logf(m, "CLI: ENDCLI; the Initial CLI's window closes");
            return;
        }
        break;
    }
    h.script_pos = back;
}

// Points the Process's and the CLI's current streams at input and output.
static void set_streams(Machine& m, uint32_t input, uint32_t output)
{
    HleState& h = m.hle;
    hle_w32(m, h.cli_process + PR_CIS, input);
    hle_w32(m, h.cli_process + PR_COS, output);
    hle_w32(m, h.cli_struct + CLI_CURRENT_INPUT, input);
    hle_w32(m, h.cli_struct + CLI_CURRENT_OUTPUT, output);
}

// The command word as a BCPL string in the CLI's name area, cut to what the
// area holds.
static void set_command_name(Machine& m, const char* word)
{
    uint32_t area = m.hle.cli_struct + CLI_NAME_AREA;
    uint32_t length = (uint32_t)strnlen(word, DOS_CLI_NAME_MAX);
    hle_w8(m, area, (uint8_t)length);
    for (uint32_t i = 0; i < DOS_CLI_NAME_MAX; i++)
        hle_w8(m, area + 1 + i, i < length ? (uint8_t)word[i] : 0);
}

// Loads a command and starts it, or ends the run.
static void start_command(Machine& m, const char* word, const char* args, int nil_in, int nil_out)
{
    HleState& h = m.hle;
    char file[258];
    uint32_t drive, block;
    if (!std::strpbrk(word, ":/") && dos_resolve(m, word, drive, block) < 0)
        std::snprintf(file, sizeof file, "C:%s", word);
    else
        std::snprintf(file, sizeof file, "%s", word);
    if (m.fatal)
        return;
    uint32_t seglist = hle_dos_loadseg(m, file);
    if (!seglist) {
        amiga_fatal(m, "CLI: unknown command %s", word);
        return;
    }
    h.cli_seglist = seglist;

    // The stack holds at least the return address and the size above it;
    // a default stack that gives less, or more than 4 GB, cannot be had.
    uint64_t stack_size = (uint64_t)hle_r32(m, h.cli_struct + CLI_DEFAULT_STACK) * 4;
    uint32_t args_length = (uint32_t)std::strlen(args) + 1; // with its newline
    uint32_t stack = stack_size >= 8 && stack_size <= 0xFFFFFFFF
                         ? hle_alloc(m, (uint32_t)stack_size, MEMF_PUBLIC, 0)
                         : 0;
    uint32_t copy = stack ? hle_alloc(m, args_length + 1, MEMF_PUBLIC, 0) : 0;
    if (!copy) {
        amiga_fatal(m, "CLI: no memory to run %s", word);
        return;
    }
    h.cli_stack = stack;
    h.cli_stack_size = (uint32_t)stack_size;
    h.cli_args = copy;
    h.cli_args_size = args_length + 1;
    for (uint32_t i = 0; i + 1 < args_length; i++)
        hle_w8(m, copy + i, (uint8_t)args[i]);
    hle_w8(m, copy + args_length - 1, '\n');
    hle_w8(m, copy + args_length, 0);

    h.cli_in = nil_in ? dos_open(m, "NIL:", "CLI") : 0;
    h.cli_out = nil_out ? dos_open(m, "NIL:", "CLI") : 0;
    if (m.fatal)
        return;
    uint32_t console = dos_console(m);
    set_streams(m, h.cli_in ? h.cli_in : console, h.cli_out ? h.cli_out : console);
    set_command_name(m, word);
    hle_w32(m, h.cli_struct + CLI_MODULE, seglist);

    uint32_t top = stack + h.cli_stack_size;
    hle_w32(m, h.cli_process + TC_SPLOWER, stack);
    hle_w32(m, h.cli_process + TC_SPUPPER, top);
    hle_w32(m, h.cli_process + PR_STACK_SIZE, h.cli_stack_size);

    CpuState& cpu = m.cpu;
    for (uint32_t& d : cpu.d)
        d = 0;
    for (int i = 0; i < 7; i++)
        cpu.a[i] = 0;
    cpu.a[7] = top - 8;
    hle_w32(m, top - 8, HLE_CLI_RETURN);
    hle_w32(m, top - 4, h.cli_stack_size);
    cpu.d[0] = args_length;
    cpu.d[1] = cpu.a[0] = copy;
    cpu.d[2] = h.cli_stack_size;
    cpu.a[3] = seglist * 4;
    cpu.a[4] = top - 4;
    cpu.pc = seglist * 4 + 4;
}

void dos_cli_command(Machine& m, const char* line, int nil_in, int nil_out)
{
    char word[DOS_CLI_LINE];
    const char* rest = line;
    if (dos_cli_word(m, rest, word) < 0)
        return;
    // Redirections stand between the command word and its first argument.
    for (;;) {
        while (is_blank(*rest))
            rest++;
        if (*rest != '<' && *rest != '>')
            break;
        char direction = *rest++;
        char target[DOS_CLI_LINE];
        size_t length = 0;
        while (rest[length] && !is_blank(rest[length]))
            length++;
        if (length > DOS_CLI_LINE - 1)
            length = DOS_CLI_LINE - 1;
        std::memcpy(target, rest, length);
        target[length] = 0;
        rest += length;
        if (!is_nil(target)) {
            amiga_fatal(m, "CLI: redirection %c%s is not implemented; only NIL: is", direction,
                        target);
            return;
        }
        if (direction == '<')
            nil_in = 1;
        else
            nil_out = 1;
    }

    if (fold_equal(word, "RUN")) {
        if (!*rest) {
            amiga_fatal(m, "CLI: RUN with no command");
            return;
        }
        amiga_log_limited(m, LOG_KIND_CLI, "CLI: RUN %s", rest);
        run_look_ahead(m);
        // RUN is synchronous: the program runs as the CLI's own command.
        dos_cli_command(m, rest, nil_in, nil_out);
        return;
    }
    if (fold_equal(word, "ENDCLI")) {
        m.hle.endcli = 1;
        amiga_logf(m, "CLI: ENDCLI; the Initial CLI's window closes");
        amiga_fatal(m, "CLI: ENDCLI ended the Initial CLI; no other process runs");
        return;
    }
    start_command(m, word, rest, nil_in, nil_out);
}

void dos_cli_next(Machine& m)
{
    char line[DOS_CLI_LINE];
    while (dos_script_line(m, line)) {
        const char* text = dos_cli_trim(line);
        if (*text) {
            dos_cli_command(m, text, 0, 0);
            return;
        }
    }
    amiga_fatal(m, "CLI: S:Startup-Sequence ended; the CLI has no console window");
}

void hle_dos_cli_return(Machine& m)
{
    HleState& h = m.hle;
    // Only a command that the CLI started returns here; without a CLI
    // there is nobody to return to.
    if (!h.cli_struct || !h.cli_process) {
        amiga_fatal(m, "jump to internal HLE entry 0x%03X", HLE_CLI_RETURN & 0xFFF);
        return;
    }
    int32_t code = (int32_t)m.cpu.d[0];
    hle_w32(m, h.cli_struct + CLI_RETURN_CODE, (uint32_t)code);
    hle_w32(m, h.cli_struct + CLI_MODULE, 0);
    amiga_log_limited(m, LOG_KIND_CLI, "CLI: command returned %d", code);

    dos_unloadseg(m, h.cli_seglist);
    hle_free(m, h.cli_stack, h.cli_stack_size);
    hle_free(m, h.cli_args, h.cli_args_size);
    h.cli_seglist = 0;
    h.cli_stack = h.cli_stack_size = 0;
    h.cli_args = h.cli_args_size = 0;

    uint32_t console = dos_console(m);
    set_streams(m, console, console);
    dos_close(m, h.cli_in);
    dos_close(m, h.cli_out);
    h.cli_in = h.cli_out = 0;

    if (h.endcli) {
        amiga_fatal(m,
                    "CLI: the command RUN started has returned; ENDCLI had ended the Initial CLI");
        return;
    }
    dos_cli_next(m);
}
