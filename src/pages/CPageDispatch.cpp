/*
 * Runs the records taken from the page command queue: it maps each command code to a handler, and
 * each handler returns 0 or a numbered fault code. Handlers for page commands select the sounder
 * named in the record through the status map, then call the survey page operations or the sounder
 * control. GUI commands from sentence 450 share the same queue, using their own codes. A start is
 * debounced through m_pendingStart, m_pendingType and the main application's ping-status delay.
 * Replies go to the web server through sendPageReply or as status sentences.
 */
#include "pages/CPageDispatch.h"

#include "pages/CHtmlInterfForParam.h"
#include "pages/CommandQueue.h"
#include "pages/PageReply.h"
#include "pages/ISurveyPageOperations.h"

#include "messages/MessageSystem.h"
#include "platform/Clock.h"
#include "protocol/ControlSentences.h"
#include "protocol/PageElements.h"
#include "protocol/PageRequest.h"
#include "remote/CHYXProxy.h"
#include "remote/CSkyvaneConnector.h"
#include "sounders/status/StatusSentence.h"

#include <QDebug>

namespace {

// Codes of the operator GUI's command group (sentence 450, field 3).
namespace gui {
constexpr int Refresh = 450;
constexpr int Activate = 451;
constexpr int Start = 452;
constexpr int Ping = 453;
constexpr int Log = 454;
constexpr int Rescan = 455;
constexpr int LineOff = 457;
constexpr int LineOn = 458;
constexpr int RefreshCurrent = 460;
constexpr int Projection = 461;
constexpr int Farewell = 462;
constexpr int AlertAnswer = 463;
constexpr int Setting465 = 465;
constexpr int Setting466 = 466;
constexpr int ForceDepth = 467;
constexpr int BeamNumber = 468;
constexpr int WaterColumn = 469;
constexpr int StaveLogging = 481;
constexpr int RestartHdds = 489;
constexpr int Scope = 491;
constexpr int PingWithoutRelay = 1453;
} // namespace gui

// The fault codes returned when the record's sounder cannot be selected or found.
constexpr int NewValueFaulty = 30;
constexpr int RequestFaulty = 31;
constexpr int OkFaulty = 32;
constexpr int StartFaulty = 36;
constexpr int LogFaulty = 37;
constexpr int PingFaulty = 51;

// Record texts and replies are the page's and the operator GUI's 8-bit Latin-1.
QString latin1(const std::string &text)
{
    // The int cast limits a text to INT_MAX bytes.
    return QString::fromLatin1(text.data(), int(text.size()));
}

} // namespace

CPageDispatch::CPageDispatch(CHtmlInterfForParam &page, ISurveyPageOperations &survey, const IClock &clock)
    : m_page(page)
    , m_survey(survey)
    , m_clock(clock)
{
}

// A later setHandler call for a code replaces nothing shown here, because each code is registered
// once. The ping handlers alone pass true as the third argument.
void CPageDispatch::registerHandlers(CCommandQueue &queue)
{
    using namespace protocol::pagecmd;
    // Commands given this handler are accepted and succeed without doing anything.
    const auto nothing = [](const tagCmdSpec &) { return 0; };
    queue.setHandler(NewValue, [this](const tagCmdSpec &c) { return onNewValue(c); });
    queue.setHandler(Request, [this](const tagCmdSpec &c) { return onRequest(c); });
    queue.setHandler(Ok, [this](const tagCmdSpec &c) { return onOk(c); });
    queue.setHandler(Cancel, nothing);
    queue.setHandler(Initial, [this](const tagCmdSpec &c) { return onInitial(c); });
    queue.setHandler(DoStart, [this](const tagCmdSpec &c) { return onStart(c); });
    queue.setHandler(DoPing, [this](const tagCmdSpec &c) { return onPing(c, true); }, true);
    queue.setHandler(DoLog, [this](const tagCmdSpec &c) { return onLog(c); });
    queue.setHandler(AlertValue, [this](const tagCmdSpec &c) { return onPageValue("ALERTVAL", c); });
    queue.setHandler(ConfirmValue, [this](const tagCmdSpec &c) { return onPageValue("CONFIRMVAL", c); });
    queue.setHandler(PromptValue, [this](const tagCmdSpec &c) { return onPageValue("PROMTVAL", c); });

    // These codes are accepted without any action.
    for (int code : {354, 464, 480, 488})
        queue.setHandler(code, nothing);
    const auto refresh = [this](const tagCmdSpec &) {
        refreshMainWindow();
        return 0;
    };
    queue.setHandler(gui::Refresh, refresh);
    queue.setHandler(gui::RefreshCurrent, refresh);
    queue.setHandler(gui::Activate, [this](const tagCmdSpec &c) { return onActivate(c); });
    queue.setHandler(gui::Start, [this](const tagCmdSpec &c) { return onStartRequest(c); });
    queue.setHandler(gui::Ping, [this](const tagCmdSpec &c) { return onPing(c, true); }, true);
    queue.setHandler(gui::PingWithoutRelay, [this](const tagCmdSpec &c) { return onPing(c, false); }, true);
    queue.setHandler(gui::Log, [this](const tagCmdSpec &c) { return onLog(c); });
    queue.setHandler(gui::Rescan, [this](const tagCmdSpec &) { return onRescan(); });
    // Line-off and line-on behave the same: both hand the record's value to the control as the
    // line number.
    for (int code : {gui::LineOff, gui::LineOn})
        queue.setHandler(code, [this](const tagCmdSpec &c) {
            m_page.control().setLineNumber(latin1(c.value));
            return 0;
        });
    queue.setHandler(gui::Projection, [this](const tagCmdSpec &c) {
        m_survey.setNewSurveyProjection(latin1(c.value));
        refreshMainWindow();
        return 0;
    });
    queue.setHandler(gui::Farewell, [this](const tagCmdSpec &) {
        // The same farewell sentence 24 goes to the executive's own port and to the shutdown peer.
        const QString farewell = QStringLiteral("$ORHYX,24,\n\r");
        m_page.sendDatagramToHost(farewell, OwnInputPort);
        m_page.sendDatagramToHost(farewell, ShutdownPeerPort);
        return 0;
    });
    queue.setHandler(gui::AlertAnswer, [](const tagCmdSpec &c) {
        // The record's value is split at commas and emitted as the alert system's response list.
        emit MessageSystem::instance().alertRespons(latin1(c.value).split(QLatin1Char(',')));
        return 0;
    });
    // onSetting tells these three codes apart by the record's command field.
    for (int code : {gui::Setting465, gui::Setting466, gui::StaveLogging})
        queue.setHandler(code, [this](const tagCmdSpec &c) { return onSetting(c); });
    for (int code : {gui::ForceDepth, gui::BeamNumber, gui::Scope})
        queue.setHandler(code, [this](const tagCmdSpec &c) { return onPuParameter(c); });
    queue.setHandler(gui::WaterColumn, [this](const tagCmdSpec &c) { return onWaterColumn(c); });
    // This uses the page's current sounder, not the sounder named in the record.
    queue.setHandler(gui::RestartHdds, [this](const tagCmdSpec &c) {
        const tagSEchosounderId id = m_page.currentSounder();
        m_page.supervisor().restartHDDS(latin1(c.value), id.soundertype, id.serialnumber);
        return 0;
    });
    // Codes 490 and 495 to 498 all go to onRemoteCollection, where only 496 has an action.
    for (int code : {490, 495, 496, 497, 498})
        queue.setHandler(code, [this](const tagCmdSpec &c) { return onRemoteCollection(c); });
}

bool CPageDispatch::startPending() const
{
    // A start is pending only while its ping-status delay runs: a later start
    // of the same model must restart the delay again.
    return m_pendingStart && m_page.mainApp().pingStatusDelay().active();
}

bool CPageDispatch::selectActiveSounder(const tagCmdSpec &command)
{
    // All fault returns of the page handlers come from this lookup failing for the record's type
    // and serial.
    return m_page.statusMap().selectActiveSounder(command.sounderType, command.sounderSerial);
}

void CPageDispatch::sendPageReply(const tagCmdSpec &command, const QString &elements)
{
    const QString reply = pageReplyText(command, elements);
    m_page.sendToWebServer(reply);
    qDebug().noquote() << "Datagram sent " + reply;
}

void CPageDispatch::replyMainWindowPage(const tagCmdSpec &command)
{
    // Builds the main window page for the status map's current key and sends it as the reply to
    // this record.
    sendPageReply(command, m_page.mainWindowPage().buildMainWindowPage(m_page.statusMap().currentKey()));
}

void CPageDispatch::unknownPage(const tagCmdSpec &command)
{
    qWarning().noquote() << QStringLiteral("Unknown page descriptor received: %1").arg(latin1(command.pageDescriptor));
}

int CPageDispatch::onNewValue(const tagCmdSpec &command)
{
    // A record whose sounder is unknown is refused before the current page is recorded.
    if (!selectActiveSounder(command))
        return NewValueFaulty;
    m_currentPage = command.pageDescriptor;
    const std::string &page = command.pageDescriptor;
    if (page == "SURVEY")
        m_survey.NewvalNewSurvey(command);
    else if (page == "EDIT_SURVEY_TEMPLATE" || page == "NEW_SURVEY_PROJECTION")
        m_survey.NewvalSurveyTemplate(command);
    else if (page == "SURVEY_SELECT_DIR")
        m_survey.NewvalSelectDirPage(command);
    else if (page != "SURVEY_REAL_TIME_CLEANING")
        unknownPage(command);
    return 0;
}

int CPageDispatch::onRequest(const tagCmdSpec &command)
{
    if (!selectActiveSounder(command))
        return RequestFaulty;
    m_currentPage = command.pageDescriptor;
    if (command.pageDescriptor == "SURVEY")
        m_survey.RequestNewSurvey(command);
    else if (command.pageDescriptor == "EDIT_SURVEY_TEMPLATE")
        m_survey.RequestSurveyTemplate(command);
    // A main window reply is sent for every selected request, whatever the page descriptor.
    replyMainWindowPage(command);
    return 0;
}

int CPageDispatch::onOk(const tagCmdSpec &command)
{
    if (!selectActiveSounder(command))
        return OkFaulty;
    m_currentPage = command.pageDescriptor;
    if (command.pageDescriptor == "EDIT_SURVEY_TEMPLATE" || command.pageDescriptor == "NEW_SURVEY_PROJECTION")
        m_survey.OKSurveyTemplate(command);
    else
        unknownPage(command);
    return 0;
}

int CPageDispatch::onInitial(const tagCmdSpec &command)
{
    // The status map is reloaded before its records are listed, so the reply reflects the stored
    // map.
    m_page.reloadESStatusMap();
    std::vector<protocol::tagSounderListItem> sounders;
    for (const auto &entry : m_page.statusMap().records())
        sounders.push_back({entry.second->soundertype, entry.second->serialnumber, entry.second->name.str()});
    const tagSEchosounderId active = m_page.currentSounder();
    // The reply lists every record with its type, serial and name, together with the active
    // sounder's type and serial.
    const QString reply = latin1(protocol::buildSounderListReply(command.requestId, command.pageDescriptor,
                                                                 active.soundertype, active.serialnumber, sounders));
    m_page.sendToWebServer(reply);
    qDebug().noquote() << "Datagram sent " + reply;
    return 0;
}

int CPageDispatch::onStart(const tagCmdSpec &command)
{
    if (!selectActiveSounder(command))
        return StartFaulty;
    // The record is stored as the current command even when the start is then skipped as a
    // duplicate.
    m_page.setCurrentCommand(command);
    const int type = m_page.currentSounder().soundertype;
    // A second start for the same sounder type while the delay runs returns without restarting the
    // delay. A start for another type, or after the delay ended, begins a new one.
    if (startPending() && m_pendingType == type)
        return 0;
    m_pendingStart = true;
    m_pendingSinceMs = m_clock.nowMs();
    m_pendingType = type;
    m_page.mainApp().pingStatusDelay().restart();
    return 0;
}

int CPageDispatch::onPing(const tagCmdSpec &command, bool relay)
{
    CSounderStatusMap &map = m_page.statusMap();
    // The lookup uses the record's type and serial. When the key has no record, the ping fails
    // with PingFaulty before anything changes.
    const int key = map.findSounderIndex(command.sounderType, command.sounderSerial);
    if (!map.record(key))
        return PingFaulty;
    int code = 0;
    m_page.control().makeActiveSounder(key, code);
    m_page.setCurrentCommand(command);
    // The relay flag is true for DoPing and the GUI ping, and false for the GUI ping without
    // relay.
    const QString page = m_page.control().onPing(relay, false, false);
    m_page.control().sendMainWindowUpdate(page, false);
    // The status map is saved after each ping, log, rescan and water-column toggle.
    m_page.saveESStausMap();
    return 0;
}

int CPageDispatch::onLog(const tagCmdSpec &command)
{
    if (!selectActiveSounder(command))
        return LogFaulty;
    m_page.setCurrentCommand(command);
    const QString page = m_page.control().onLog(false, false);
    m_page.control().sendMainWindowUpdate(page, false);
    m_page.saveESStausMap();
    return 0;
}

int CPageDispatch::onPageValue(const char *name, const tagCmdSpec &command)
{
    // Value commands are only logged and always succeed.
    qDebug().noquote() << QStringLiteral("Received %1 command from PageDesc: %2 with the following value: %3")
                              .arg(QLatin1String(name), latin1(command.pageDescriptor), latin1(command.value));
    return 0;
}

void CPageDispatch::refreshMainWindow()
{
    m_page.control().sendMainWindowUpdate(
        m_page.mainWindowPage().buildMainWindowPage(m_page.statusMap().currentKey()));
}

void CPageDispatch::sendActivationNotice(const tagCmdSpec &command)
{
    // Sentence 451 about the record's sounder, using the fixed notice texts "123" and "1". An
    // empty result sends nothing.
    const std::string notice = buildStatusSentence(
        451, tagSEchosounderId{command.sounderType, command.sounderSerial}, tagNoticeTexts{"123", "1"},
        m_page.relays().vesselId().toStdString(), m_page.control().detectionGateOpen(),
        m_page.statusMap().records());
    if (!notice.empty())
        m_page.sendToWebServer(latin1(notice));
}

int CPageDispatch::onActivate(const tagCmdSpec &command)
{
    // The activation notice is sent even when the sounder cannot be selected.
    if (selectActiveSounder(command))
        m_page.control().activateSounder(command.sounderType, command.sounderSerial, 1);
    sendActivationNotice(command);
    return 0;
}

int CPageDispatch::onStartRequest(const tagCmdSpec &command)
{
    // The selection result is not checked here; onStart selects again and returns StartFaulty if
    // that fails.
    selectActiveSounder(command);
    m_page.mainApp().setStartRequested(true);
    sendActivationNotice(command);
    return onStart(command);
}

int CPageDispatch::onRescan()
{
    const QString page = m_page.detection().rescanSounders();
    m_page.control().sendMainWindowUpdate(page);
    m_page.saveESStausMap();
    return 0;
}

int CPageDispatch::onSetting(const tagCmdSpec &command)
{
    // Any value whose leading number is above 0 turns the setting on: "1" turns it on, "0" turns
    // it off.
    const bool on = protocol::leadingNumber(command.value) > 0;
    CSounderControl &control = m_page.control();
    // Any code other than 465 and 466, which here can only be 481, goes to stave logging.
    if (command.command == gui::Setting465)
        control.setSetting465(on);
    else if (command.command == gui::Setting466)
        control.setSetting466(on);
    else
        control.setStaveLogging(on);
    return 0;
}

int CPageDispatch::onPuParameter(const tagCmdSpec &command)
{
    // For example, code 468 with value 12 for a sounder named S1 relays
    // "$ORHYX,262,S1,RUNT_PARAM_PU_BEAMNO=12". Any code other than 467 and 468 gives the scope
    // parameter.
    const char *item = command.command == gui::ForceDepth  ? ",RUNT_PARAM_PU_FORCE_DEPTH=%1"
                       : command.command == gui::BeamNumber ? ",RUNT_PARAM_PU_BEAMNO=%1"
                                                            : ",RUNT_PARAM_PU_SCOPE=%1";
    const tagSESounderStat *r =
        m_page.statusMap().record(tagSEchosounderId{command.sounderType, command.sounderSerial});
    // If the sounder is not in the map, the name is left empty and the sentence is relayed anyway.
    const QString name = r ? QString::fromLatin1(r->name.c_str()) : QString();
    m_page.fnRelayToPUSide(QStringLiteral("$ORHYX,262,") + name + QString::fromLatin1(item).arg(latin1(command.value)));
    return 0;
}

int CPageDispatch::onWaterColumn(const tagCmdSpec &command)
{
    // An unknown sounder is ignored here, returning 0 instead of a fault code.
    if (!selectActiveSounder(command))
        return 0;
    const QString page = m_page.control().toggleWcolLogging();
    m_page.control().sendMainWindowUpdate(page);
    m_page.saveESStausMap();
    return 0;
}

int CPageDispatch::onRemoteCollection(const tagCmdSpec &command)
{
    // The decimation flag only chooses which warning text is logged.
    const bool decimation = command.command == 490 || command.command == 496 || command.command == 498;
    CHYXProxy *proxy = CHYXProxy::instance(0);
    // A missing proxy or missing connector is logged and still returns 0.
    const std::shared_ptr<CSkyvaneConnector> collector = proxy ? proxy->getSkyvaneConnectorInstance() : nullptr;
    if (!collector) {
        qWarning().noquote() << (decimation ? "CCorvane::updateDecimationSettings(): No instance for CHYXProxy"
                                            : "CCorvane: No instance for CHYXProxy");
        return 0;
    }
    // The terrain grids younger than the value in minutes are sent now.
    if (command.command == 496) {
        collector->transferAllGrids2(protocol::leadingNumber(command.value));
        return 0;
    }
    // Every code other than 496 reaches this log line and does nothing more.
    qInfo().noquote() << QStringLiteral("Remote file collection request %1 (%2) has no collector operation")
                             .arg(command.command)
                             .arg(latin1(command.value));
    return 0;
}
