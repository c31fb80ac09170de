/*
 * Checks that chooseDisplayPlatform selects Qt's offscreen platform only when there is no X
 * display, no Wayland display and no QT_QPA_PLATFORM choice. It also checks that isHeadless then
 * reflects the resulting setting. Each case sets or unsets the three variables, calls
 * chooseDisplayPlatform, reads QT_QPA_PLATFORM back and only then asks isHeadless.
 */
#include "platform/DisplayPlatform.h"

#include "support/EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// One environment to try, with the expected return of the choice, the QT_QPA_PLATFORM value it
// should leave behind, and the isHeadless answer that follows.
struct DisplayCase
{
    const char *legend;
    const char *display; // nullptr: unset
    const char *wayland;
    const char *platform;
    bool chooses;              // chooseDisplayPlatform() picks offscreen
    const char *platformAfter; // nullptr: still unset
    bool headless;
};

class DisplayPlatform : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(DisplayPlatform, ChoosesOffscreenOnlyWithoutAnyDisplayOrChoice)
{
    const DisplayCase &c = GetParam();
    CEnvironmentGuard env;
    c.display ? env.set("DISPLAY", c.display) : env.unset("DISPLAY");
    c.wayland ? env.set("WAYLAND_DISPLAY", c.wayland) : env.unset("WAYLAND_DISPLAY");
    c.platform ? env.set("QT_QPA_PLATFORM", c.platform) : env.unset("QT_QPA_PLATFORM");

    EXPECT_EQ(platform::chooseDisplayPlatform(), c.chooses);
    // When no platform is chosen the variable must stay unset, not become empty.
    if (c.platformAfter)
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.platformAfter);
    else
        EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
    EXPECT_EQ(platform::isHeadless(), c.headless);
}

// An empty DISPLAY counts as no display, and an explicit platform is never overridden; "offscreen"
// with options and "minimal" count as headless even when a display is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayPlatform,
    ::testing::Values(
        DisplayCase{"nothing", nullptr, nullptr, nullptr, true, "offscreen", true},
        DisplayCase{"empty display", "", nullptr, nullptr, true, "offscreen", true},
        DisplayCase{"x display", ":0", nullptr, nullptr, false, nullptr, false},
        DisplayCase{"wayland", nullptr, "wayland-0", nullptr, false, nullptr, false},
        DisplayCase{"explicit xcb", nullptr, nullptr, "xcb", false, "xcb", false},
        DisplayCase{"explicit offscreen with display", ":0", nullptr, "offscreen", false, "offscreen", true},
        DisplayCase{"offscreen with options", nullptr, nullptr, "offscreen:fontengine=freetype", false,
                    "offscreen:fontengine=freetype", true},
        DisplayCase{"minimal", ":0", nullptr, "minimal", false, "minimal", true}),
    [](const auto &info) {
        std::string name = info.param.legend;
        for (char &ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

} // namespace
