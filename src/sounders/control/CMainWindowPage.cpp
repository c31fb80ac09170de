/*
 * Turns one sounder's status record into the operator GUI's main-window element list, built with
 * the protocol encoders; labels are database descriptions cached per token. A record found for the
 * key also has side effects: the sounder's name goes to the main-app update, its survey group is
 * loaded and its head count is stored. After the element list is built, sentence 470 carries the
 * water-column status to the operator GUI. A missing record yields a fixed disabled page with no
 * side effects. The survey field's value comes from mainWindowSurveyList, which merges the current
 * survey with the distinct earlier survey names.
 */
#include "sounders/control/CMainWindowPage.h"

#include "db/CDBoperations.h"
#include "protocol/PageElements.h"
#include "sounders/relays/CMainAppUpdate.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/status/CSounderStatusMap.h"
#include "sounders/model/ModelTable.h"
#include "sounders/status/StatusSentence.h"
#include "survey/CSurveyData.h"

#include <cstdio>

namespace {

// Element ids: what the operator GUI's main window and the main-window update
// know the elements by.
constexpr char StartButton[] = "MAIN_W_BUTT_START";
constexpr char PingButton[] = "MAIN_W_BUTT_PING";
constexpr char LogButton[] = "MAIN_W_BUTT_LOG";
constexpr char LineValue[] = "MAIN_W_VALUE_LINE_CNT";
constexpr char LineButton[] = "MAIN_W_BUTT_LINE_CNT";
constexpr char SurveyText[] = "SURVEY_NAME_TEXT";
// The water-column button keeps the id it has always had, whatever its state.
constexpr char WcolButton[] = "MAIN_W_BUTT_WCOL_LOG_OFF";

// Label tokens.
constexpr char StartLabel[] = "MAIN_W_PU_STARTUP";
constexpr char PingOnLabel[] = "MAIN_W_BUTT_PING_ON";
constexpr char PingOffLabel[] = "MAIN_W_BUTT_PING_OFF";
constexpr char LogOnLabel[] = "MAIN_W_BUTT_LOG_ON";
constexpr char LogOffLabel[] = "MAIN_W_BUTT_LOG_OFF";
constexpr char WcolOnLabel[] = "MAIN_W_BUTT_WCOL_LOG_ON";
constexpr char WcolOffLabel[] = "MAIN_W_BUTT_WCOL_LOG_OFF";

// Status codes the operator GUI draws buttons by.
constexpr char Idle[] = "1";
constexpr char Off[] = "3";
constexpr char On[] = "4";
// Water-column logging switched on while the sounder does not log.
constexpr char WcolArmed[] = "23";

// The text form of the enabled and visible flags the encoders take.
const char *flag(bool value)
{
    return value ? "1" : "0";
}

// Zero-padded to four digits: 7 gives "0007", 12345 gives "12345"; 16 bytes hold any int with its
// sign.
std::string lineText(int line)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04i", line);
    return text;
}

// Looks at the pinging field of every record in the map, skipping null entries; used to lock the
// survey field while any sounder pings.
bool anySounderPinging(const SounderStatusRecords &records)
{
    for (const auto &entry : records)
        if (entry.second && entry.second->pinging)
            return true;
    return false;
}

} // namespace

// Only references are kept, so every object passed in must outlive the page.
CMainWindowPage::CMainWindowPage(CSounderStatusMap &map, CRelaySenders &relays, CSurveyData &survey,
                                 CMainAppUpdate &mainApp, CDBoperations &db)
    : m_map(map)
    , m_relays(relays)
    , m_survey(survey)
    , m_mainApp(mainApp)
    , m_db(db)
{
}

// The first use of a token asks the database; later uses return the stored text. The reference
// stays valid because std::map nodes do not move when others are added.
const std::string &CMainWindowPage::label(const char *token)
{
    auto it = m_labels.find(token);
    if (it == m_labels.end())
        it = m_labels.emplace(token, m_db.getDescription(token)).first;
    return it->second;
}

QString CMainWindowPage::buildMainWindowPage(const tagSEchosounderId &id)
{
    return buildMainWindowPage(m_map.findSounderIndex(id.soundertype, id.serialnumber));
}

QString CMainWindowPage::buildMainWindowPage(int key)
{
    using namespace protocol;

    // NoSounder skips the lookup; any other key the map does not know gives a null record as well.
    const tagSESounderStat *record = key == NoSounder ? nullptr : m_map.record(key);
    std::string page;
    if (!record) {
        // The disabled page: every enabled flag is "0", and the water-column button is also
        // hidden, its visible flag being "0".
        page += encodeButton(StartButton, label(StartLabel), "0", "1", Off, "", true);
        page += encodeButton(PingButton, label(PingOffLabel), "0", "1", Off, "", true);
        page += encodeButton(LogButton, label(LogOffLabel), "0", "1", Off, "", true);
        page += encodeText(LineValue, "", "0", "1", "0", Idle, "", true);
        page += encodeButton(LineButton, "", "0", "1", "", "", true);
        page += encodeText(SurveyText, "", "0", "1", "", Idle, "", true);
        page += encodeButton(WcolButton, label(WcolOffLabel), "0", "0", Idle, "", true);
        return QString::fromLatin1(page.data(), static_cast<int>(page.size()));
    }

    const tagSESounderStat &r = *record;
    const QString name = QString::fromLatin1(r.name.c_str());
    // The survey group must be loaded before getCurrentLine and getCurrentSurvey are read below,
    // or they would give the previous sounder's line and survey.
    m_mainApp.setCurrentSounderName(name);
    m_survey.loadSounderSettings(name);
    m_survey.setNumHeads(r.headno);

    const bool started = r.started;
    const bool pinging = r.pingStatus; // what the unit reports, not what was asked
    const bool logging = r.logging;
    const bool wcol = r.wcol_logging;
    const bool selfTestOk = r.bist99;
    // A toggle waits for the unit's confirmation: the button stays locked.
    const bool waiting = r.trans != 0;

    const char *pingStatus = started && pinging ? On : Off;
    // The log button is enabled only when the sounder is started, its self-test (bist99) passed
    // and no toggle is awaiting confirmation.
    const char *logEnabled = started && selfTestOk && !waiting ? "1" : "0";
    // Not started gives Off; logging with pinging and a passed self-test gives On; logging
    // otherwise gives Off; not logging gives Idle. A started sounder that logs but does not ping
    // shows Off.
    const char *logStatus = !started ? Off : logging && pinging && selfTestOk ? On : logging ? Off : Idle;
    // Not started gives Idle. Logging with a passed self-test gives On for water-column logging
    // while pinging, Off without pinging and Idle without water-column logging. Otherwise
    // water-column logging gives WcolArmed: water-column logging on with bist99 false gives "23".
    const char *wcolStatus = !started                 ? Idle
                             : logging && selfTestOk ? (wcol ? (pinging ? On : Off) : Idle)
                             : wcol                  ? WcolArmed
                                                     : Idle;
    const std::string surveys = mainWindowSurveyList(m_survey.getCurrentSurvey(), m_survey.getPreviousSurveys())
                                    .toLatin1()
                                    .toStdString();

    // Start is enabled only while not started, so a started sounder cannot be started again.
    page += encodeButton(StartButton, label(StartLabel), flag(!started), "1", started ? On : Off, "", true);
    // The label follows the unit's reported ping state; the button is enabled when started and no
    // toggle is awaiting confirmation.
    page += encodeButton(PingButton, label(pinging ? PingOnLabel : PingOffLabel), flag(started && !waiting), "1",
                         pingStatus, "", true);
    page += encodeButton(LogButton, label(logging ? LogOnLabel : LogOffLabel), logEnabled, "1", logStatus, "", true);
    // The line number can be edited only while started and not logging.
    page += encodeText(LineValue, "", flag(started && !logging), "1", lineText(m_survey.getCurrentLine()), Idle, "",
                       true);
    page += encodeButton(LineButton, "", flag(started), "1", "", "", true);
    // The survey field is locked while any sounder in the map pings, not only this one.
    page += encodeText(SurveyText, "", flag(started && !anySounderPinging(m_map.records())), "1", surveys, Idle, "",
                       true);
    // Only models that log the water column show the button at all.
    page += encodeButton(WcolButton, label(wcol ? WcolOnLabel : WcolOffLabel), flag(started),
                         flag(isWaterColumnCapable(r.soundertype)), wcolStatus, "", true);

    // Sent on every build for a found sounder, so the operator GUI learns the same water-column
    // status the button shows.
    const std::string notice = buildStatusSentence(470, r.id(), tagNoticeTexts{wcolStatus, std::string()},
                                                   m_relays.vesselId().toLatin1().toStdString(), false,
                                                   m_map.records());
    m_relays.sendQaMainappRT(QString::fromLatin1(notice.data(), static_cast<int>(notice.size())));
    return QString::fromLatin1(page.data(), static_cast<int>(page.size()));
}

// Earlier surveys keep their first-seen order; section takes an entry up to its first ":", or the
// whole entry when it has none.
QString mainWindowSurveyList(const QString &currentSurvey, const QStringList &previousSurveys)
{
    QStringList names;
    for (const QString &entry : previousSurveys) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        if (!names.contains(name))
            names.append(name);
    }
    // At most one copy can be present after the deduplication, so removeOne is enough.
    names.removeOne(currentSurvey);
    // "S1" with "S0:12", "S2:1" and "S0:4" gives "S1,S0:S2"; an empty current survey and list give
    // ",".
    return currentSurvey + QLatin1Char(',') + names.join(QLatin1Char(':'));
}
