// The main-window page as the operator GUI is told it: the buttons' status
// sentences, the line counter, and the current survey with its folders.
#include "sounders/relays/CMainAppUpdate.h"

#include "protocol/PageElements.h"
#include "remote/CHYXProxy.h"
#include "remote/CSkyvaneConnector.h"
#include "sounders/relays/CGuiConfigSettings.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/status/CSounderStatusMap.h"
#include "sounders/status/StatusSentence.h"
#include "survey/CSurveyData.h"

#include <QDebug>
#include <QRegularExpression>

#include <limits>
#include <memory>

namespace {

// The collector's folder kinds.
constexpr int FolderRawData = 1;
constexpr int FolderRawDataSecond = 2;
constexpr int FolderTracks = 4;
constexpr int FolderXyz = 6;

// Characters outside Latin-1 become '?' in Qt's conversion.
std::string latin1(const QString &text)
{
    return text.toLatin1().toStdString();
}

// The collector and the operator GUI know folders in the suite's own form.
QString withBackslashes(const QString &path)
{
    // Any run of forward or back slashes becomes one backslash: "d:/grid//a" becomes "d:\grid\a".
    // The expression is static, so it is compiled once.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]+"));
    QString out = path;
    out.replace(separators, QStringLiteral("\\"));
    return out;
}

std::int16_t lineNumberOf(const std::string &value)
{
    bool ok = false;
    const int line = QString::fromLatin1(value.c_str()).trimmed().toInt(&ok);
    if (!ok || line < std::numeric_limits<std::int16_t>::min() || line > std::numeric_limits<std::int16_t>::max())
        return 0;
    return static_cast<std::int16_t>(line);
}

} // namespace

bool CMainAppUpdate::readPage(const tagSEchosounderId &id, std::string_view page, bool statusGiven)
{
    // The START report needs both a pending GUI request (setStartRequested) and the START element
    // on the page. It is sent whether or not a status was given.
    const protocol::tagPageElement start = protocol::readElement(page, "MAIN_W_BUTT_START");
    if (start.found && m_startRequested)
        reportStart(id, start);

    // While the delay is active, the ping, logging and water-column states are neither stored nor
    // sent. The update that finds the delay expired only clears it, so those states are reported
    // from the next update on.
    if (m_pingStatusDelay.active())
        m_pingStatusDelay.clearIfExpired();
    else
        reportButtons(id, page, statusGiven);

    // The line counter and survey are read on every page, delay or not; only the survey step can
    // fail the update.
    reportLine(id, page, statusGiven);

    const protocol::tagPageElement survey = protocol::readElementWithValue(page, "SURVEY_NAME_TEXT");
    if (survey.found)
        return reportSurvey(id, survey, statusGiven);
    return true;
}

void CMainAppUpdate::reportStart(const tagSEchosounderId &id, const protocol::tagPageElement &start)
{
    tagOperationTexts texts;
    // A button still starting counts as started for the operator GUI.
    texts.result = start.status == "3" ? std::string("4") : start.status;
    texts.error = start.msg;
    texts.value = start.enabled;
    send(buildStatusSentence(452, id, texts, latin1(m_config.vesselId), m_links.map.records()).text);
    // Cleared after one report, so a later page's START status reaches the GUI only after another
    // 452 request.
    m_startRequested = false;
}

void CMainAppUpdate::reportButtons(const tagSEchosounderId &id, std::string_view page, bool statusGiven)
{
    // Each row gives the sentence kind, the page element and a pointer to the record field that
    // takes the sentence's code.
    const struct
    {
        int kind;
        const char *element;
        std::int16_t tagGuiConfig::*code;
    } buttons[] = {
        {453, "MAIN_W_BUTT_PING", &tagGuiConfig::pingStatusCode},
        {454, "MAIN_W_BUTT_LOG", &tagGuiConfig::loggingStatusCode},
        {469, "MAIN_W_BUTT_WCOL_LOG_OFF", &tagGuiConfig::wcolStatusCode},
    };
    for (const auto &button : buttons) {
        const protocol::tagPageElement e = protocol::readElement(page, button.element);
        if (!e.found)
            continue;
        tagOperationTexts texts;
        texts.result = e.status;
        texts.error = e.msg;
        texts.value = e.enabled;
        // Only the water-column button also carries the element's show flag, as the second value.
        if (button.kind == 469)
            texts.value2 = e.show;
        const tagStatusSentence sentence =
            buildStatusSentence(button.kind, id, texts, latin1(m_config.vesselId), m_links.map.records());
        // The field changes only when the sentence yields a code, and is stored even when
        // statusGiven suppresses the send.
        if (sentence.code)
            m_config.*button.code = static_cast<std::int16_t>(*sentence.code);
        if (!statusGiven)
            send(sentence.text);
    }
}

void CMainAppUpdate::reportLine(const tagSEchosounderId &id, std::string_view page, bool statusGiven)
{
    const protocol::tagPageElement button = protocol::readElement(page, "MAIN_W_BUTT_LINE_CNT");
    const protocol::tagPageElement line = protocol::readElementWithValue(page, "MAIN_W_VALUE_LINE_CNT");
    // If either element is missing, the line number and its sentence are left untouched.
    if (!button.found || !line.found)
        return;
    m_config.lineNumber = lineNumberOf(line.value);
    if (!statusGiven)
        send(buildStatusSentence(457, id, tagNoticeTexts{line.value, button.enabled}, latin1(m_config.vesselId),
                                 false, m_links.map.records()));
}

bool CMainAppUpdate::reportSurvey(const tagSEchosounderId &id, const protocol::tagPageElement &survey,
                                  bool statusGiven)
{
    // The page writes the current survey, ",", then the earlier surveys
    // joined with ":".
    const std::string &value = survey.value;
    // The current survey ends at the first comma, CR or LF. "S3,S1:S2" gives head "S3" and tail
    // "S1:S2"; "S3" alone gives an empty tail.
    const std::size_t cut = value.find_first_of(",\r\n");
    const std::string head = value.substr(0, cut);
    const std::string tail = cut == std::string::npos ? std::string() : value.substr(cut + 1);

    QString gridFolder;
    // Folders are set up only for a non-empty value and positive type and serial. Otherwise
    // gridFolder stays empty, and the record's grid folder is cleared below.
    if (!value.empty() && id.soundertype > 0 && id.serialnumber > 0) {
        CSurveyData &store = m_links.survey;
        // Settings are loaded for the current sounder's name first, so the grid, survey and
        // raw-data values below are that sounder's.
        store.loadSounderSettings(m_config.currentSounderName);
        gridFolder = withBackslashes(store.getGridPath());
        tagSurveyFolders folders;
        folders.survey = store.getCurrentSurvey();
        folders.rawData = withBackslashes(store.getRawDataPath());
        // The tracks suffix is added after the backslash conversion, so this path ends in
        // "/tracks".
        folders.tracks = gridFolder + QStringLiteral("/tracks");
        if (!registerSurveyFolders(folders, gridFolder))
            return false;
    }

    if (!statusGiven) {
        const std::string vesselId = latin1(m_config.vesselId);
        // Sentence 460 lists all surveys joined by ":", e.g. "S3:S1:S2". Sentence 461 gives the
        // current survey and its grid folder, e.g. "S3,d:\grid".
        const std::string surveys = tail.empty() ? head : head + ":" + tail;
        send(buildStatusSentence(460, id, tagNoticeTexts{surveys, survey.enabled}, vesselId, false,
                                 m_links.map.records()));
        send(buildStatusSentence(461, id, tagNoticeTexts{head + "," + latin1(gridFolder), survey.enabled},
                                 vesselId, false, m_links.map.records()));
    }
    m_config.surveyGridFolder = gridFolder;
    return true;
}

bool CMainAppUpdate::registerSurveyFolders(const tagSurveyFolders &folders, const QString &gridFolder)
{
    // Outside remote mode 2 the collector is not touched, but the folders are still remembered
    // below.
    if (m_remoteMode == 2) {
        if (!m_links.proxy) {
            qWarning().noquote() << "CHtmlInterfForParam::fnUpdateQaMainappRT(): No instance for CHYXProxy";
            return false;
        }
        // A missing connector only gives a warning: the update still succeeds and the folders are
        // remembered as registered.
        if (const std::shared_ptr<CSkyvaneConnector> collector = m_links.proxy->getSkyvaneConnectorInstance()) {
            // Nothing to withdraw before the first registration.
            if (m_lastRegistration) {
                const tagSurveyFolders &last = *m_lastRegistration;
                // A new survey withdraws all three earlier folders. The same survey with a new
                // raw-data folder withdraws only the two raw-data entries and keeps tracks.
                // Unchanged folders are simply set again.
                if (folders.survey != last.survey) {
                    collector->removeFolder(FolderRawData, last.rawData);
                    collector->removeFolder(FolderRawDataSecond, last.rawData);
                    collector->removeFolder(FolderTracks, last.tracks);
                } else if (folders.rawData != last.rawData) {
                    collector->removeFolder(FolderRawData, last.rawData);
                    collector->removeFolder(FolderRawDataSecond, last.rawData);
                }
            }
            collector->setFolder(FolderRawData, folders.rawData);
            collector->setFolder(FolderRawDataSecond, folders.rawData);
            collector->setFolder(FolderTracks, folders.tracks);
            collector->setTerrainFolder(gridFolder);
            // Set only when gui.ini's REMOTESETTINGS/CreateXYZ passes settingIsTrue.
            if (settingIsTrue(readGuiSetting(QStringLiteral("REMOTESETTINGS"), QStringLiteral("CreateXYZ"))))
                collector->setFolder(FolderXyz, QStringLiteral("c:\\hyxdata\\xyz\\") + folders.survey);
        } else {
            qWarning().noquote() << "CHtmlInterfForParam::fnUpdateQaMainappRT(): No connector instance";
        }
    }
    m_lastRegistration = folders;
    return true;
}
