// The CLI: trimming script lines, splitting words, parsing a command line
// into a command, its redirections and its argument text, and scripts run
// to their end: comments, quotes, CR LF, long lines, RUN and ENDCLI, NIL:,
// the C: fallback, ReadArgs in a command, and a boot disk that leaves.
#include <string>
#include <vector>

#include "tests/os/dos_boot_fixture.h"
#include "tests/support/adf_builder.h"

namespace {

TEST(DosCliText, TrimCutsTheCommentAndTheBlanksAround)
{
    struct Row {
        const char* line;
        const char* trimmed;
    } rows[] = {
        {"echo x", "echo x"},
        {"  \techo x \t ", "echo x"},
        {"echo x\r", "echo x"},
        {"echo x \r\r", "echo x"},
        {"echo x\r ", "echo x"},
        {"\recho", "\recho"}, // only trailing returns go
        {"echo x ; a comment", "echo x"},
        {"; all comment", ""},
        {"   ", ""},
        {"", ""},
        {"echo \"a;b\" c;d", "echo \"a;b\" c"},
        {"echo \"a\";\"b;\"", "echo \"a\""},
        {"echo \"open;", "echo \"open;"}, // inside an unmatched quote to the end
        {"echo x\n", "echo x\n"},          // a newline is no blank
    };
    for (const Row& r : rows) {
        std::string line = r.line;
        EXPECT_STREQ(dos_cli_trim(line.data()), r.trimmed) << '"' << r.line << '"';
    }
}

TEST(DosCliText, WordsRunToABlankOrTheirClosingQuote)
{
    struct Row {
        const char* text;
        int result;
        const char* word;
        const char* after; // the text at the cursor afterwards
    } rows[] = {
        {"echo x", 0, "echo", " x"},
        {"echo\tx", 0, "echo", "\tx"},
        {"echo", 0, "echo", ""},
        {"", 0, "", ""},
        {" x", 0, "", " x"},
        {"a\"b\" c", 0, "a\"b\"", " c"},
        {"\"two words\" x", 0, "two words", " x"},
        {"\"two words\"x", 0, "two words", "x"},
        {"\"\"", 0, "", ""},
        {"\"a*\"b\" c", 0, "a*", "b\" c"}, // no escapes in the CLI
        {"\"open x", -1, "", "\"open x"},
        {"\"", -1, "", "\""},
    };
    for (const Row& r : rows) {
        const char* cursor = r.text;
        char word[DOS_CLI_LINE];
        EXPECT_EQ(dos_cli_split_word(cursor, word), r.result) << r.text;
        if (r.result == 0) {
            EXPECT_STREQ(word, r.word) << r.text;
        }
        EXPECT_STREQ(cursor, r.after) << r.text;
    }
}

TEST(DosCliText, AWordOfAWholeLineFitsTheBuffer)
{
    std::string quoted = "\"" + std::string(DOS_CLI_LINE - 3, 'q') + "\"";
    std::string plain(DOS_CLI_LINE - 1, 'p');
    for (const std::string& text : {quoted, plain}) {
        const char* cursor = text.c_str();
        char word[DOS_CLI_LINE];
        ASSERT_EQ(dos_cli_split_word(cursor, word), 0);
        EXPECT_EQ(std::string(word), text[0] == '"' ? text.substr(1, text.size() - 2) : text);
        EXPECT_EQ(*cursor, 0);
    }
}

using DosCli = DosBoot;

// The first line of a script, as the boot runs it: the command that is
// loaded and the state it starts in, or how the run ends.
TEST_F(DosCli, ACommandLineBecomesACommandItsRedirectionsAndItsArguments)
{
    // A path to echo longer than the 63 characters of the name area.
    std::string deep = "SYS:";
    for (int i = 0; i < 20; i++)
        deep += "c//";
    deep += "c/echo";
    struct Row {
        std::string script;
        const char* fatal;
        const char* loaded;  // the name LoadSeg opened
        const char* args;    // the argument text
        bool nil_in, nil_out;
        const char* name;    // the CLI's command name
        int endcli;
    } rows[] = {
        {"echo a  b", "", "C:echo", "a  b\n", false, false, "echo", 0},
        {"echo", "", "C:echo", "\n", false, false, "echo", 0},
        {"echo >NIL: arg", "", "C:echo", "arg\n", false, true, "echo", 0},
        {"echo  <nil:\t>Nil:  a b", "", "C:echo", "a b\n", true, true, "echo", 0},
        {"echo a >NIL:", "", "C:echo", "a >NIL:\n", false, false, "echo", 0},
        {"\"echo\" x", "", "C:echo", "x\n", false, false, "echo", 0},
        {"\"echo\"x", "", "C:echo", "x\n", false, false, "echo", 0},
        {"C:echo x", "", "C:echo", "x\n", false, false, "C:echo", 0},
        {"c/echo x", "", "c/echo", "x\n", false, false, "c/echo", 0},
        {"hello x", "", "hello", "x\n", false, false, "hello", 0},
        {"Hello", "", "Hello", "\n", false, false, "Hello", 0},
        {deep, "", deep.c_str(), "\n", false, false, "", 0},
        {"RUN echo a", "", "C:echo", "a\n", false, false, "echo", 0},
        {"run >NIL: echo a", "", "C:echo", "a\n", false, true, "echo", 0},
        {"RUN echo a\n\n; gone\n  EndCLI  \necho b\n", "", "C:echo", "a\n", false, false, "echo",
         1},
        {"RUN echo a\necho b\n", "", "C:echo", "a\n", false, false, "echo", 0},
        {"RUN echo a\n\"endcli\n", "", "C:echo", "a\n", false, false, "echo", 0},
        {"RUN", "CLI: RUN with no command", nullptr, nullptr, false, false, nullptr, 0},
        {"RUN >NIL:", "CLI: RUN with no command", nullptr, nullptr, false, false, nullptr, 0},
        {"ENDCLI x", "CLI: ENDCLI ended the Initial CLI; no other process runs", nullptr,
         nullptr, false, false, nullptr, 1},
        {"echo >CON:", "CLI: redirection >CON: is not implemented; only NIL: is", nullptr,
         nullptr, false, false, nullptr, 0},
        {"echo < x", "CLI: redirection < is not implemented; only NIL: is", nullptr, nullptr,
         false, false, nullptr, 0},
        {"echo >NIL:x", "CLI: redirection >NIL:x is not implemented; only NIL: is", nullptr,
         nullptr, false, false, nullptr, 0},
        {"\"echo x", "CLI: unmatched quote: \"echo x", nullptr, nullptr, false, false, nullptr, 0},
        {"nothing x", "CLI: unknown command nothing", nullptr, nullptr, false, false, nullptr, 0},
        {"c", "CLI: unknown command c", nullptr, nullptr, false, false, nullptr, 0},
        {"Other:echo", "dos: volume \"Other\" is in no drive", nullptr, nullptr, false, false,
         nullptr, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.script);
        fresh();
        AdfBuilder b = cli_disk_start("CliBoot");
        adf_add_file(b, ADF_ROOT, "hello", cli_program_echo());
        uint32_t s = adf_add_dir(b, ADF_ROOT, "s");
        adf_add_file(b, s, "Startup-Sequence",
                     std::vector<uint8_t>(r.script.begin(), r.script.end()));
        adf_finish(b);
        boot(b.image);
        const HleState& h = m.hle;
        EXPECT_EQ(fatal(), r.fatal);
        EXPECT_EQ(h.endcli, r.endcli);
        EXPECT_EQ(loaded(), r.loaded ? std::vector<std::string>{r.loaded}
                                     : std::vector<std::string>{});
        if (!r.args) {
            EXPECT_EQ(h.cli_args, 0u);
            continue;
        }
        EXPECT_EQ(text_at(h.cli_args), r.args);
        EXPECT_EQ(h.cli_in != 0, r.nil_in);
        EXPECT_EQ(h.cli_out != 0, r.nil_out);
        uint32_t console = h.handles[0].fh;
        uint32_t in = r.nil_in ? h.cli_in : console, out = r.nil_out ? h.cli_out : console;
        EXPECT_EQ(peek32(m, h.cli_process + PR_CIS), in);
        EXPECT_EQ(peek32(m, h.cli_process + PR_COS), out);
        EXPECT_EQ(peek32(m, h.cli_struct + CLI_CURRENT_INPUT), in);
        EXPECT_EQ(peek32(m, h.cli_struct + CLI_CURRENT_OUTPUT), out);
        std::string name = r.name[0] ? r.name : deep.substr(0, 63);
        EXPECT_EQ(bcpl_at(h.cli_struct + CLI_NAME_AREA), name);
        EXPECT_EQ(m.cpu.pc, h.cli_seglist * 4 + 4);
    }
}

// Scripts run to their end: the CLI's log lines and what the commands
// wrote, then how the run ended ("" when it goes on).
TEST_F(DosCli, ScriptsRunLineByLine)
{
    const std::string long_word(250, 'a');
    struct Row {
        std::string script;
        std::vector<std::string> lines;
        const char* fatal;
    } rows[] = {
        {"; a comment\n\n  echo \"a;b\" c ; a comment\n",
         {"dos: console: \"a;b\" c\n", "CLI: command returned 8"},
         "CLI: S:Startup-Sequence ended; the CLI has no console window"},
        {"echo x\r\n\r\necho y\r\n",
         {"dos: console: x\n", "CLI: command returned 2", "dos: console: y\n",
          "CLI: command returned 2"},
         "CLI: S:Startup-Sequence ended; the CLI has no console window"},
        {"echo " + long_word + std::string(45, 'b') + "\necho y",
         {"dos: console: " + long_word + "\n", "CLI: command returned 251", "dos: console: y\n",
          "CLI: command returned 2"},
         "CLI: S:Startup-Sequence ended; the CLI has no console window"},
        {"", {}, "CLI: S:Startup-Sequence ended; the CLI has no console window"},
        {"\n;\n \t\r\n", {}, "CLI: S:Startup-Sequence ended; the CLI has no console window"},
        {"echo >NIL: arg\necho <NIL: seen\n",
         {"CLI: command returned 4", "dos: console: seen\n", "CLI: command returned 5"},
         "CLI: S:Startup-Sequence ended; the CLI has no console window"},
        {"greet NAME=world TIMES 2\ngreet \"big world\"\ngreet\n",
         {"dos: console: Hello, world\n", "dos: console: Hello, world\n",
          "CLI: command returned 2", "dos: console: Hello, big world\n",
          "CLI: command returned 1", "CLI: command returned 116"},
         "CLI: S:Startup-Sequence ended; the CLI has no console window"},
        {"RUN idle\nENDCLI\n",
         {"CLI: RUN idle", "CLI: ENDCLI; the Initial CLI's window closes",
          "dos: console: idling\n"},
         ""},
        {"RUN echo x\nENDCLI\necho never\n",
         {"CLI: RUN echo x", "CLI: ENDCLI; the Initial CLI's window closes", "dos: console: x\n",
          "CLI: command returned 2"},
         "CLI: the command RUN started has returned; ENDCLI had ended the Initial CLI"},
        {"RUN echo x\necho y\n",
         {"CLI: RUN echo x", "dos: console: x\n", "CLI: command returned 2", "dos: console: y\n",
          "CLI: command returned 2"},
         "CLI: S:Startup-Sequence ended; the CLI has no console window"},
        // The look-ahead leaves a line with an unmatched quote for later.
        {"RUN echo x\n\"endcli\n",
         {"CLI: RUN echo x", "dos: console: x\n", "CLI: command returned 2"},
         "CLI: unmatched quote: \"endcli"},
        {"echo x\nENDCLI\n",
         {"dos: console: x\n", "CLI: command returned 2",
          "CLI: ENDCLI; the Initial CLI's window closes"},
         "CLI: ENDCLI ended the Initial CLI; no other process runs"},
        {"echo x\nmissing\n", {"dos: console: x\n", "CLI: command returned 2"},
         "CLI: unknown command missing"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.script);
        fresh();
        boot(cli_disk(r.script));
        run(30);
        EXPECT_EQ(cli_lines(), r.lines);
        EXPECT_EQ(fatal(), r.fatal);
    }
}

TEST_F(DosCli, TheNilHandlesOfACommandAreClosedWhenItReturns)
{
    boot(cli_disk("echo <NIL: >NIL: x\nidle\n"));
    ASSERT_NE(m.hle.cli_in, 0u);
    int open_before = 0;
    for (const DosHandleSlot& slot : m.hle.handles)
        open_before += slot.used;
    EXPECT_EQ(open_before, 3) << "the console and two NIL: handles";
    run(3);
    ASSERT_EQ(fatal(), "");
    int open_after = 0;
    for (const DosHandleSlot& slot : m.hle.handles)
        open_after += slot.used;
    EXPECT_EQ(open_after, 1);
    EXPECT_EQ(m.hle.cli_in, 0u);
    EXPECT_EQ(m.hle.cli_out, 0u);
    uint32_t console = m.hle.handles[0].fh;
    EXPECT_EQ(peek32(m, m.hle.cli_process + PR_COS), console);
    EXPECT_EQ(cli_lines(), (std::vector<std::string>{"CLI: command returned 2",
                                                     "dos: console: idling\n"}));
}

TEST_F(DosCli, ADefaultStackTooSmallForTheReturnAddressIsNotGiven)
{
    // 1 longword, and a count whose byte size wraps to 4 in 32 bits.
    for (uint32_t longwords : {1u, 0x40000001u}) {
        SCOPED_TRACE(longwords);
        fresh();
        boot(cli_disk("echo a\necho b\n"));
        ASSERT_EQ(fatal(), "");
        poke32(m, m.hle.cli_struct + CLI_DEFAULT_STACK, longwords);
        run();
        EXPECT_EQ(cli_lines(),
                  (std::vector<std::string>{"dos: console: a\n", "CLI: command returned 2"}));
        EXPECT_EQ(fatal(), "CLI: no memory to run echo");
    }
}

TEST_F(DosCli, ABootDiskThatLeavesEndsTheScriptAtItsNextLine)
{
    boot(cli_disk("echo x\necho y\n"));
    ASSERT_EQ(fatal(), "");
    ASSERT_EQ(amiga_insert(m, 0, -1), 0);
    run();
    EXPECT_EQ(cli_lines(),
              (std::vector<std::string>{"dos: console: x\n", "CLI: command returned 2"}));
    EXPECT_EQ(fatal(), "CLI: the disk holding S:Startup-Sequence has left DF0");
}

TEST_F(DosCli, EntriesReachedOutOfTurnEndTheRun)
{
    // A return with no CLI to return to.
    start(cli_disk("idle"));
    m.cpu.pc = HLE_CLI_RETURN;
    EXPECT_EQ(hle_dispatch(m), 0);
    EXPECT_EQ(fatal(), "jump to internal HLE entry 0x420");

    // A second DOS boot.
    fresh();
    boot(cli_disk("idle"));
    ASSERT_EQ(fatal(), "");
    uint32_t libraries = peek32(m, EXEC_LIBLIST + 8);
    m.cpu.pc = HLE_DOS_BOOT;
    EXPECT_EQ(hle_dispatch(m), 0);
    EXPECT_EQ(fatal(), "jump to internal HLE entry 0x41C");
    EXPECT_EQ(peek32(m, EXEC_LIBLIST + 8), libraries);
}

} // namespace
