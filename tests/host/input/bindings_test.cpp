// Bindings of a game with two joystick ports and three commands: the
// defaults, settings.ini's bind and bind_pad, the menu's edits, the names
// and the keys while playing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdl/bindings.h"
#include "sdl/settings.h"
#include "tests/support/files.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

const std::string DEFAULT_BIND = "82:joy_up 81:joy_down 80:joy_left 79:joy_right 228:joy_fire "
                                 "224:joy_fire 44:joy_fire2 16:map 19:pause 72:pause";
const std::string DEFAULT_PAD = "a:joy_fire b:joy_fire2 x:joy_fire y:joy_fire";
constexpr int LONG_COMMAND = 8; // the command with the long id

// A settings.ini of the given text in a folder of its own, loaded, and the
// bindings applied from it; the messages on standard error are kept.
struct BindFile {
    TempDir dir;
    std::string path = dir.at("settings.ini");
    std::string messages;

    explicit BindFile(const std::string& text)
    {
        write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
        CaptureStderr();
        EXPECT_EQ(sdl_settings_load(path.c_str()), 0);
        sdl_bindings_apply();
        messages = GetCapturedStderr();
    }
    std::string stored()
    {
        std::vector<uint8_t> bytes = read_file(path);
        return std::string(bytes.begin(), bytes.end());
    }
};

std::vector<Binding> table()
{
    std::vector<Binding> out;
    for (int i = 0; i < sdl_bindings_count(); i++)
        out.push_back(*sdl_bindings_get(i));
    return out;
}

std::string value(const char* key)
{
    const char* text = sdl_settings_get(key);
    return text ? text : "(absent)";
}

} // namespace

bool operator==(const Binding& a, const Binding& b)
{
    return a.input == b.input && a.command == b.command;
}

TEST(Bindings, DefaultsAreStoredAtTheFirstEdit)
{
    BindFile file("");
    ASSERT_EQ(sdl_bindings_count(), 14);
    EXPECT_EQ(*sdl_bindings_get(0), (Binding{82, 0}));
    EXPECT_EQ(*sdl_bindings_get(9), (Binding{72, 7}));
    EXPECT_EQ(*sdl_bindings_get(10), (Binding{BIND_PAD + 0, 4}));
    EXPECT_EQ(sdl_bindings_get(14), nullptr);
    EXPECT_EQ(sdl_bindings_get(-1), nullptr);
    sdl_bindings_reset();
    EXPECT_EQ(file.stored(), "bind=" + DEFAULT_BIND + "\nbind_pad=" + DEFAULT_PAD + "\n");
}

TEST(Bindings, StoredValuesAreReadBack)
{
    BindFile file("bind=  82:joy_fire   16:pause \nbind_pad=start:joy_up\n");
    EXPECT_EQ(file.messages, "");
    EXPECT_EQ(table(), (std::vector<Binding>{{82, 4}, {16, 7}, {BIND_PAD + 6, 0}}));
}

TEST(Bindings, EmptyValueLeavesThatKindWithoutBindings)
{
    BindFile file("bind=\n");
    EXPECT_EQ(file.messages, "");
    ASSERT_EQ(sdl_bindings_count(), 4); // the controller defaults only
    ASSERT_EQ(sdl_bindings_add(BIND_PAD + 9, 5), 0);
    EXPECT_EQ(value("bind"), "");
    EXPECT_EQ(value("bind_pad"), DEFAULT_PAD + " leftshoulder:joy_fire2");
}

TEST(Bindings, ValueWithAnItemThatCannotBeUsedFallsBackToItsDefaults)
{
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"bind", "82:joy_up 82:joy_down"}, // the same input twice
        {"bind", "0:joy_up"},              // scancodes are 1-511
        {"bind", "512:joy_fire"},
        {"bind", "600:joy_up"},
        {"bind", "99999999999999999999:joy_up"},
        {"bind", "82"},                    // no command
        {"bind", "82 :joy_up"},
        {"bind", "82:"},
        {"bind", "82:nothing"},
        {"bind", "82:joy_up2"},            // ids compare by length too
        {"bind", "x82:joy_up"},
        {"bind", "82x:joy_up"},
        {"bind", "-5:joy_up"},
        {"bind", "00000000000000000000000000000082:joy_up"}, // a name of 32 characters
        {"bind_pad", "dpup:joy_up"},       // the D-pad always drives the directions
        {"bind_pad", "guide:joy_fire"},
        {"bind_pad", "a:map"},             // controller buttons drive only the joystick
        {"bind_pad", "zz:joy_fire"},
        {"bind_pad", "82:joy_fire"},
    };
    for (const Case& c : cases) {
        BindFile file(std::string(c.key) + "=" + c.value + "\n");
        EXPECT_EQ(file.messages, "settings.ini: ignoring " + std::string(c.key) + "=" + c.value + "\n")
            << c.value;
        sdl_bindings_remove(999); // not bound: stores nothing
        EXPECT_EQ(sdl_bindings_count(), 14) << c.value;
        EXPECT_EQ(value(c.key), c.value) << "the text stays until an edit";
        sdl_bindings_add(82, 0);
        EXPECT_EQ(value("bind"), DEFAULT_BIND) << c.value;
        EXPECT_EQ(value("bind_pad"), DEFAULT_PAD) << c.value;
    }
    // Bytes a terminal would act on are shown, not sent.
    BindFile file("bind=82:\x1b]0;title\x07\n");
    EXPECT_EQ(file.messages, "settings.ini: ignoring bind=82:\\x1b]0;title\\x07\n");
}

TEST(Bindings, ThirtyTwoItemsAtMost)
{
    std::string items;
    for (int i = 0; i < 33; i++)
        items += std::to_string(100 + i) + ":joy_up ";
    BindFile file("bind=" + items + "\nbind_pad=\n");
    EXPECT_NE(file.messages.find("settings.ini: ignoring bind="), std::string::npos);
    EXPECT_EQ(sdl_bindings_count(), 10); // the keyboard defaults
}

TEST(Bindings, EditsMoveAddAndRemove)
{
    BindFile file("bind=82:joy_up 81:joy_down\nbind_pad=\n");
    EXPECT_EQ(sdl_bindings_add(82, 5), 0); // moved in place
    EXPECT_EQ(sdl_bindings_add(30, 6), 0); // appended
    EXPECT_EQ(table(), (std::vector<Binding>{{82, 5}, {81, 1}, {30, 6}}));
    EXPECT_EQ(file.stored(), "bind=82:joy_fire2 81:joy_down 30:map\nbind_pad=\n");
    sdl_bindings_remove(82);
    EXPECT_EQ(table(), (std::vector<Binding>{{81, 1}, {30, 6}}));
    EXPECT_EQ(value("bind"), "81:joy_down 30:map");

    struct Refused {
        int input, command;
    };
    const Refused refused[] = {
        {0, 0}, {512 + 5, 4}, {512 + 11, 0}, {512 + 26, 4}, {512 + 1, 6}, {30, 9}, {30, -1},
        {-4, 0},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(sdl_bindings_add(r.input, r.command), -1) << r.input << " " << r.command;
    EXPECT_EQ(table(), (std::vector<Binding>{{81, 1}, {30, 6}}));
}

TEST(Bindings, EditThatWouldOutgrowTheStoredTextIsRefused)
{
    BindFile file("bind=\nbind_pad=\n");
    int made = 0;
    for (int key = 100; key < 132 && sdl_bindings_add(key, LONG_COMMAND) == 0; key++)
        made++;
    EXPECT_GT(made, 10);
    EXPECT_LT(made, 32);
    std::string stored = value("bind");
    EXPECT_LT(stored.size(), (size_t)BIND_TEXT);
    EXPECT_EQ(sdl_bindings_count(), made);
    // What was stored reads back whole.
    BindFile again(file.stored());
    EXPECT_EQ(again.messages, "");
    EXPECT_EQ(sdl_bindings_count(), made);
}

TEST(Bindings, KeysWhilePlaying)
{
    BindFile file("");
    EXPECT_EQ(sdl_bindings_key(82, 1), 1);
    EXPECT_EQ(sdl_bindings_key(228, 1), 1);
    EXPECT_EQ(sdl_bindings_joystick(), 1u | 16u);
    EXPECT_EQ(sdl_bindings_key(82, 0), 1);
    EXPECT_EQ(sdl_bindings_joystick(), 16u);
    sdl_bindings_release();
    EXPECT_EQ(sdl_bindings_joystick(), 0u);
    // Game commands and unbound keys are not the joystick's.
    EXPECT_EQ(sdl_bindings_key(16, 1), 0);
    EXPECT_EQ(sdl_bindings_key(5, 1), 0);
    EXPECT_EQ(sdl_bindings_amiga_key(16), 0x37);
    EXPECT_EQ(sdl_bindings_amiga_key(82), -1);
    EXPECT_EQ(sdl_bindings_amiga_key(5), -1);
    // Numbers no key has are no index.
    for (int scancode : {0, -1, 512, 600, 1 << 30})
        EXPECT_EQ(sdl_bindings_key(scancode, 1), 0) << scancode;
    EXPECT_EQ(sdl_bindings_joystick(), 0u);
}

TEST(Bindings, NamesAndCommands)
{
    struct Case {
        int input;
        size_t size;
        const char* name;
    };
    const Case cases[] = {
        {BIND_PAD + 0, 64, "Pad A"}, {BIND_PAD + 3, 64, "Pad Y"},
        {BIND_PAD + 9, 64, "Pad leftshoulder"}, {BIND_PAD + 0, 5, "Pad "},
        {4, 64, "A"}, {82, 64, "Up"}, {3, 64, "Key 3"}, {BIND_PAD + 40, 64, "Pad ?"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        sdl_bindings_name(c.input, buffer, c.size);
        EXPECT_STREQ(buffer, c.name) << c.input;
    }
    EXPECT_EQ(sdl_commands_first(), 0);
    EXPECT_EQ(sdl_commands_end(), 9);
    EXPECT_STREQ(sdl_command_label(5), "Joystick button 2");
    EXPECT_STREQ(sdl_command_label(6), "Show the map");
    EXPECT_STREQ(sdl_command_label(9), "");
    EXPECT_EQ(sdl_command_pad(5), 1);
    EXPECT_EQ(sdl_command_pad(6), 0);
    EXPECT_EQ(sdl_menu_key(), 53);
    for (int button = -1; button <= 26; button++) {
        bool bindable = button >= 0 && button < 26 && button != 5 && (button < 11 || button > 14);
        EXPECT_EQ(sdl_bindings_pad_button(button), bindable ? 1 : 0) << button;
    }
}
