/*
 * Builds the page interface's collaborators, wires them together and forwards the IPageInterface
 * calls to them. The constructor creates them in dependency order. The status map comes first,
 * with its stored rows cleared and registered process-wide. Detection follows with hooks back into
 * this object, then the supervisor, main-app update and main window page, then control and the
 * page service. Hooks that reach objects made later check for them when called. Relay, status-map,
 * detection, supervisor and main-app operations are thin forwards. The destructor closes logging
 * lines before the supervisor ends the children, then unregisters the map.
 */
#include "pages/CHtmlInterfForParam.h"

#include "pages/CControllerSentences.h"
#include "pages/CGuiCommandDecoder.h"
#include "pages/CPageDecoder.h"
#include "pages/CPageDispatch.h"
#include "pages/survey/CSurveyPages.h"
#include "pages/PageErrors.h"

#include "db/CGetToken.h"
#include "messages/MessageSystem.h"
#include "platform/Clock.h"
#include "platform/DataFolders.h"
#include "remote/CHYXProxy.h"
#include "sounders/relays/CGuiConfigSettings.h"
#include "sounders/model/ModelTable.h"
#include "survey/CSurveyData.h"

#include <QMessageBox>
#include <QSettings>

#include <algorithm>

namespace {

const IClock &systemClock()
{
    // Built once on first use and shared by the main-app update and detection wiring; it outlives
    // every page interface.
    static const CSystemClock clock;
    return clock;
}

} // namespace

// Operations whose owners are not built yet do nothing and report success, so
// that the executive around them already runs as it will with them.

CHtmlInterfForParam::CHtmlInterfForParam(QObject *parent, int remoteMode, CFxLogTrace *trace,
                                         std::uint8_t traceMask, IDatagramSender &sender, CDBoperations &db,
                                         IDatagramSender *webSender)
    : QObject(parent)
    , m_remoteMode(remoteMode)
    , m_db(db)
    , m_relays(
          sender, [this](const QString &name, const QByteArray &data, int type) { relayToEdge(name, data, type); },
          [this] { return currentSounderName(); })
    , m_edgeRelay(remoteMode, CHYXProxy::instance(0), systemClock())
    , m_statusMap(std::make_unique<CSounderStatusMap>(db))
    , m_web(
          webSender ? *webSender : m_webSocket, [this](const QString &name, const QByteArray &data, int type) { relayToEdge(name, data, type); },
          [this] { return currentSounderName(); })
    , m_survey(std::make_unique<CSurveyData>())
    , m_trace(trace)
    , m_traceMask(traceMask)
{
    // Every start begins from the processing units' own lists, not from what
    // an earlier run left in the database.
    m_statusMap->clearStoredRows();
    // Registers the map process-wide; the destructor clears it with nullptr.
    setProcessSounderStatusMap(m_statusMap.get());

    tagDetectionHooks hooks;
    hooks.raiseMessage = [this](int number, const QStringList &arguments) { raiseOperatorMessage(number, arguments); };
    hooks.messageText = [this](int number, const QStringList &arguments) { return operatorMessageText(number, arguments); };
    hooks.raiseAlert = [](int level, const QString &text) {
        MessageSystem::instance().raiseAlert(level, QStringLiteral("Echo sounder"), text);
    };
    hooks.criticalBox = [](const QString &title, const QString &text) {
        QMessageBox::critical(nullptr, title, text);
    };
    // Detection exists before the page does; until then there is no page.
    hooks.buildMainWindowPage = [this](const tagSEchosounderId &id) {
        return m_mainWindowPage ? m_mainWindowPage->buildMainWindowPage(id) : QString();
    };
    hooks.updateMainApp = [this](int type, int serial, const QString &page, const QString &status,
                                 const QString &extra) {
        QString pageText = page, statusText = status, extraText = extra;
        // The texts are copied because fnUpdateQaMainappRT takes non-const references and consumes
        // them.
        return fnUpdateQaMainappRT(type, serial, pageText, statusText, extraText);
    };
    // Control is made after detection; until then these do nothing.
    hooks.rememberCurrentPinging = [this](bool pinging) {
        if (m_control)
            m_control->rememberCurrentPinging(pinging);
    };
    hooks.pendingDiskSwitch = [this] { return m_control && m_control->pendingDiskSwitch(); };
    hooks.stopLineCounter = [this] {
        if (m_control)
            m_control->stopLineCounter();
    };
    // Auto-start hands its start command over as if the operator GUI sent it.
    hooks.externalGuiRequest = [this](const QByteArray &request) { decodeDatagram(request, int(request.size())); };
    hooks.queueCommand = [this](int code, const QString &name) {
        const tagSEchosounderId id = currentSounder();
        // Queued for the current sounder with no origin name and the value "-1".
        m_commands.append(tagCmdSpec(id.soundertype, id.serialnumber, -1, std::string(), code,
                                     name.toStdString(), "-1"));
    };
    // The hooks are moved in, so each lambda's captured this must outlive the detection object;
    // both are owned here.
    m_detection = std::make_unique<CSounderDetection>(*m_statusMap, m_relays, m_db, CGetToken::instance(),
                                                      std::move(hooks));
    CProcessSupervisor::tagHooks supervisorHooks;
    supervisorHooks.raiseMessage = [this](int number) { raiseOperatorMessage(number); };
    m_supervisor = std::make_unique<CProcessSupervisor>(m_db, CGetToken::instance(), sender, std::move(supervisorHooks));
    // The multicast lookup calls m_detection, which was built just above.
    m_mainApp = std::make_unique<CMainAppUpdate>(
        tagMainAppUpdateLinks{*m_statusMap, m_relays, m_db, CGetToken::instance(), *m_survey, systemClock(),
                              CHYXProxy::instance(0),
                              [this](const QString &key) { return m_detection->mcastCache().find(key); }},
        remoteMode, ::guiIniPath(), CPingStatusDelay::delayFromEnvironment());
    // Takes the configured vessel id now; setVesselId later updates the main-app record and the
    // edge relay together.
    m_edgeRelay.setVesselId(m_mainApp->config().vesselId);
    m_mainWindowPage = std::make_unique<CMainWindowPage>(*m_statusMap, m_relays, *m_survey, *m_mainApp, m_db);
    // Control comes before the page service because the decoders and dispatch work over it.
    buildControl(sender);
    buildPageService();
}

CHtmlInterfForParam::~CHtmlInterfForParam()
{
    // The last line of every logging sounder is counted and kept before the
    // children get their bounded time to end.
    m_control->closeLoggingLines();
    // The children get their bounded time to end before the executive goes.
    m_supervisor->shutdown();
    // Runs after shutdown, so no child handling still reaches the map through the process-wide
    // pointer.
    setProcessSounderStatusMap(nullptr);
}

void CHtmlInterfForParam::sendQaMainappRT(const QString &text)
{
    m_relays.sendQaMainappRT(text);
}

void CHtmlInterfForParam::fnRelayToPUSide(const QString &text)
{
    m_relays.fnRelayToPUSide(text);
}

void CHtmlInterfForParam::relayToEdge(const QString &name, const QByteArray &data, int edgeType)
{
    m_edgeRelay.relayToEdge(name, data, edgeType);
}

void CHtmlInterfForParam::sendToExternalGui(const QByteArray &datagram, bool suppress, bool alternativePort)
{
    m_relays.sendToExternalGui(datagram, suppress, alternativePort);
}

void CHtmlInterfForParam::sendStatusItem(const QString &key, const QString &value, int number)
{
    // Every status item is tagged with the current sounder's type and serial.
    const tagSEchosounderId current = currentSounder();
    m_relays.sendStatusItem(current.soundertype, current.serialnumber, key, value, number);
}

QString CHtmlInterfForParam::getErrorText(int code) const
{
    return pageErrorText(code);
}

void CHtmlInterfForParam::onDetectedSounders(const QByteArray &datagram, bool notEmpty)
{
    m_detection->onDetectedSounders(datagram, notEmpty);
}
bool CHtmlInterfForParam::updateMcastInfo(const QByteArray &datagram, bool force)
{
    return m_detection->updateMcastInfo(datagram, force);
}
void CHtmlInterfForParam::reloadESStatusMap()
{
    m_statusMap->reloadESStatusMap();
}
void CHtmlInterfForParam::resetRuntimeStates()
{
    m_statusMap->resetRuntimeStates();
}
void CHtmlInterfForParam::saveESStausMap()
{
    m_statusMap->saveESStausMap();
}
QString CHtmlInterfForParam::buildSounderListText() const
{
    return QString::fromStdString(m_statusMap->buildSounderListText());
}


tagSEchosounderId CHtmlInterfForParam::currentSounder() const
{
    return m_statusMap->currentSounder();
}
QString CHtmlInterfForParam::currentSounderName() const
{
    const tagSESounderStat *record = m_statusMap->record(m_statusMap->currentSounder());
    // Empty when the current sounder has no record.
    return record ? QString::fromLatin1(record->name.c_str()) : QString();
}
bool CHtmlInterfForParam::matchesActiveSounder(int soundertype, int serialnumber) const
{
    const tagSEchosounderId current = m_statusMap->currentSounder();
    // A zero active type never matches, and the serial must be equal. For example, active 12/5
    // against 13/5 matches only if the families agree.
    if (current.soundertype == 0 || current.serialnumber != serialnumber)
        return false;
    return current.soundertype == soundertype || isSameSounderFamily(current.soundertype, soundertype);
}
std::optional<tagSEchosounderId> CHtmlInterfForParam::findSounderIdByName(const QString &name) const
{
    const QByteArray text = name.toLatin1();
    // The name is compared as Latin-1 bytes; a negative key means no sounder has that name.
    const int key = m_statusMap->findSounderByName(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    const tagSESounderStat *record = key < 0 ? nullptr : m_statusMap->record(key);
    if (!record)
        return std::nullopt;
    return record->id();
}
QStringList CHtmlInterfForParam::puAddresses() const
{
    QStringList addresses;
    for (const auto &entry : m_statusMap->records())
        if (!entry.second->ip.empty())
            addresses << QString::fromLatin1(entry.second->ip.c_str());
    return addresses;
}

namespace {

CEdgeRelay::EInterval edgeIntervalOf(EEdgeInterval which)
{
    switch (which) {
    case EEdgeInterval::General: return CEdgeRelay::General;
    case EEdgeInterval::Type7: return CEdgeRelay::Type7;
    case EEdgeInterval::Type11: return CEdgeRelay::Type11;
    case EEdgeInterval::Types1And2: return CEdgeRelay::Types1And2;
    }
    // Any value outside the four listed cases falls back to the general interval.
    return CEdgeRelay::General;
}

} // namespace

int CHtmlInterfForParam::edgeInterval(EEdgeInterval which) const
{
    return m_edgeRelay.interval(edgeIntervalOf(which));
}

void CHtmlInterfForParam::setEdgeInterval(EEdgeInterval which, int ms)
{
    m_edgeRelay.setInterval(edgeIntervalOf(which), ms);
}

int CHtmlInterfForParam::startCCU(bool supervised)
{
    // The supervisor's success becomes 0 and failure -1, the page interface's return convention.
    return m_supervisor->startCCU(supervised) ? 0 : -1;
}

int CHtmlInterfForParam::startWebServer(bool supervised)
{
    return m_supervisor->startWebServer(supervised) ? 0 : -1;
}

void CHtmlInterfForParam::startSsvProcess()
{
    m_supervisor->startSsvProcess();
}

bool CHtmlInterfForParam::fnUpdateQaMainappRT(int soundertype, int serialnumber, QString &page, QString &status,
                                              QString &extra)
{
    return m_mainApp->fnUpdateQaMainappRT(soundertype, serialnumber, page, status, extra);
}

QString CHtmlInterfForParam::guiIniPath() const
{
    return m_mainApp->guiIniPath();
}

QString CHtmlInterfForParam::readGuiSetting(const QString &group, const QString &key) const
{
    return m_mainApp->readGuiSetting(group, key);
}
