// The game definition of Vorthane: its record, its disk identifiers, its
// known-dump table and its menu files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine/amiga.h"
#include "game/vorthane.h"
#include "game_dumps.h"
#include "sdl/asset.h"
#include "sdl/disks.h"
#include "sdl/dumps.h"
#include "tests/support/crc_forge.h"
#include "tests/support/disk_files.h"
#include "tests/support/files.h"
#include "tests/support/game_def_check.h"

TEST(GameDef, HoldsTheInvariantsTheHostAndMachineTest)
{
    expect_game_def_valid(game_def);
}

TEST(GameDef, DescribesTheGame)
{
    EXPECT_STREQ(game_def.id, "vorthane");
    EXPECT_STREQ(game_def.title, "Vorthane: Beyond the Rim");
    EXPECT_EQ(game_def.drive_count, 2u);
    const int32_t drives[4] = {0, 2, -1, -1};
    for (int d = 0; d < 4; d++)
        EXPECT_EQ(game_def.drives[d], drives[d]) << "DF" << d;
    EXPECT_EQ(game_def.drives_optional, nullptr);
    EXPECT_EQ(game_def.pointer_sprites, 1u);
    EXPECT_EQ(game_def.view.x, 129);
    EXPECT_EQ(game_def.view.y, 56);
    EXPECT_EQ(game_def.view.w, 320);
    EXPECT_EQ(game_def.view.h, 200);
    EXPECT_EQ(game_def.joysticks, 0u);
    EXPECT_EQ(game_def.menu_key, 0u);
    EXPECT_EQ(game_def.command_count, 0u);
    EXPECT_EQ(game_def.keymap_count, 0u);

    struct Role {
        const char* id;
        const char* label;
        uint32_t writable;
        int (*identify)(const uint8_t*, uint32_t);
    };
    const Role roles[] = {
        {"disk1", "Disk 1", 0, vorthane_identify_disk1},
        {"disk2", "Disk 2", 0, vorthane_identify_disk2},
        {"save", "Save disk", 1, nullptr},
    };
    ASSERT_EQ(game_def.disk_count, 3u);
    for (uint32_t r = 0; r < 3; r++) {
        EXPECT_STREQ(game_def.disk_table[r].id, roles[r].id);
        EXPECT_STREQ(game_def.disk_table[r].label, roles[r].label);
        EXPECT_EQ(game_def.disk_table[r].writable, roles[r].writable);
        EXPECT_EQ(game_def.disk_table[r].identify, roles[r].identify);
    }
}

// The boot layout asks for Disk 1 alone: Disk 2 is never booted, and the
// save disk is the file "save.adf" of the preference folder, blank while
// there is none.
TEST(GameDef, ARunAsksForDisk1Alone)
{
    char text[64];
    sdl_disks_missing(text, sizeof text);
    EXPECT_STREQ(text, "Disk 1, Save disk");
    TempDir pref;
    ASSERT_EQ(sdl_disks_init((pref.path + "/").c_str()), 0);
    sdl_disks_missing(text, sizeof text);
    EXPECT_STREQ(text, "Disk 1");
    EXPECT_EQ(sdl_disks_ready(), 0);
    EXPECT_EQ(std::string(sdl_roles[2].path), pref.at("save.adf"));
    ASSERT_NE(sdl_roles[2].data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(sdl_roles[2].data, sdl_roles[2].data + ADF_SIZE),
              std::vector<uint8_t>(ADF_SIZE, 0));
}

TEST(GameDef, HacksAreOnOffSettingsOnByDefault)
{
    const char* ids[] = {"keep_pointer", "space_advance", "system_cursor"};
    ASSERT_EQ(game_def.hack_count, 3u);
    for (uint32_t h = 0; h < 3; h++) {
        const GameSetting& s = game_def.hacks[h]->setting;
        EXPECT_STREQ(s.id, ids[h]);
        EXPECT_TRUE(s.label && *s.label && s.hint && *s.hint) << s.id;
        EXPECT_EQ(s.has_choices, 0u) << s.id;
        EXPECT_EQ(s.choices, nullptr) << s.id;
        EXPECT_EQ(s.default_value, 1u) << s.id;
        EXPECT_EQ(game_def.hacks[h]->per_frame, nullptr) << s.id;
    }
    EXPECT_EQ(game_def.system_cursor_hack, game_def.hacks[2]);
    EXPECT_EQ(game_def.system_cursor_hack->hook_count, 0u);
}

// One identifier and the stretch of the image it checks.
struct IdentifierCase {
    const char* name;
    int (*identify)(const uint8_t*, uint32_t);
    uint32_t offset;          // first byte checked
    uint32_t length;          // bytes checked
    const uint32_t* expected; // the values it accepts
    uint32_t expected_count;  // entries in expected
    uint32_t most;            // the most values it may have
};

static std::vector<IdentifierCase> identifier_cases()
{
    return {
        {"disk1", vorthane_identify_disk1, 11264, 5632, expected_disk1_track,
         expected_disk1_track_count, 4},
        {"disk2", vorthane_identify_disk2, 0, 1024, expected_disk2_boot, expected_disk2_boot_count,
         1},
    };
}

TEST(GameIdentify, AcceptsEachExpectedValueOnlyInAFullImage)
{
    for (const IdentifierCase& c : identifier_cases()) {
        EXPECT_LE(c.expected_count, c.most) << c.name;
        for (uint32_t i = 0; i < c.expected_count; i++) {
            std::vector<uint8_t> image(ADF_SIZE, 0x5A);
            crc_forge(image.data() + c.offset, c.length, c.expected[i]);
            ASSERT_EQ(amiga_crc32(image.data() + c.offset, c.length), c.expected[i]);
            EXPECT_NE(c.identify(image.data(), ADF_SIZE), 0) << c.name << " value " << i;
            for (uint32_t length : {0u, 1024u, ADF_SIZE - 1, ADF_SIZE + 1, 2 * ADF_SIZE})
                EXPECT_EQ(c.identify(image.data(), length), 0) << c.name << " length " << length;
            // The same bytes one sector later are not the checked stretch.
            std::vector<uint8_t> moved(ADF_SIZE, 0x5A);
            std::memcpy(moved.data() + c.offset + 512, image.data() + c.offset, c.length);
            EXPECT_EQ(c.identify(moved.data(), ADF_SIZE), 0) << c.name << " moved " << i;
        }
    }
}

// With no expected values (as long as game/dumps.txt has none), this
// refuses every image.
TEST(GameIdentify, RefusesImagesThatMatchNoExpectedValue)
{
    std::vector<std::vector<uint8_t>> images;
    images.emplace_back(ADF_SIZE, 0);
    images.emplace_back(ADF_SIZE, 0xFF);
    std::vector<uint8_t> noise(ADF_SIZE);
    uint32_t x = 12345;
    for (uint8_t& b : noise)
        b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
    images.push_back(noise);
    for (const IdentifierCase& c : identifier_cases()) {
        for (size_t n = 0; n < images.size(); n++) {
            uint32_t crc = amiga_crc32(images[n].data() + c.offset, c.length);
            bool listed = false;
            for (uint32_t i = 0; i < c.expected_count; i++)
                listed |= c.expected[i] == crc;
            if (!listed) {
                EXPECT_EQ(c.identify(images[n].data(), ADF_SIZE), 0) << c.name << " image " << n;
            }
        }
        EXPECT_EQ(c.identify(nullptr, ADF_SIZE), 0) << c.name;
    }
}

// The identifiers' test against values given here, on a built image whose
// blocks all differ: only the checked stretch of a full image decides, and
// every one of the values given counts, no more.
TEST(GameIdentify, MatchesTheCheckedStretchAgainstTheValuesGiven)
{
    struct Identifier {
        const char* name;
        int (*match)(const uint8_t*, uint32_t, const uint32_t*, uint32_t);
        uint32_t offset; // first byte checked
        uint32_t length; // bytes checked
    };
    const Identifier identifiers[] = {
        {"disk1", vorthane_match_disk1, 2 * 11 * 512, 11 * 512}, // cylinder 1, head 0
        {"disk2", vorthane_match_disk2, 0, 2 * 512},             // the bootblock
    };
    const uint32_t crc = 0x5EC7104Bu, other = 0x0BADF00Du;
    const uint32_t listed[] = {other, crc};
    struct Case {
        const char* what;
        const uint32_t* crcs;
        uint32_t count;
        uint32_t image_length;
        int match;
    };
    const Case cases[] = {
        {"first value", &listed[1], 1, ADF_SIZE, 1},
        {"second value", listed, 2, ADF_SIZE, 1},
        {"beyond the count", listed, 1, ADF_SIZE, 0},
        {"no values", &listed[1], 0, ADF_SIZE, 0},
        {"one byte short", &listed[1], 1, ADF_SIZE - 1, 0},
        {"the bootblock alone", &listed[1], 1, 1024, 0},
        {"one byte long", &listed[1], 1, ADF_SIZE + 1, 0},
    };
    for (const Identifier& id : identifiers) {
        Bytes image = adf_image(nullptr, 7);
        crc_forge(image.data() + id.offset, id.length, crc);
        image.resize(ADF_SIZE + 1);
        for (const Case& c : cases) {
            EXPECT_EQ(id.match(image.data(), c.image_length, c.crcs, c.count), c.match)
                << id.name << ": " << c.what;
        }
        // The same bytes a sector away are not the checked stretch.
        for (int32_t shift : {-512, 512}) {
            if (id.offset == 0 && shift < 0)
                continue;
            Bytes moved = adf_image(nullptr, 7);
            std::memcpy(moved.data() + id.offset + shift, image.data() + id.offset, id.length);
            EXPECT_EQ(id.match(moved.data(), ADF_SIZE, &listed[1], 1), 0)
                << id.name << " moved by " << shift;
        }
        EXPECT_EQ(id.match(nullptr, ADF_SIZE, &listed[1], 1), 0) << id.name;
    }
}

TEST(GameDumps, RowsNameRolesOfTheGameAndNoCrcTwice)
{
    for (uint32_t i = 0; i < sdl_dump_count; i++) {
        const KnownDump& d = sdl_dumps[i];
        ASSERT_NE(d.role, nullptr) << "row " << i;
        ASSERT_NE(d.name, nullptr) << "row " << i;
        EXPECT_LE(d.status, uint32_t(DUMP_REJECTED)) << "row " << i;
        const GameDisk* role = nullptr;
        for (uint32_t r = 0; r < game_def.disk_count; r++)
            if (std::strcmp(game_def.disk_table[r].id, d.role) == 0)
                role = &game_def.disk_table[r];
        ASSERT_NE(role, nullptr) << "row " << i << " names " << d.role;
        // A writable role is never the result of identification: its rows
        // can only refuse an image.
        if (role->writable) {
            EXPECT_EQ(d.status, uint32_t(DUMP_REJECTED)) << "row " << i;
        }
        for (uint32_t j = 0; j < i; j++)
            EXPECT_NE(sdl_dumps[j].crc, d.crc) << "rows " << j << " and " << i;
    }
}

static std::string read_source_file(const std::string& path)
{
    std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(GameMenu, HoldsTheThreeFilesWithCrLfLineEnds)
{
    const char* names[] = {"about.rml", "game.rcss", "welcome.rml"};
    for (int i = 0; i < 3; i++) {
        const SdlAsset& a = sdl_menu_game[i];
        ASSERT_NE(a.name, nullptr) << "row " << i;
        EXPECT_STREQ(a.name, names[i]);
        std::string file = read_source_file(std::string(OSK_GAME_MENU_DIR) + "/" + names[i]);
        ASSERT_FALSE(file.empty()) << names[i];
        ASSERT_EQ(a.size, file.size()) << names[i];
        std::string bytes((const char*)a.data, a.size);
        EXPECT_EQ(bytes, file) << names[i];
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << names[i] << " ends without CR LF";
        for (size_t p = 0; p < bytes.size(); p++) {
            if (bytes[p] == '\n') {
                EXPECT_TRUE(p > 0 && bytes[p - 1] == '\r') << names[i] << " bare LF at " << p;
            }
            if (bytes[p] == '\r') {
                EXPECT_TRUE(p + 1 < bytes.size() && bytes[p + 1] == '\n')
                    << names[i] << " bare CR at " << p;
            }
        }
    }
    EXPECT_EQ(sdl_menu_game[3].name, nullptr);
    EXPECT_EQ(sdl_menu_game[3].data, nullptr);
    EXPECT_EQ(sdl_menu_game[3].size, 0u);
}

TEST(GameMenu, TextsUseTheMenuBindings)
{
    auto text = [](int row) {
        return std::string((const char*)sdl_menu_game[row].data, sdl_menu_game[row].size);
    };
    EXPECT_NE(text(1).find("#panel"), std::string::npos);
    EXPECT_NE(text(1).find("#101c3cf0"), std::string::npos);
    EXPECT_NE(text(2).find("{{title}}"), std::string::npos);
    EXPECT_NE(text(2).find("{{menu_key}}"), std::string::npos);
    EXPECT_NE(text(0).find("<h2>Controls</h2>"), std::string::npos);
    EXPECT_NE(text(0).find("<h2>Hacks</h2>"), std::string::npos);
}
