// The lookup of the Debian mirror that scripts/setup-sdl3 fetches SDL3's
// source package from: which entry of a machine's apt configuration it
// takes, and what it says when there is none.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

const char* const bookworm = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                             "VERSION_CODENAME=bookworm\nID=debian\n";

struct File {
    const char* path; // under the machine's root
    const char* text;
};

struct MirrorCase {
    const char* name;
    std::vector<File> files;
    const char* mirror;        // what the lookup prints; null when it refuses
    const char* says = nullptr; // part of the refusal
    const char* given = "";    // OSKAVELLE_DEBIAN_MIRROR
};

void PrintTo(const MirrorCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const no_entry = "found no Debian archive entry for bookworm";

const MirrorCase mirror_cases[] = {
    {"Deb822SkipsOtherSuitesDisabledEntriesAndForeignKeyrings",
     {{"etc/os-release", bookworm},
      // Sorted before Debian's file, and for the same release.
      {"etc/apt/sources.list.d/aaa-php.sources",
       "Types: deb\nURIs: file:/srv/php\nSuites: bookworm\nComponents: main\n"
       "Signed-By: /etc/apt/keyrings/php.gpg\n"},
      {"etc/apt/sources.list.d/00-old.sources.disabled",
       "Types: deb\nURIs: file:/srv/disabled-by-name\nSuites: bookworm\nComponents: main\n"},
      {"etc/apt/sources.list.d/debian.sources",
       "Types: deb\nURIs: file:/srv/debian-security\nSuites: bookworm-security\n"
       "Components: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
       "\n"
       "Types: deb\nURIs: file:/srv/old\nSuites: bookworm\nComponents: main\nEnabled: no\n"
       "\n\n"
       "Types: deb-src\nURIs: file:/srv/other-release\nSuites: trixie\nComponents: main\n"
       "\n"
       "types: deb deb-src\n"
       "# the company mirror first\n"
       "uris: mirror+file:/etc/apt/debian-mirrors.txt\n file:/srv/debian\n"
       "suites: bookworm bookworm-updates\ncomponents: contrib main\n"
       "signed-by: /usr/share/keyrings/debian-archive-keyring.gpg\n"}},
     "mirror+file:/etc/apt/debian-mirrors.txt"},
    {"Deb822InlineKeyIsNotDebians",
     {{"etc/os-release", bookworm},
      {"etc/apt/sources.list.d/vendor.sources",
       "Types: deb\nURIs: file:/srv/vendor\nSuites: bookworm\nComponents: main\n"
       "Signed-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n mQINBGP/debian-archive-x\n"
       " -----END PGP PUBLIC KEY BLOCK-----\n"},
      {"etc/apt/sources.list.d/zz-debian.sources",
       "Types: deb\r\nURIs: file:/srv/debian\r\nSuites: bookworm\r\nComponents: main\r\n"}},
     "file:/srv/debian"},
    {"OneLineListSkipsCdromSecurityAndForeignKeyrings",
     {{"etc/os-release", bookworm},
      {"etc/apt/sources.list",
       "deb cdrom:[Debian GNU/Linux 12.0.0 _Bookworm_ - Official amd64 DVD Binary-1]/ bookworm "
       "contrib main\n"
       "deb file:/srv/debian-security bookworm-security main\n"
       "deb [signed-by=/etc/apt/keyrings/vendor.gpg] file:/srv/vendor bookworm main\n"
       "\n"
       "  deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] "
       "file:/srv/debian bookworm contrib main # the local mirror\n"
       "deb file:/srv/later bookworm main\n"}},
     "file:/srv/debian"},
    {"CommentedOutLineIsSkipped",
     {{"etc/os-release", bookworm},
      {"etc/apt/sources.list", "# deb file:/srv/retired bookworm main\n"
                               "#deb file:/srv/retired-too bookworm main\n"},
      {"etc/apt/sources.list.d/debian.list", "deb-src file:/srv/debian bookworm main\n"}},
     "file:/srv/debian"},
    {"OnlyCommentedOutAndForeignEntriesGiveNone",
     {{"etc/os-release", bookworm},
      {"etc/apt/sources.list", "# deb file:/srv/retired bookworm main\n"},
      {"etc/apt/sources.list.d/debian.sources",
       "# Types: deb\n# URIs: file:/srv/retired\n# Suites: bookworm\n# Components: main\n"},
      {"etc/apt/sources.list.d/extras.list", "deb file:/srv/debian bookworm contrib non-free\n"
                                             "deb file:/srv/debian bookworm-updates main\n"}},
     nullptr,
     no_entry},
    {"NoConfigurationGivesNone", {{"etc/os-release", bookworm}}, nullptr, no_entry},
    {"AnotherSystemIsNotDebian",
     {{"etc/os-release", "ID=ubuntu\nVERSION_CODENAME=noble\n"},
      {"etc/apt/sources.list", "deb file:/srv/ubuntu noble main\n"}},
     nullptr,
     "found ID=ubuntu, VERSION_CODENAME=noble"},
    {"NoOsReleaseSaysWhatItLookedFor",
     {{"etc/apt/sources.list", "deb file:/srv/debian bookworm main\n"}},
     nullptr,
     "found ID=none, VERSION_CODENAME=none"},
    {"GivenMirrorIsTakenAsIs", {}, "file:/srv/given/debian", nullptr, "file:/srv/given/debian"},
    {"GivenMirrorWithASpaceIsRefused", {}, nullptr, "takes one URI", "file:/srv/a file:/srv/b"},
};

class DebianMirror : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(DebianMirror, PrintsTheMirrorOrSaysWhatItLookedFor)
{
    const MirrorCase& c = GetParam();
    TempDir root;
    for (const File& f : c.files) {
        std::filesystem::path path = root.at(f.path);
        std::filesystem::create_directories(path.parent_path());
        std::string text = f.text;
        write_file(path, {(const uint8_t*)text.data(), text.size()});
    }
    ProcessRun run = process_run(OSK_DEBIAN_MIRROR, {root.path}, "",
                                 {{"OSKAVELLE_DEBIAN_MIRROR", c.given}});
    if (c.mirror) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(c.mirror) + "\n");
        EXPECT_EQ(run.err, "");
        return;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Every refusal tells how to go on.
    EXPECT_NE(run.err.find("OSKAVELLE_DEBIAN_MIRROR"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Machines, DebianMirror, ::testing::ValuesIn(mirror_cases),
                         [](const ::testing::TestParamInfo<MirrorCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
