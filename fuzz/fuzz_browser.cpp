// The simulator's browser pages: what a browser sends (page actions and
// survey settings) and what the executive sends them (page replies, sounder
// lists, alerts, settings replies). A sentence made from a browser's message
// is one the executive reads back as meant, and HTML made from a datagram
// holds no markup of the datagram's.
#include "FuzzSupport.h"

#include "corvane-sim/SimHtml.h"
#include "corvane-sim/SimSettings.h"
#include "corvane-sim/SimShownPages.h"
#include "platform/JsonReader.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// Only the renderer's own tags: every '<' opens or closes one of them.
bool onlyOwnMarkup(const std::string &html)
{
    static const char *const tags[] = {"div", "button", "span", "label", "input", "select", "option", "p", "form"};
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        const std::size_t name = at + (html.compare(at + 1, 1, "/") == 0 ? 2 : 1);
        bool known = false;
        for (const char *tag : tags) {
            const std::size_t length = std::char_traits<char>::length(tag);
            if (html.compare(name, length, tag) == 0 && name + length < html.size()
                && (html[name + length] == '>' || html[name + length] == ' '))
                known = true;
        }
        if (!known)
            return false;
    }
    // Every quote is one of an attribute's own pair.
    return std::count(html.begin(), html.end(), '"') % 2 == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const std::string_view bytes = fuzzBytes(data, size);

    if (const std::optional<std::string> sentence = sim::browserActionSentence(bytes)) {
        FUZZ_CHECK(sentence->rfind("$ORHYX,4", 0) == 0);
        // Nothing from the browser ends the sentence or its list early, or
        // adds a pair: the only line end is the answer's, at its end, and a
        // list holds one pair and closes at the end.
        const std::size_t end = sentence->find_first_of("\r\n");
        FUZZ_CHECK(end == std::string::npos || end == sentence->size() - 2);
        if (sentence->find('[') != std::string::npos) {
            FUZZ_CHECK(sentence->find(']') == sentence->size() - 1);
            FUZZ_CHECK(sentence->find('&') == std::string::npos);
        }
    }

    if (const std::optional<sim::tagSettingsRequest> request = sim::browserSettingsRequest(bytes)) {
        if (sim::isSettingsSave(request->request)) {
            const std::string prefix = "$ORHYX,0,POST,survey_settings,";
            FUZZ_CHECK(request->request.rfind(prefix, 0) == 0);
            const std::string json = request->request.substr(prefix.size());
            const QJsonDocument document = platform::readJsonDocument(QByteArray::fromStdString(json));
            FUZZ_CHECK(document.isObject());
            FUZZ_CHECK(!document.object().value("name").toString().trimmed().isEmpty());
        } else {
            FUZZ_CHECK(request->request == sim::surveySettingsGet());
            FUZZ_CHECK(request->sentence.rfind("$ORHYX,1,", 0) == 0);
        }
    }

    if (const std::optional<std::string> html = sim::pageReplyHtml(bytes))
        FUZZ_CHECK(onlyOwnMarkup(*html));
    if (const std::optional<std::string> html = sim::alertHtml(bytes))
        FUZZ_CHECK(onlyOwnMarkup(*html));
    if (const std::optional<sim::tagSettingsReply> reply = sim::settingsReply(bytes))
        FUZZ_CHECK(onlyOwnMarkup(reply->html));
    FUZZ_CHECK(onlyOwnMarkup(sim::htmlText(bytes)));

    // The same reply twice, once asked for: applied by id, nothing doubles.
    sim::CShownPages shown;
    shown.expect(sim::replyHeaderValue(bytes, "PAGE_DESCRIPTOR"), sim::replyHeaderValue(bytes, "SOUNDER_TYPE"),
        sim::replyHeaderValue(bytes, "SOUNDER_SERIAL"));
    shown.take(bytes);
    const std::string mainWindow = shown.mainWindowHtml();
    const std::string page = shown.pageHtml();
    FUZZ_CHECK(onlyOwnMarkup(mainWindow) && onlyOwnMarkup(page));
    shown.take(bytes);
    FUZZ_CHECK(shown.mainWindowHtml() == mainWindow && shown.pageHtml() == page);
    return 0;
}
