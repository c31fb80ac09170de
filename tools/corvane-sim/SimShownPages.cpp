/*
 * Keeps two panels built from the executive's page replies, the main window and the page a browser
 * asked for, and renders each as HTML. take sorts each element of a reply into one panel or the
 * other, then either rebuilds a panel or merges the new elements into it by id. expect records a
 * browser's request so that the next matching reply rebuilds its panel instead of merging into it,
 * and takeAsked consumes one such request. Ids seen in a main-window reply are remembered for
 * good, so later replies for other pages route those elements to the main window.
 */
#include "corvane-sim/SimShownPages.h"

#include "corvane-sim/SimHtml.h"

#include <algorithm>

namespace sim {

namespace {

// Replies to the operator GUI's commands, and the one that follows a
// sounder's start, which names no page.
bool isMainWindowName(std::string_view page)
{
    return page.empty() || page == CWebPageClient::MainWindowPage || page == "EXTERNAL_GUI";
}

// A reply for no sounder in particular ("-1") says nothing of which one.
bool namesSounder(std::string_view type, std::string_view serial)
{
    // Both numbers must pass, so a reply lacking either one never counts as coming from another
    // sounder.
    return isSounderNumber(type) && isSounderNumber(serial);
}

// Requests nobody answers are forgotten before they pile up.
constexpr std::size_t AskedMax = 16;

} // namespace

void CShownPages::expect(std::string page, std::string type, std::string serial)
{
    // Oldest first: with 16 requests held, a 17th drops the first. Duplicate requests are kept,
    // and each is consumed by one reply.
    if (m_asked.size() >= AskedMax)
        m_asked.erase(m_asked.begin());
    m_asked.push_back({std::move(page), std::move(type), std::move(serial)});
}

bool CShownPages::takeAsked(std::string_view page, std::string_view type, std::string_view serial)
{
    // All three fields must match exactly, and only the first match is removed.
    const auto it = std::find_if(m_asked.begin(), m_asked.end(), [&](const tagAsked &asked) {
        return asked.page == page && asked.type == type && asked.serial == serial;
    });
    if (it == m_asked.end())
        return false;
    m_asked.erase(it);
    return true;
}

bool CShownPages::isMainWindowElement(const ElementPairs &element) const
{
    const std::string id = elementId(element);
    // rfind at position 0 is a prefix test. The ids recorded by take are never removed, so an id
    // seen once in a main-window reply stays a main-window id.
    return m_mainWindowIds.count(id) > 0 || id.rfind("MAIN_W_", 0) == 0;
}

CShownPages::tagChanged CShownPages::take(std::string_view datagram)
{
    tagChanged changed;
    // Sounder lists, alerts and any other datagram change nothing and report both panels
    // unchanged.
    if (pageReplyKind(datagram) != PageReplyKind::Page)
        return changed;
    const std::string page = replyHeaderValue(datagram, "PAGE_DESCRIPTOR");
    const std::string type = replyHeaderValue(datagram, "SOUNDER_TYPE");
    const std::string serial = replyHeaderValue(datagram, "SOUNDER_SERIAL");
    const bool forMainWindow = isMainWindowName(page);

    std::vector<ElementPairs> mainWindow;
    std::vector<ElementPairs> rest;
    for (ElementPairs &element : pageReplyElements(datagram)) {
        // The ids are recorded before sorting, so they also steer the elements of later replies
        // that name other pages.
        if (forMainWindow)
            m_mainWindowIds.insert(elementId(element));
        (forMainWindow || isMainWindowElement(element) ? mainWindow : rest).push_back(std::move(element));
    }

    const bool sounder = namesSounder(type, serial);
    // A main-window request is consumed only by a reply for the main window, under the page name
    // expect stored for it.
    const bool askedForMainWindow = forMainWindow && takeAsked(CWebPageClient::MainWindowPage, type, serial);
    if (!mainWindow.empty()) {
        // A reply naming no sounder never counts as another sounder, so it only merges into a main
        // window already shown.
        const bool otherSounder = sounder && (type != m_mainWindow.type || serial != m_mainWindow.serial);
        if (!m_mainWindow.shown || otherSounder || askedForMainWindow) {
            // The page closes only when a shown main window switches to another sounder. The first
            // main window shown leaves the page alone.
            if (m_mainWindow.shown && otherSounder && m_page.shown) {
                m_page = tagPanel();
                changed.page = true;
            }
            // The page name is stored as the main window's own name, even when the reply came
            // under an empty name or "EXTERNAL_GUI".
            m_mainWindow = {std::string(CWebPageClient::MainWindowPage), type, serial, {}, true};
        }
        m_mainWindow.elements = mergedElements(std::move(m_mainWindow.elements), mainWindow);
        changed.mainWindow = true;
    }

    // A main-window reply never touches the page panel, nor consumes a page request.
    if (forMainWindow)
        return changed;
    // The request is consumed even when the reply holds no page elements, so the page can still be
    // rebuilt empty.
    const bool asked = takeAsked(page, type, serial);
    if (rest.empty() && !asked)
        return changed;
    // For example, a reply for the page that is shown, with the same sounder and no request
    // pending, merges into it; one for another page name replaces it.
    if (asked || !m_page.shown || page != m_page.page || type != m_page.type || serial != m_page.serial)
        m_page = {page, type, serial, {}, true};
    m_page.elements = mergedElements(std::move(m_page.elements), rest);
    changed.page = true;
    return changed;
}

std::string CShownPages::mainWindowHtml() const
{
    // An empty string stands for "nothing shown" to the callers that send or skip it.
    if (!m_mainWindow.shown)
        return {};
    return pageElementsHtml(m_mainWindow.page, m_mainWindow.type, m_mainWindow.serial, m_mainWindow.elements);
}

std::string CShownPages::pageHtml() const
{
    if (!m_page.shown)
        return {};
    return pageElementsHtml(m_page.page, m_page.type, m_page.serial, m_page.elements);
}

} // namespace sim
