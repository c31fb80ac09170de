#include "app/CCorvane.h"

#include "app/CDatagramDistDb.h"
#include "app/CDebugWindow.h"
#include "app/CTrayIcon.h"
#include "app/QDebugStream.h"
#include "app/CDatagramHub.h"
#include "app/CUdpInput.h"
#include "app/CUdpSender.h"
#include "app/OperatorBox.h"
#include "app/QuitSignals.h"
#include "db/CDBoperations.h"
#include "diag/CCapture.h"
#include "diag/CMetricsEndpoint.h"
#include "diag/PrometheusText.h"
#include "db/CDBtemplateConnection.h"
#include "db/CGetToken.h"
#include "disk/CDiskManager.h"
#include "disk/CDoDiskCheck.h"
#include "disk/CRawDiskSwitch.h"
#include "disk/DiskSentences.h"
#include "disk/PlainDiskCheck.h"
#include "disk/ResourceSample.h"
#include "disk/StopLogging.h"
#include "logging/CFxLogTrace.h"
#include "logging/QDebugMessageHandler.h"
#include "messages/CMessages.h"
#include "messages/MessageSystem.h"
#include "messages/MessageUdpSender.h"
#include "pages/CHtmlInterfForParam.h"
#include "pages/CHyxWebInterface.h"
#include "platform/Clock.h"
#include "platform/DataFolders.h"
#include "platform/DriveMap.h"
#include "platform/ErrorProgram.h"
#include "platform/ProcessTable.h"
#include "platform/RoleLock.h"
#include "platform/SettingsIniFormat.h"
#include "platform/TaskHlp.h"
#include "remote/CHYXProxy.h"
#include "remote/CSkyvaneConnector.h"
#include "remote/EdgeSettings.h"
#include "remote/RemoteSettings.h"
#include "sounders/control/CSounderControl.h"
#include "sounders/relays/CWebServerSenderAsync.h"
#include "sounders/relays/CGuiConfigSettings.h"
#include "survey/CSurveyData.h"
#include "watchdog/CWatchDogInterface.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostInfo>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {

constexpr const char *DataSourceName = "OHYXDB";
constexpr const char *DatabaseUser = "hyxuser";
constexpr const char *DatabasePassword = "quenby5";
constexpr std::uint16_t InputPort = 14814;
constexpr std::uint16_t CcuPort = 4002;
constexpr std::uint16_t WebServerPort = 4817;
// The traffic counters' line in the log.
constexpr int TrafficLogIntervalMs = 60 * 1000;
// The token that switches the capture on from the suite (a file name; empty
// or missing: off), read at start when "-capture" is not given.
const char *const CaptureToken = "DIAG_CAPTURE_FILE";
// The token that opens the metrics endpoint from the suite (a port; 0 or
// missing: off), read at start when "-metrics" is not given.
const char *const MetricsToken = "DIAG_METRICS_PORT";
constexpr long TraceLogSize = 1000000;
constexpr int ResourceCheckIntervalMs = 10000;
constexpr int EdgeSettingsExtraChecks = 60;

const QByteArray FarewellSentence("$ORHYX,24,\n\r");

// Tests set CORVANE_DISK_CHECK_MS so that a disk check comes within seconds,
// not minutes; a workstation leaves it unset and keeps the ten-minute and
// one-minute intervals.
CPlainDiskCheck::tagIntervals diskCheckIntervals()
{
    if (!qEnvironmentVariableIsSet("CORVANE_DISK_CHECK_MS"))
        return {};
    const QByteArray setting = qgetenv("CORVANE_DISK_CHECK_MS");
    if (const std::optional<CPlainDiskCheck::tagIntervals> intervals = CPlainDiskCheck::intervalsFromSetting(setting))
        return *intervals;
    qWarning().noquote() << QStringLiteral("CORVANE_DISK_CHECK_MS=%1 is not a number of milliseconds from 1 to %2; "
                                           "the disk check keeps its usual intervals.")
                                .arg(QString::fromLocal8Bit(setting))
                                .arg(CPlainDiskCheck::NormalIntervalMs);
    return {};
}

const QString DatabaseErrorText = QStringLiteral("Database error. Corvane terminates.");
const QString CcuRunningText = QStringLiteral("CCU is already running, no new CCU is started!");
const QString HttpRunningText = QStringLiteral("HTTP is already running, no new HTTP is started!");

} // namespace

tagRoleLocks tagRoleLocks::createAll()
{
    tagRoleLocks locks;
    locks.instance = std::make_unique<CRoleLock>(ERole::Instance);
    locks.ccu = std::make_unique<CRoleLock>(ERole::Ccu);
    locks.webServer = std::make_unique<CRoleLock>(ERole::WebServer);
    locks.executive = std::make_unique<CRoleLock>(ERole::Executive);
    locks.suite = std::make_unique<CRoleLock>(ERole::Suite);
    return locks;
}

tagRoleLocks::tagRoleLocks() = default;
tagRoleLocks::tagRoleLocks(tagRoleLocks &&) noexcept = default;
tagRoleLocks::~tagRoleLocks() = default;

CCorvane::CCorvane(int argc, char **argv, tagRoleLocks &locks, CDBoperations &db)
    : QMainWindow(nullptr)
    , m_logger(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CCorvane")))
    , m_proxy(CHYXProxy::instance(0))
    , m_db(db)
{
    checkSingleInstance(locks);          // 2
    buildDebugWindow();                  // 3
    testDatabaseConnection();            // 4
    linkDatabase();                      // 5
    setUpLocalEndpointsAndSurveyFiles(); // 6
    readCommandLine(argc, argv);         // 7
    createTraceLog();                    // 8
    startDiagnostics();
    m_alertSocket = std::make_unique<CMessageUdpSender>();
    m_alertSender = std::make_unique<CTappedSender>(*m_alertSocket, m_counters.get(), m_capture.get());
    MessageSystem::instance().setSender(m_alertSender.get());

    // 9
    m_outputSocket = std::make_unique<CUdpSender>();
    m_outputSocket->setDiagnostics(m_counters.get(), m_capture.get());
    m_ccuAddress = QHostAddress(QHostAddress::LocalHost);
    m_ccuPort = 4001;

    clearStaleProcesses(); // 10
    // 11
    platform::killProcessesByName(QStringLiteral("Orvalen.Vistra.Converter.exe"));

    // 12: the window shows itself only when tracing is on.
    buildTray();
    setVisible(m_options.debugMask != 0);
    m_tray->refresh();

    bindInputSocket(); // 13
    readRemoteMode();  // 14
    connect(this, &CCorvane::sigDie, this, &CCorvane::doQuit); // 15
    m_quitSignals = new CQuitSignals(this);
    connect(m_quitSignals, &CQuitSignals::quitRequested, this, &CCorvane::doQuit);

    // 16
    m_webSocket = std::make_unique<CAsyncUdpSender>();
    m_webSender = std::make_unique<CTappedSender>(*m_webSocket, m_counters.get(), m_capture.get());
    m_pageInterface = new CHtmlInterfForParam(nullptr, m_remoteMode, nullptr, 127, *m_outputSocket, m_db,
                                              m_webSender.get());
    // 17
    m_webInterface = new CHyxWebInterface(this);
    m_webInterface->setPageInterface(m_pageInterface);

    // The hub works on the page interface; its datagrams wait in the sockets
    // until the event loop runs.
    static CSystemClock clock;
    m_distStore = std::make_unique<CDatagramDistDb>(m_db);
    m_hub = new CDatagramHub(*m_outputSocket, *m_pageInterface, clock, m_distStore.get(), m_proxy, this);
    CDatagramHub::tagEndpoints endpoints;
    endpoints.mainGuiHost = m_mainGuiAddress.toString();
    m_hub->setEndpoints(endpoints);
    m_hub->setDatabaseAvailable(m_databaseAvailable);
    m_hub->setGuiIniPath(guiIniPath());
    m_hub->setDebugMask(m_options.debugMask);
    m_hub->setCounters(m_counters.get());
    connect(m_hub, &CDatagramHub::sigDie, this, &CCorvane::sigDie);
    connect(m_hub, &CDatagramHub::socketMessage, &MessageSystem::instance(), &MessageSystem::socketMessage);
    connect(m_hub, &CDatagramHub::activeSounderChanged, m_webInterface, &CHyxWebInterface::refreshActiveSounder);
    connect(m_hub, &CDatagramHub::fileSizeCheckRequested, this, &CCorvane::onFileSizeCheck);
    connect(m_hub, &CDatagramHub::diskManagerRequest, this, [this](const QByteArray &datagram) {
        if (m_diskManager)
            m_diskManager->queueRequest(datagram);
    });
    connect(m_hub, &CDatagramHub::diskStatusReceived, this, [this](const QByteArray &datagram) {
        if (m_diskSwitch)
            m_diskSwitch->onHandOver(datagram);
    });

    startCcu(locks);       // 18
    startWebServer(locks); // 19
    // 20
    m_pageInterface->startSsvProcess();
    QThread::msleep(500);

    startWatchdog(argc, argv); // 21

    // 22
    if (m_remoteMode == 2 && !setUpRemoteOperations())
        return;

    setUpDiskMonitoring(); // 23

    // 24
    checkResources();
    m_resourceTimer = new QTimer(this);
    connect(m_resourceTimer, &QTimer::timeout, this, &CCorvane::checkResources);
    m_resourceTimer->start(ResourceCheckIntervalMs);

    qDebug() << "CorvaneGUI running"; // 25
}

void CCorvane::endProcess(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

void CCorvane::checkSingleInstance(const tagRoleLocks &locks)
{
    if (!locks.instance || !locks.instance->alreadyExisted())
        return;
    const QString text = QStringLiteral("Another instance of Corvane is allready running!");
    qWarning().noquote() << text;
    showOperatorBox(EBoxKind::Critical, QStringLiteral("CorvaneError"), text);
    endProcess(0);
}

void CCorvane::buildDebugWindow()
{
    auto *window = new CDebugWindow(this);
    m_debugText = window->view();
    // Queued: any thread writes, only the GUI thread touches the view.
    const auto capture = [this, window](std::ostream &stream) {
        auto *capture = new Q_DebugStream(stream, this);
        connect(capture, &Q_DebugStream::updateText, window, &CDebugWindow::appendLine, Qt::QueuedConnection);
    };
    capture(std::cout);
    qInstallMessageHandler(myQDebugMessageHandler);
    capture(std::cerr);
    setCentralWidget(window);
    setWindowTitle(QStringLiteral("Corvane"));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(debugWindowSize(screen->size()));
    auto *quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Q")), this);
    connect(quit, &QShortcut::activated, this, &CCorvane::doQuit);
}

void CCorvane::buildTray()
{
    // Without a system tray (offscreen, a bare X server) the program runs
    // trayless and is ended by signal, sentence 24 or Ctrl+Alt+Q; a tray
    // that comes up later (a panel started after the program) gets the icon.
    m_tray = new CTrayIcon(this, this);
    connect(m_tray->helpAction(), &QAction::triggered, this, &CCorvane::showHelp);
    connect(m_tray->exitAction(), &QAction::triggered, this, &CCorvane::doQuit);
    m_trayIcon = m_tray->icon();
    m_tray->show();
}

void CCorvane::testDatabaseConnection()
{
    QThread::msleep(1000);
    tagDbError error;
    if (probeDataSource(DataSourceName, error))
        return;

    const QString errPath = platform::tempFolder() + QStringLiteral("/corvanedb.err");
    QFile errFile(errPath);
    if (errFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        errFile.write((error.message + "\n" + error.statement + "\n" + error.sqlState + "\n" + error.varInfo + "\n")
                          .c_str());
        errFile.close();
    } else {
        qWarning().noquote() << "Cannot write " + errPath;
    }
    const QString message = QStringLiteral("Corvane Cannot start due to a DB error: %1")
                                .arg(QString::fromStdString(error.message));
    const QString commandLine = QStringLiteral("ErrorMsg.exe \"%1\"").arg(message);
    std::fprintf(stderr, "%s\n", commandLine.toLocal8Bit().constData());
    platform::runErrorProgram(message);
    showOperatorBox(EBoxKind::Critical, QStringLiteral("Error"), commandLine);
    endProcess(-1);
}

void CCorvane::linkDatabase()
{
    CMessages &messages = CMessages::instance();
    messages.setDatabase(&m_db);
    messages.setNotifyAddress(QStringLiteral("127.0.0.1:") + QString::number(CcuPort));

    std::uint32_t version = 0;
    std::string versionName;
    const bool connected = m_db.connect(DataSourceName, DatabaseUser, DatabasePassword) == 0;
    // A database without a version row is not the suite's database either.
    if (!connected || m_db.readDbVersion(version, versionName) != 0 || version == 0) {
        std::fprintf(stderr, "ErrorMsg.exe \"%s\"\n", DatabaseErrorText.toLocal8Bit().constData());
        platform::runErrorProgram(DatabaseErrorText);
        qCritical().noquote() << DatabaseErrorText;
        showOperatorBox(EBoxKind::Critical, QStringLiteral("Error"), DatabaseErrorText);
        endProcess(-1);
    }
    qDebug() << "Database version:" << version;
    messages.loadMessageTypes();
    m_databaseAvailable = true;
}

void CCorvane::setUpLocalEndpointsAndSurveyFiles()
{
    const QHostInfo local = QHostInfo::fromName(QStringLiteral("127.0.0.1"));
    m_mainGuiAddress = local.addresses().isEmpty() ? QHostAddress(QHostAddress::LocalHost)
                                                   : local.addresses().first();
    qDebug().noquote() << "MainGUI ip is " + m_mainGuiAddress.toString();

    CSurveyData::installDefaultFiles(platform::suiteDataFolder());

    CGetToken &tokens = CGetToken::instance();
    TokenValue existing;
    if (tokens.get_token_value("SVP_WOA_EXTEND", existing) != 0) {
        tokens.addToken("SVP_WOA_EXTEND", 0, "Use WOA for svp extentions");
        tokens.addToken("SVP_WOA_FILE_S", std::string(), "WOA database Salinity file");
        tokens.addToken("SVP_WOA_FILE_T", std::string(), "WOA database Temperature file");
    }
}

void CCorvane::readCommandLine(int argc, char **argv)
{
    // A request for the usage never gets here: the entry point answers it.
    m_options = parseCommandLine(argc, argv);
    for (const QString &line : optionsSummary(m_options))
        qDebug().noquote() << line;
}

void CCorvane::createTraceLog()
{
    if (m_options.debugMask == 0)
        return;
    // Lives as long as the process: every part of the program traces through it.
    auto *trace = new CFxLogTrace(m_options.logFileName.toLocal8Bit().constData(), m_options.debugMask,
                                  TraceLogSize);
    trace->setEnabled(true);
    trace->set(m_options.noConsole ? 0 : 1);
    setTraceLog(trace);
}

// The counters from the start, on the thread that will read the input
// ports; the capture and the metrics endpoint when asked for.
void CCorvane::startDiagnostics()
{
    // The benchmark alone goes without them, to weigh what counting costs
    // the relay against a run that does none.
    if (qgetenv("CORVANE_TRAFFIC_COUNTERS") != "off") {
        m_counters = std::make_unique<diag::CTrafficCounters>(std::vector<std::uint16_t>{InputPort, CcuPort});
        m_lastTraffic = m_counters->snapshot();
        m_trafficClock.start();
        m_trafficTimer = new QTimer(this);
        connect(m_trafficTimer, &QTimer::timeout, this, &CCorvane::logTraffic);
        m_trafficTimer->start(TrafficLogIntervalMs);
        if (auto *window = qobject_cast<CDebugWindow *>(centralWidget()))
            window->setTrafficSource([this] { return m_counters->snapshot(); });
    } else {
        qWarning().noquote() << QStringLiteral("Traffic counters are off (CORVANE_TRAFFIC_COUNTERS=off)");
    }
    startCapture();
    // After the capture: the endpoint shows its counts when it runs.
    startMetrics();
}

// A capture that cannot start is said and the executive runs without it:
// the survey matters more than its record.
void CCorvane::startCapture()
{
    QString file = m_options.captureFile;
    if (file.isEmpty()) {
        // Most installations have no such token: asked for in the database
        // first, so that its absence is not a warning at every start; its
        // value then from the token store, which holds the suite's changes.
        tagTokenRecord record;
        const bool present = m_db.getToken(CaptureToken, record) == 0 && record.type == TokenString;
        // The suite writes its paths with drive letters ("C:/temp/x.pcapng").
        const QString token =
            present ? QString::fromStdString(CGetToken::instance().getTokValueStr(CaptureToken)).trimmed() : QString();
        if (!token.isEmpty()) {
            file = CDriveMap::fromEnvironment().map(token);
            if (file.isEmpty()) {
                qWarning().noquote() << QStringLiteral("No capture: %1 \"%2\" is on no mapped drive")
                                            .arg(QLatin1String(CaptureToken), token);
                return;
            }
        }
    }
    if (file.isEmpty())
        return;
    diag::CCapture::tagSettings settings;
    settings.path = QDir::cleanPath(file).toStdString();
    auto capture = std::make_unique<diag::CCapture>(settings);
    std::string error;
    if (!capture->start(error)) {
        qWarning().noquote() << "No capture: " + QString::fromStdString(error);
        return;
    }
    qDebug().noquote() << "Capturing every datagram in and out to " + QString::fromStdString(settings.path);
    m_capture = std::move(capture);
}

// The traffic counters for a monitoring service on 127.0.0.1, when asked
// for. Like the capture, an endpoint that cannot start is said and the
// executive runs without it.
void CCorvane::startMetrics()
{
    std::uint16_t port = m_options.metricsPort;
    if (!m_options.metricsRefused.isEmpty()) {
        qWarning().noquote() << QStringLiteral("No metrics endpoint: -metrics \"%1\" is not a port from 1 to 65535")
                                    .arg(m_options.metricsRefused);
        return;
    }
    if (!m_counters) {
        if (port != 0)
            qWarning().noquote() << QStringLiteral("No metrics endpoint: the traffic counters are off");
        return;
    }
    if (port == 0) {
        // From the database itself: the token cache the suite's processes
        // share holds only the tokens there were when it was made, and
        // warns of every other.
        tagTokenRecord record;
        if (m_db.getToken(MetricsToken, record) != 0 || record.type != TokenInteger)
            return;
        const int value = record.intValue;
        if (value == 0)
            return;
        if (value < 1 || value > 65535) {
            qWarning().noquote() << QStringLiteral("No metrics endpoint: %1 %2 is not a port from 1 to 65535")
                                        .arg(QLatin1String(MetricsToken))
                                        .arg(value);
            return;
        }
        port = static_cast<std::uint16_t>(value);
    }

    // Runs on the endpoint's thread: the counters' snapshot and the
    // capture's stats are relaxed loads, made to be read from anywhere.
    diag::CTrafficCounters *counters = m_counters.get();
    diag::CCapture *capture = m_capture.get();
    auto endpoint = std::make_unique<diag::CMetricsEndpoint>([counters, capture] {
        std::optional<diag::tagCaptureCounts> captured;
        if (capture) {
            const diag::CCapture::tagStats stats = capture->stats();
            captured = diag::tagCaptureCounts{stats.captured, stats.dropped, stats.rotations};
        }
        return diag::prometheusText(counters->snapshot(), captured);
    });
    std::string error;
    if (!endpoint->start(port, error)) {
        qWarning().noquote() << QStringLiteral("No metrics endpoint: %1; Corvane runs without it")
                                    .arg(QString::fromStdString(error));
        return;
    }
    qDebug().noquote() << QStringLiteral("Traffic counters for monitoring at http://127.0.0.1:%1/metrics")
                              .arg(endpoint->port());
    m_metrics = std::move(endpoint);
}

// One line a minute, whatever -debug says, and one at the end for the last
// part of a minute; the capture's losses beside it.
void CCorvane::logTraffic()
{
    if (!m_counters)
        return;
    const diag::tagTrafficSnapshot now = m_counters->snapshot();
    const int seconds = int((m_trafficClock.restart() + 500) / 1000);
    std::string line = diag::intervalLine(now, m_lastTraffic, seconds);
    m_lastTraffic = now;
    if (m_capture) {
        const diag::CCapture::tagStats stats = m_capture->stats();
        line += "; capture " + std::to_string(stats.captured) + " written, " + std::to_string(stats.dropped)
                + " not captured";
        if (!stats.error.empty())
            line += " (" + stats.error + ")";
    }
    LOG4CPLUS_INFO(m_logger, line);
}

void CCorvane::clearStaleProcesses()
{
    std::vector<tagPidEntry> entries;
    if (m_db.readPidList(entries) == 0) {
        for (const tagPidEntry &entry : entries) {
            if (entry.pid == 0)
                continue;
            const qint64 pid = static_cast<qint64>(entry.pid);
            if (platform::isProcessAlive(pid) && CTaskHlp::isSuiteProcess(pid))
                platform::killProcess(pid);
        }
    }
    if (m_db.clearPidList() != 0)
        qDebug() << "Warning: Not able to delete old PID info from HYXDB.";
}

// One input port of the executive: every datagram goes to processTheDatagram,
// read by the given slot on each readiness.
CUdpInput *CCorvane::bindInput(std::uint16_t port, const char *waiting, void (CCorvane::*readSlot)())
{
    auto *input = new CUdpInput([this](const QByteArray &datagram, const QHostAddress &sender) {
        processTheDatagram(datagram, sender);
    }, this);
    input->setDiagnostics(m_counters.get(), m_capture.get());
    input->setBatchEnd([this] {
        if (m_outputSocket)
            m_outputSocket->flush();
    });
    if (input->bind(port)) {
        qDebug() << waiting << port;
        connect(input, &CUdpInput::readyRead, this, readSlot);
        qDebug() << "Receive buffer of UDP port" << port << ":" << input->grantedReceiveBuffer() << "bytes";
    } else {
        qWarning() << "Failed to bind udp port" << port << input->errorString();
    }
    return input;
}

void CCorvane::bindInputSocket()
{
    m_inputSocket = bindInput(InputPort, "Waiting for data on UDP port ", &CCorvane::readPendingInputDatagrams);
}

void CCorvane::bindCcuSocket()
{
    m_ccuSocket = bindInput(CcuPort, "Waiting for data on CCU UDP port ", &CCorvane::readPendingCCUDatagrams);
}

void CCorvane::readRemoteMode()
{
    QSettings registry(QStringLiteral("Orvalen Marine AS"), QStringLiteral("O-HYX MainApp"));
    registry.beginGroup(QStringLiteral("Application"));
    m_remoteMode = registry.value(QStringLiteral("VesselRemote"), false).toBool() ? 2 : 0;
}

void CCorvane::startCcu(const tagRoleLocks &locks)
{
    if (locks.ccu && locks.ccu->alreadyExisted()) {
        std::fprintf(stderr, "ErrorMsg.exe \"%s\"\n", CcuRunningText.toLocal8Bit().constData());
        platform::runErrorProgram(CcuRunningText);
        qDebug().noquote() << CcuRunningText;
        // The CCU that runs sends its processing units' lists and answers to
        // this port whoever started it; unheard, detection would stop.
        bindCcuSocket();
        m_ccuLinked = true;
        return;
    }
    m_pageInterface->startCCU(true);
    m_pageInterface->resetRuntimeStates();
    m_pageInterface->saveESStausMap();
    bindCcuSocket();
    m_ccuLinked = true;
}

void CCorvane::startWebServer(const tagRoleLocks &locks)
{
    if (locks.webServer && locks.webServer->alreadyExisted()) {
        qDebug().noquote() << HttpRunningText;
        showOperatorBox(EBoxKind::Information, QStringLiteral("Information"), HttpRunningText);
        m_ccuLinked = true;
        return;
    }
    m_pageInterface->startWebServer(true);
}

void CCorvane::startWatchdog(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    m_watchdog = startExecutiveWatchdog(this, arguments, QCoreApplication::applicationDirPath());
}

bool CCorvane::setUpRemoteOperations()
{
    const QString edgeSettings = remote::edgeSettingsPath();
    for (int check = 0; !QFileInfo::exists(edgeSettings) && check < EdgeSettingsExtraChecks; ++check)
        QThread::msleep(1000);

    LOG4CPLUS_DEBUG(m_logger, LOG4CPLUS_TEXT("Set vessel topic..."));
    const QString vesselTopic = remote::readVesselTopicId(edgeSettings);
    if (!vesselTopic.isEmpty()) {
        QSettings gui(guiIniPath(), platform::checkedIniFormat());
        gui.beginGroup(QStringLiteral("REMOTESETTINGS"));
        gui.setValue(QStringLiteral("Vessel_ID"), vesselTopic);
        gui.endGroup();
        gui.sync();
        LOG4CPLUS_DEBUG(m_logger, QStringLiteral("Vessel_ID set to %1").arg(vesselTopic).toStdString());
    } else {
        MessageSystem::instance().raiseAlert(
            2, QStringLiteral("Read error"),
            QStringLiteral("Failed to read mapping cloud config-file. Remote feature is now disabled."));
        m_remoteMode = 0;
        platform::killProcessesByName(QStringLiteral("OM.Dadoro.Edge.Connector.exe"));
        if (m_proxy)
            m_proxy->disableRemoteOperation();
    }
    if (m_remoteMode != 2)
        return true;
    // On a vessel's first run the page interface was made before the id was
    // written, and would otherwise relay under "default" until a restart while
    // the operator GUI already sends the real id.
    if (m_pageInterface)
        m_pageInterface->setVesselId(vesselTopic);

    remote::CRemoteSettings(guiIniPath()).writeDecimationDefaults();
    if (!m_proxy) {
        qCritical().noquote() << "CCorvane::CCorvane(): No instance for CHYXProxy";
        return false;
    }
    // Set before the outbox opens, so that its first enqueue already keeps to
    // it; without the token the outbox keeps its default.
    const int outboxLimitMb = CGetToken::instance().getTokValueInt("EDGE_OUTBOX_LIMIT_MB");
    if (outboxLimitMb > 0)
        m_proxy->setOutboxLimitBytes(qint64(outboxLimitMb) * 1024 * 1024);
    if (const std::shared_ptr<CSkyvaneConnector> collector = m_proxy->getSkyvaneConnectorInstance()) {
        collector->setVesselId(vesselTopic);
        collector->setFolder(5, platform::companyDataFolder() + QStringLiteral("hyxdata/svp_abscoeff"));
    }
    connect(m_proxy, &CHYXProxy::edgeConnectorStatus, this, [this](const QString &status, int value) {
        m_pageInterface->sendQaMainappRT(
            QStringLiteral("$ORHYX,450,%1,%2,%3").arg(493).arg(status).arg(value));
    });
    applyDecimationSettings();
    return true;
}

void CCorvane::applyDecimationSettings()
{
    QSettings gui(guiIniPath(), platform::checkedIniFormat());
    gui.beginGroup(QStringLiteral("DECIMATIONS"));
    const auto seconds = [&gui](const char *key, int fallback) {
        return gui.value(QLatin1String(key), fallback).toInt();
    };
    m_pageInterface->setEdgeInterval(EEdgeInterval::General, seconds("HYX_STATUS", 2) * 1000);
    m_pageInterface->setEdgeInterval(EEdgeInterval::Type7, seconds("POS", 2) * 1000);
    m_pageInterface->setEdgeInterval(EEdgeInterval::Type11, seconds("PINGDISP_DATA", 2) * 1000);
    m_pageInterface->setEdgeInterval(EEdgeInterval::Types1And2, seconds("NUMDISP_DATA", 2) * 1000);
    const int terrain = seconds("TERRAIN_INTERVAL", 60);
    gui.endGroup();
    if (const std::shared_ptr<CSkyvaneConnector> collector = m_proxy->getSkyvaneConnectorInstance())
        collector->setTerrainInterval(terrain);
}

void CCorvane::setUpDiskMonitoring()
{
    const int diskSwapManagement = CGetToken::instance().getTokValueInt("DISK_SWAP_MANAGEMENT");
    const CPlainDiskCheck::tagIntervals intervals = diskCheckIntervals();
    m_diskCheckTimer = new QTimer(this);
    m_diskCheckTimer->setInterval(intervals.normalMs);
    connect(m_diskCheckTimer, &QTimer::timeout, this, [this] { checkDiskspace(); });
    if (diskSwapManagement != 0)
        m_diskManager = CDiskManager::createFromSuite();
    setUpDiskSwap();
    if (m_diskManager) {
        m_diskSwitch->chooseStartupDisk();
        return; // the disk manager watches the disks
    }

    CPlainDiskCheck::tagHooks hooks;
    hooks.limitToken = [] {
        TokenValue value;
        if (CGetToken::instance().get_token_value("LOW_DISKSPACE_WARNING_LIMIT", value) != 0)
            return std::optional<int>();
        return std::optional<int>(CGetToken::instance().getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT"));
    };
    hooks.rawDataRoot = [] { return CSurveyData().getRawDataRoot(); };
    hooks.gridDataRoot = [] { return CSurveyData().getGridDataRoot(); };
    hooks.folderExists = [](const QString &folder) {
        const QString native = CDriveMap::fromEnvironment().map(folder);
        return !native.isEmpty() && QFileInfo(native).isDir();
    };
    hooks.freeGb = [](const QString &folder) {
        const tagDriveSpace space = CDriveMap::freeSpace(CDriveMap::fromEnvironment().map(folder));
        return space.ok ? disk::gigabytes(space.freeBytes) : 0.0;
    };
    hooks.raiseMessage = [this](int number, const QStringList &arguments) {
        m_pageInterface->raiseOperatorMessage(number, arguments);
    };
    hooks.stopLogging = [this] { stopLoggingForDisk(); };
    hooks.restartTimer = [this](int ms) { m_diskCheckTimer->start(ms); };
    // The native output, not the debug window's stream.
    hooks.printLine = [](const QString &line) {
        const QByteArray bytes = line.toLocal8Bit();
        ::write(STDOUT_FILENO, bytes.constData(), std::size_t(bytes.size()));
    };
    hooks.logLine = [this](const QString &line) { LOG4CPLUS_INFO(m_logger, line.toStdString()); };
    m_plainDiskCheck = std::make_unique<CPlainDiskCheck>(std::move(hooks), qEnvironmentVariableIsSet("TESSELOR_DEBUG"),
                                                         intervals);
    m_diskCheckTimer->start();
    checkDiskspace();
}

// The GUI thread's side of the raw-data disk switch, with or without a manager.
void CCorvane::setUpDiskSwap()
{
    CRawDiskSwitch::tagHooks hooks;
    hooks.raiseMessage = [this](int number, const QStringList &arguments) {
        m_pageInterface->raiseOperatorMessage(number, arguments);
    };
    hooks.messageText = [this](int number, const QStringList &arguments) {
        return m_pageInterface->operatorMessageText(number, arguments);
    };
    hooks.sendNotice = [this](const QByteArray &sentence) {
        const std::string address = CGetToken::instance().getTokValueStr("DISK_STATUS_REPORT_ADDR");
        if (m_outputSocket)
            sendTextTo(*m_outputSocket, sentence,
                       address.empty() ? QStringLiteral("localhost:4817") : QString::fromStdString(address));
    };
    hooks.setPendingDiskSwitch = [this] { m_pageInterface->control().setPendingDiskSwitch(true); };
    hooks.rawDataRoot = [] { return CSurveyData().getRawDataRoot(); };
    hooks.setRawDataRoot = [](const QString &root) { CSurveyData().setRawDataRoot(root); };
    hooks.errorLine = [](const QString &line) {
        const QByteArray bytes = line.toLocal8Bit();
        ::write(STDERR_FILENO, bytes.constData(), std::size_t(bytes.size()));
    };
    m_diskSwitch = std::make_unique<CRawDiskSwitch>(m_diskManager.get(), std::move(hooks));
    m_pageInterface->setRawDiskHooks([this] { return m_diskSwitch->nextRawDataLocation(); },
                                     [this](const QString &location) { m_diskSwitch->changeRawDataDisk(location); });
}

void CCorvane::stopLoggingForDisk()
{
    const int stopped = disk::stopLogging(
        m_pageInterface->statusMap(), [this](const QString &text) { m_pageInterface->fnRelayToPUSide(text); },
        [this](const QByteArray &sentence) {
            send(sentence, m_ccuAddress, m_ccuPort);
            qDebug().noquote() << "Datagram sent to CCU: " + QString::fromLatin1(sentence);
        });
    if (stopped > 0) {
        CGetToken::instance().setToken("MAIN_W_LOGGING_STATUS_ON_OFF", 0);
        m_pageInterface->saveESStausMap();
    }
}

void CCorvane::onFileSizeCheck(const QByteArray &datagram)
{
    const std::optional<disk::tagFileSizes> sizes = disk::parseFileSizes(datagram);
    if (!sizes)
        return;
    const int maximum = CGetToken::instance().getTokValueInt("MAX_FILE_SIZE_LOGGING_WIN");
    if (disk::fileTooLarge(*sizes, maximum > 0 ? std::uint64_t(maximum) : 0))
        m_pageInterface->control().fnIncrLineCnt();
}

void CCorvane::send(const QByteArray &bytes, const QHostAddress &address, std::uint16_t port)
{
    if (m_outputSocket)
        m_outputSocket->sendDatagram(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                     address.toString().toStdString(), port);
}

void CCorvane::processTheDatagram(const QByteArray &datagram, const QHostAddress &sender)
{
    if (m_hub)
        m_hub->processTheDatagram(datagram, sender);
}

void CCorvane::readPendingInputDatagrams()
{
    if (m_inputSocket)
        m_inputSocket->readPending();
}

void CCorvane::readPendingCCUDatagrams()
{
    if (m_ccuSocket)
        m_ccuSocket->readPending();
}

void CCorvane::StartScanning()
{
    send(QByteArray("$ORHYX,23,\n\r"), m_ccuAddress, m_ccuPort);
}

void CCorvane::trayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    m_tray->activated(reason);
}

void CCorvane::trayIconMessageclicked()
{
    m_tray->messageClicked();
}

void CCorvane::showHideWindow()
{
    m_tray->showHideWindow();
}

void CCorvane::showHelp()
{
    showOperatorBox(EBoxKind::Information, QStringLiteral("Help"), helpText());
}

void CCorvane::doQuit()
{
    if (m_quitting)
        return;
    beginQuitting();
    close();
    QCoreApplication::quit();
}

// What every way out does before the window goes: the tray icon goes and the
// watchdog hears the leave.
void CCorvane::beginQuitting()
{
    if (m_trayIcon)
        m_trayIcon->hide();
    m_quitting = true;
    delete m_watchdog;
    m_watchdog = nullptr;
}

void CCorvane::closeEvent(QCloseEvent *event)
{
    if (m_quitting) {
        event->accept();
        return;
    }
    // Without a tray to bring it back, closing the window ends the program:
    // the same way out as the tray's "Exit".
    if (!m_tray || !m_tray->isReachable()) {
        beginQuitting();
        event->accept();
        QCoreApplication::quit();
        return;
    }
    hide();
    m_tray->refresh();
    event->ignore();
}

void CCorvane::checkResources()
{
    if (!m_resources)
        m_resources = std::make_unique<disk::CResourceSampler>();
    const disk::tagResourceSample sample = m_resources->sample();
    LOG4CPLUS_INFO(m_logger, sample.logLine().toStdString());
    m_pageInterface->sendStatusItem(QStringLiteral("MEM_AVAIL"), sample.memAvailText(), 0);
    m_pageInterface->sendStatusItem(QStringLiteral("MEM_USED"), sample.memUsedText(), 0);
    m_pageInterface->sendStatusItem(QStringLiteral("CPU_LOAD"), sample.cpuLoadText(), 0);
}

void CCorvane::checkDiskspace(const QString &)
{
    if (m_plainDiskCheck)
        m_plainDiskCheck->check();
}

CCorvane::~CCorvane()
{
    // The process ends below without running member destructors: the disk
    // task's thread is stopped here, inside the shutdown wait.
    m_diskSwitch.reset();
    m_diskManager.reset();
    // A way out that did not pass doQuit still leaves the watchdog properly.
    delete m_watchdog;
    m_watchdog = nullptr;
    if (m_ccuLinked) {
        // Clearing the running states clears the logging flags that the line
        // bookkeeping goes by: the lines of the logging sounders are closed
        // first (the page interface's own closing then finds none).
        m_pageInterface->control().closeLoggingLines();
        m_pageInterface->resetRuntimeStates();
        m_pageInterface->saveESStausMap();
        send(FarewellSentence, m_ccuAddress, m_ccuPort);
    }
    send(FarewellSentence, QHostAddress(QHostAddress::LocalHost), WebServerPort);
    if (m_ccuSocket)
        m_ccuSocket->close();
    delete m_pageInterface;
    m_pageInterface = nullptr;
    // The page answers still queued leave, then the capture writes what it
    // was handed, farewells included: the process ends without destructors.
    m_webSender.reset();
    m_webSocket.reset();
    MessageSystem::instance().setSender(nullptr);
    m_alertSender.reset();
    if (m_capture)
        m_capture->stop();
    logTraffic();
    // Last, not first: the page interface still logs while its children end.
    log4cplus::Logger::shutdown();
    endProcess(0);
}
