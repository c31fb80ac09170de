#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The parameter pages as the web server and the operator GUI see them: page
// requests and operator GUI commands typed on the command line, and the
// executive's page replies (401) and sounder lists (403) shown as readable
// element lists.
namespace sim {

// A page request: "$ORHYX,400," and the text, unless the text already starts
// with "$ORHYX". The web server sends no line end.
std::string pageRequestSentence(std::string_view text);
// An operator GUI command: "$ORHYX,450," and the text, unless it already
// starts with "$ORHYX".
std::string guiCommandSentence(std::string_view text);

// A 401 as "page PAGE for TYPE_SERIAL:" and one line per element (kind, id,
// then its other pairs as key=value, values in quotes when they hold a
// blank), or a 403 as "sounders, active TYPE_SERIAL:" and one line per
// sounder "TYPE_SERIAL NAME" ("(none)" for an empty list). Lines after the
// first are indented by two blanks. Absent for any other datagram, a 401 or
// 403 without its bracketed list included.
std::optional<std::string> readablePageReply(std::string_view datagram);

// The quoted pairs of one element object or list item, in order.
using ElementPairs = std::vector<std::pair<std::string, std::string>>;

// The elements of a 401's bracketed list, each as its pairs; an object cut off
// before its '}' is not one. Empty for a datagram without the list.
std::vector<ElementPairs> pageReplyElements(std::string_view datagram);
// One sounder of a 403's list, its texts as they came.
struct tagListedSounder
{
    std::string type;
    std::string serial;
    std::string name;
};
// The sounders of a 403's bracketed list, in order; each named by its
// "sounder_name" pair with the type and serial seen last before it.
std::vector<tagListedSounder> sounderListItems(std::string_view datagram);

// What a datagram is to the web server's pages: a 401 or a 403 with its
// bracketed list, or neither (a reply without its list is something else
// under the id).
enum class PageReplyKind { None, Page, SounderList };
PageReplyKind pageReplyKind(std::string_view datagram);
// The value of a reply's header item NAME ("PAGE_DESCRIPTOR", say), empty
// when absent.
std::string replyHeaderValue(std::string_view datagram, std::string_view name);

// Prints the readable form of a 401 or 403 after its datagram line, each
// line after the port, as printAlert does for alerts.
void printPageReply(std::uint16_t port, std::string_view datagram);

// What the simulated web server asks by itself: the sounder list at start and
// again on its period until a list names an active sounder, then once that
// sounder's main-window page.
class CWebPageClient
{
public:
    static constexpr const char *MainWindowPage = "MAIN_WINDOW";

    // The requests to send now.
    std::vector<std::string> onStart();
    std::vector<std::string> onPeriod();
    std::vector<std::string> onDatagram(std::string_view datagram);

    bool askedForPage() const { return m_askedForPage; }

private:
    bool m_askedForPage = false;
};

} // namespace sim
