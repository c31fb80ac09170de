#pragma once

#include "corvane-sim/SimPages.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

// What the browsers show of the executive's page replies. Every reply carries
// the main window of the current sounder (a request for any page is answered
// with that page, then with the main window's elements under the same page
// name), so the main window is a panel of its own and the page asked for
// another, and a reply is applied to them the way the suite's own pages apply
// it: by element id.
namespace sim {

class CShownPages
{
public:
    // A browser asked for this page: the next reply for it builds it anew.
    void expect(std::string page, std::string type, std::string serial);

    struct tagChanged
    {
        bool mainWindow = false;
        bool page = false;
    };
    // A page reply (401) applied:
    // - the main window's elements (every element of a reply for the main
    //   window, the operator GUI's commands or no page at all, and any other
    //   element of an id seen there or named MAIN_W_...) go to the main
    //   window: built anew for another sounder or when asked for, else applied
    //   by id; a reply for no sounder is only ever applied;
    // - the other elements go to the page: built anew when it is another page
    //   or sounder or was asked for, else applied by id. A page asked for
    //   whose reply holds nothing else is shown empty; another sounder's
    //   main window closes the page.
    tagChanged take(std::string_view datagram);

    // The panels as HTML; empty while nothing is shown.
    std::string mainWindowHtml() const;
    std::string pageHtml() const;
    // The elements of the main window shown.
    const std::vector<ElementPairs> &mainWindowElements() const { return m_mainWindow.elements; }
    // The sounder of the main window shown; empty while none is.
    std::string mainWindowType() const { return m_mainWindow.shown ? m_mainWindow.type : std::string(); }
    std::string mainWindowSerial() const { return m_mainWindow.shown ? m_mainWindow.serial : std::string(); }

private:
    struct tagPanel
    {
        std::string page;
        std::string type;
        std::string serial;
        std::vector<ElementPairs> elements;
        bool shown = false;
    };
    struct tagAsked
    {
        std::string page;
        std::string type;
        std::string serial;
    };

    bool isMainWindowElement(const ElementPairs &element) const;
    bool takeAsked(std::string_view page, std::string_view type, std::string_view serial);

    tagPanel m_mainWindow;
    tagPanel m_page;
    std::vector<tagAsked> m_asked;
    std::set<std::string> m_mainWindowIds;
};

} // namespace sim
