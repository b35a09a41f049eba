// The test game booting DOS from a test-built Disk 1 in headless runs: the
// standard bootblock, a Startup-Sequence with comments, quotes and CR LF
// line ends, commands from C: (one reading its arguments with ReadArgs)
// that print through the console into the run's log, NIL: redirection, a
// command named by its path, and RUN followed by ENDCLI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cli_disk.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// Every part found in text, each after the one before.
void expect_in_order(const std::string& text, const std::vector<std::string>& parts)
{
    size_t at = 0;
    for (const std::string& part : parts) {
        size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << part
                                            << "\n" << text;
        at = found + part.size() - 1; // the next part may start with this newline
    }
}

std::string loaded(const char* name, size_t bytes)
{
    return "\ndos: LoadSeg(\"" + std::string(name) + "\") DF0 " + std::to_string(bytes) +
           " bytes\n";
}

ProcessRun run_disk(TempDir& dir, const std::string& script, int frames)
{
    std::string disk1 = dir.at("disk1.adf");
    write_file(disk1, cli_disk(script));
    return process_run(OSK_TESTGAME_PROGRAM,
                       {"--pref", dir.at("pref"), "--headless", "--frames",
                        std::to_string(frames), disk1},
                       dir.path);
}

TEST(CliRun, TheStartupSequenceRunsItsCommandsAndTheCliEnds)
{
    const std::string script = "; Startup-Sequence of the test disk\r\n"
                               "\r\n"
                               "echo \"quoted; not a comment\" plain ; a comment\r\n"
                               "greet NAME=world TIMES 2\r\n"
                               "echo >NIL: hidden\r\n"
                               "SYS:c/echo typed\r\n"
                               "RUN idle\r\n"
                               "ENDCLI\r\n";
    TempDir dir;
    ProcessRun r = run_disk(dir, script, 150);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    size_t echo = cli_program_echo().size();
    expect_in_order(r.out, {
                               "\ndos: booted from DF0 (CliBoot); running S:Startup-Sequence\n",
                               loaded("C:echo", echo),
                               "\ndos: console: \"quoted; not a comment\" plain\\x0a\n",
                               "\nCLI: command returned 30\n",
                               loaded("C:greet", cli_program_greet().size()),
                               "\ndos: console: Hello, world\\x0a\n",
                               "\ndos: console: Hello, world\\x0a\n",
                               "\nCLI: command returned 2\n",
                               loaded("C:echo", echo),
                               "\nCLI: command returned 7\n",
                               loaded("SYS:c/echo", echo),
                               "\ndos: console: typed\\x0a\n",
                               "\nCLI: command returned 6\n",
                               "\nCLI: RUN idle\n",
                               "\nCLI: ENDCLI; the Initial CLI's window closes\n",
                               loaded("C:idle", cli_program_idle().size()),
                               "\ndos: console: idling\\x0a\n",
                           });
    EXPECT_EQ(r.out.find("hidden"), std::string::npos) << "NIL: swallows the output";
    EXPECT_EQ(r.err.find("fatal"), std::string::npos) << r.err;
}

TEST(CliRun, TheEndOfTheScriptEndsTheRun)
{
    TempDir dir;
    ProcessRun r = run_disk(dir, "echo last\n", 150);
    EXPECT_EQ(r.status, 1);
    expect_in_order(r.out, {"\ndos: console: last\\x0a\n", "\nCLI: command returned 5\n"});
    EXPECT_NE(r.err.find("fatal: CLI: S:Startup-Sequence ended; the CLI has no console window\n"),
              std::string::npos)
        << r.err;
}

} // namespace
