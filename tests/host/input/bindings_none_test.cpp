// A game without a joystick port and without commands has no binding, and
// every stored binding is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdl/bindings.h"
#include "sdl/settings.h"
#include "tests/support/files.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(BindingsNone, EveryStoredBindingIsRefusedAndNoneExists)
{
    const char* texts[] = {"", "bind=82:joy_up\n", "bind_pad=a:joy_fire\n", "bind=\nbind_pad=\n"};
    const char* messages[] = {"", "settings.ini: ignoring bind=82:joy_up\n",
                              "settings.ini: ignoring bind_pad=a:joy_fire\n", ""};
    for (int i = 0; i < 4; i++) {
        TempDir dir;
        std::string path = dir.at("settings.ini");
        std::string text = texts[i];
        write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
        CaptureStderr();
        ASSERT_EQ(sdl_settings_load(path.c_str()), 0);
        sdl_bindings_apply();
        EXPECT_EQ(GetCapturedStderr(), messages[i]) << texts[i];
        EXPECT_EQ(sdl_bindings_count(), 0) << texts[i];
        EXPECT_EQ(sdl_bindings_add(82, 0), -1);
        EXPECT_EQ(sdl_bindings_add(82, 6), -1);
    }
    EXPECT_EQ(sdl_commands_first(), 6);
    EXPECT_EQ(sdl_commands_end(), 6);
    EXPECT_EQ(sdl_menu_key(), 58); // F1
    EXPECT_EQ(sdl_bindings_key(82, 1), 0);
    EXPECT_EQ(sdl_bindings_joystick(), 0u);
}
