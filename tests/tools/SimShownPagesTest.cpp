// What the browsers show of the page replies: the main window and the page
// asked for, each applied by element id, as the executive's replies follow
// one another in a session.
#include "corvane-sim/SimShownPages.h"

#include "protocol/PageElements.h"
#include "protocol/PageRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A button with show fixed to "1" and empty status fields.
std::string button(const char *id, const char *label, const char *enabled = "1")
{
    return protocol::encodeButton(id, label, enabled, "1", "", "", true);
}

std::string caption(const char *id, const char *label)
{
    // A caption that is always enabled and shown.
    return protocol::encodeCaption(id, label, "1", "1", false);
}

// A page reply with socket -1 for the given page and sounder.
std::string reply(const char *page, int type, int serial, const std::string &elements)
{
    return protocol::buildPageReply(-1, page, type, serial, elements);
}

std::string attributeOf(const std::string &html, const std::string &name)
{
    // The value of the first name="..." attribute in the HTML.
    const std::size_t start = html.find(name + "=\"") + name.size() + 2;
    return html.substr(start, html.find('"', start) - start);
}

// A panel's HTML as "PAGE TYPE_SERIAL: id:label ...".
std::string controls(const std::string &html)
{
    // An empty panel reads as "(none)", meaning nothing is shown.
    if (html.empty())
        return "(none)";
    std::string out = attributeOf(html, "data-page") + " " + attributeOf(html, "data-type") + "_"
        + attributeOf(html, "data-serial") + ":";
    // Each data-id gives "id:label", where the label is the text after the tag's '>' up to the
    // next '<'. A main window with one Start button reads as "MAIN_WINDOW 2040_1187:
    // MAIN_W_BUTT_START:Start".
    for (std::size_t at = html.find("data-id=\""); at != std::string::npos; at = html.find("data-id=\"", at + 1)) {
        const std::size_t id = at + 9;
        const std::size_t label = html.find('>', id) + 1;
        out += " " + html.substr(id, html.find('"', id) - id) + ":" + html.substr(label, html.find('<', label) - label);
    }
    return out;
}

// One CShownPages takes the replies in order. Each step can first expect a page, then takes a
// datagram and checks which panels changed and what each one shows. Elements are applied by id.
// Ids of the main window go to the main window whatever page the reply names, and EXTERNAL_GUI
// replies update it too. A page asked for again is rebuilt from nothing. Another sounder's reply
// replaces the main window and closes the page.
TEST(SimShownPages, TheMainWindowAndThePageAskedForFollowTheRepliesById)
{
    sim::CShownPages shown;
    const std::string mainWindow = button("MAIN_W_BUTT_START", "Start") + button("MAIN_W_BUTT_PING", "Ping OFF")
        + caption("SURVEY_NAME_TEXT", "Bay");
    const struct
    {
        const char *step;
        const char *asked; // a page a browser asks for first, for 2040_1187
        std::string datagram;
        // Whether this datagram should change the main window.
        bool mainChanged;
        // Whether this datagram should change the page panel.
        bool pageChanged;
        // The main window expected afterwards, as controls() prints it.
        const char *mainWindow;
        // The page panel expected afterwards, or "(none)" when nothing is shown.
        const char *page;
    } steps[] = {
        {"a reply for no page and no sounder still shows the main window", nullptr,
            reply("", -1, -1, button("MAIN_W_BUTT_START", "Start")), true, false,
            "MAIN_WINDOW -1_-1: MAIN_W_BUTT_START:Start", "(none)"},
        {"the sounder's main window replaces it", nullptr, reply("MAIN_WINDOW", 2040, 1187, mainWindow), true, false,
            "MAIN_WINDOW 2040_1187: MAIN_W_BUTT_START:Start MAIN_W_BUTT_PING:Ping OFF SURVEY_NAME_TEXT:Bay", "(none)"},
        {"a late reply for no sounder is applied, not shown instead", nullptr,
            reply("", -1, -1, button("MAIN_W_BUTT_START", "Started")), true, false,
            "MAIN_WINDOW 2040_1187: MAIN_W_BUTT_START:Started MAIN_W_BUTT_PING:Ping OFF SURVEY_NAME_TEXT:Bay", "(none)"},
        {"the survey page asked for", "SURVEY",
            reply("SURVEY", 2040, 1187, caption("SURVEY_START_NEW_SURVEY", "Bay") + caption("PROJ", "UTM32")), false,
            true, "MAIN_WINDOW 2040_1187: MAIN_W_BUTT_START:Started MAIN_W_BUTT_PING:Ping OFF SURVEY_NAME_TEXT:Bay",
            "SURVEY 2040_1187: SURVEY_START_NEW_SURVEY:Start new survey PROJ:UTM32"},
        {"then the main window's elements under the survey's name go to the main window", nullptr,
            reply("SURVEY", 2040, 1187,
                button("MAIN_W_BUTT_START", "Start", "0") + button("MAIN_W_BUTT_PING", "Ping ON")
                    + caption("SURVEY_NAME_TEXT", "Bay")),
            true, false, "MAIN_WINDOW 2040_1187: MAIN_W_BUTT_START:Start MAIN_W_BUTT_PING:Ping ON SURVEY_NAME_TEXT:Bay",
            "SURVEY 2040_1187: SURVEY_START_NEW_SURVEY:Start new survey PROJ:UTM32"},
        {"a batch repeating the page changes its controls in place", nullptr,
            reply("SURVEY", 2040, 1187,
                caption("PROJ", "Mercator") + caption("NAME", "Line 7") + caption("PROJ", "Mercator")),
            false, true, "MAIN_WINDOW 2040_1187: MAIN_W_BUTT_START:Start MAIN_W_BUTT_PING:Ping ON SURVEY_NAME_TEXT:Bay",
            "SURVEY 2040_1187: SURVEY_START_NEW_SURVEY:Start new survey PROJ:Mercator NAME:Line 7"},
        {"the operator GUI's commands update the main window", nullptr,
            reply("EXTERNAL_GUI", 2040, 1187, button("MAIN_W_BUTT_PING", "Ping OFF")), true, false,
            "MAIN_WINDOW 2040_1187: MAIN_W_BUTT_START:Start MAIN_W_BUTT_PING:Ping OFF SURVEY_NAME_TEXT:Bay",
            "SURVEY 2040_1187: SURVEY_START_NEW_SURVEY:Start new survey PROJ:Mercator NAME:Line 7"},
        {"a page asked for again is built anew", "SURVEY", reply("SURVEY", 2040, 1187, caption("PROJ", "UTM32")),
            false, true, "MAIN_WINDOW 2040_1187: MAIN_W_BUTT_START:Start MAIN_W_BUTT_PING:Ping OFF SURVEY_NAME_TEXT:Bay",
            "SURVEY 2040_1187: PROJ:UTM32"},
        {"a page asked for without elements of its own is shown empty", "DIR",
            reply("DIR", 2040, 1187, mainWindow), true, true,
            "MAIN_WINDOW 2040_1187: MAIN_W_BUTT_START:Start MAIN_W_BUTT_PING:Ping OFF SURVEY_NAME_TEXT:Bay", "DIR 2040_1187:"},
        {"another sounder's main window closes the page", nullptr,
            reply("EXTERNAL_GUI", 1830, 305, button("MAIN_W_BUTT_START", "Start")), true, true,
            "MAIN_WINDOW 1830_305: MAIN_W_BUTT_START:Start", "(none)"},
        {"no page reply changes nothing", nullptr, "$ORHYX,403,x[]", false, false,
            "MAIN_WINDOW 1830_305: MAIN_W_BUTT_START:Start", "(none)"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        // The expectation is set before the reply arrives, with the sounder as text, so the next
        // reply for SURVEY or DIR of 2040_1187 fills the page panel.
        if (step.asked)
            shown.expect(step.asked, "2040", "1187");
        // The returned flags say which of the two panels this datagram altered.
        const sim::CShownPages::tagChanged changed = shown.take(step.datagram);
        EXPECT_EQ(changed.mainWindow, step.mainChanged);
        EXPECT_EQ(changed.page, step.pageChanged);
        EXPECT_EQ(controls(shown.mainWindowHtml()), step.mainWindow);
        // The SURVEY_START_NEW_SURVEY caption is shown as "Start new survey", not with the "Bay"
        // label it was sent with.
        EXPECT_EQ(controls(shown.pageHtml()), step.page);
    }
}

} // namespace

// An element without an id cannot be applied by id: the same reply again,
// as every refresh sends it, must not show it twice. Found by fuzzing.
TEST(SimShownPages, AnElementWithoutAnIdIsShownOnceHoweverOftenItComes)
{
    sim::CShownPages shown;
    const std::string datagram =
        reply("MAIN_WINDOW", 2040, 1187, button("MAIN_W_BUTT_PING", "Ping OFF") + caption("", "Depth"));
    // The same datagram is taken twice, as repeated refreshes deliver it.
    shown.take(datagram);
    const std::string once = shown.mainWindowHtml();
    shown.take(datagram);
    EXPECT_EQ(shown.mainWindowHtml(), once);
    // Two elements, the ping button and the caption without an id, not a second copy of that
    // caption.
    EXPECT_EQ(shown.mainWindowElements().size(), 2u);
}
