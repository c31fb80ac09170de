#pragma once

#include "app/ReadArg.h"
#include "diag/TrafficCounters.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QMainWindow>
#include <QSystemTrayIcon>

#include <cstdint>
#include <memory>

#include <log4cplus/logger.h>

class CDatagramHub;
class CDiskManager;
class CPlainDiskCheck;
class CRawDiskSwitch;
namespace disk {
class CResourceSampler;
}
namespace diag {
class CCapture;
class CMetricsEndpoint;
}
class CAsyncUdpSender;
class CTappedSender;
class CDatagramDistDb;
class CDBoperations;
class CHtmlInterfForParam;
class CHyxWebInterface;
class CHYXProxy;
class CMessageUdpSender;
class CQuitSignals;
class CRoleLock;
class CTrayIcon;
class CUdpInput;
class CUdpSender;
class CWatchDogInterface;
class QPlainTextEdit;
class QTimer;

// The role locks the process creates before anything else; the executive
// reads which of them another process already held.
struct tagRoleLocks
{
    std::unique_ptr<CRoleLock> instance;
    std::unique_ptr<CRoleLock> ccu;
    std::unique_ptr<CRoleLock> webServer;
    std::unique_ptr<CRoleLock> executive;
    std::unique_ptr<CRoleLock> suite;

    static tagRoleLocks createAll();
    tagRoleLocks();
    tagRoleLocks(tagRoleLocks &&) noexcept;
    ~tagRoleLocks();
};

// The executive window: runs the start-up in its constructor, owns the page
// interface and the two receiving sockets, and says farewell in its
// destructor. One instance, on the GUI thread.
class CCorvane : public QMainWindow
{
    Q_OBJECT

public:
    CCorvane(int argc, char **argv, tagRoleLocks &locks, CDBoperations &db);
    ~CCorvane() override;

    void processTheDatagram(const QByteArray &datagram, const QHostAddress &sender);

signals:
    void sigDie();

public slots:
    void readPendingInputDatagrams();
    void readPendingCCUDatagrams();
    void StartScanning();
    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void trayIconMessageclicked();
    void showHideWindow();
    void showHelp();
    void doQuit();
    void checkResources();
    void checkDiskspace(const QString &text = QString());

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void beginQuitting();
    void checkSingleInstance(const tagRoleLocks &locks);
    void buildDebugWindow();
    void buildTray();
    void testDatabaseConnection();
    void linkDatabase();
    void setUpLocalEndpointsAndSurveyFiles();
    void readCommandLine(int argc, char **argv);
    void createTraceLog();
    void startDiagnostics();
    void startCapture();
    void startMetrics();
    void logTraffic();
    void clearStaleProcesses();
    void bindInputSocket();
    void bindCcuSocket();
    CUdpInput *bindInput(std::uint16_t port, const char *waiting, void (CCorvane::*readSlot)());
    void readRemoteMode();
    void startCcu(const tagRoleLocks &locks);
    void startWebServer(const tagRoleLocks &locks);
    void startWatchdog(int argc, char **argv);
    bool setUpRemoteOperations();
    void applyDecimationSettings();
    void setUpDiskMonitoring();
    void setUpDiskSwap();
    void onFileSizeCheck(const QByteArray &datagram);
    void stopLoggingForDisk();
    void send(const QByteArray &bytes, const QHostAddress &address, std::uint16_t port);
    [[noreturn]] void endProcess(int code);

    log4cplus::Logger m_logger;
    CHYXProxy *m_proxy = nullptr;
    CDBoperations &m_db;

    CHtmlInterfForParam *m_pageInterface = nullptr;
    CHyxWebInterface *m_webInterface = nullptr;
    CTrayIcon *m_tray = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    bool m_ccuLinked = false;
    QPlainTextEdit *m_debugText = nullptr;
    CUdpInput *m_inputSocket = nullptr;
    std::unique_ptr<CUdpSender> m_outputSocket;
    CUdpInput *m_ccuSocket = nullptr;
    QHostAddress m_ccuAddress;
    std::uint16_t m_ccuPort = 4001;
    QHostAddress m_mainGuiAddress;
    std::uint16_t m_mainGuiPort = 25035;
    std::uint16_t m_secondGuiPort = 25030;
    bool m_quitting = false;
    int m_remoteMode = 0;
    CWatchDogInterface *m_watchdog = nullptr;
    tagCommandLineOptions m_options;
    bool m_databaseAvailable = false;

    // The limit, first-check and low-space state live in the plain check.
    std::unique_ptr<CPlainDiskCheck> m_plainDiskCheck;
    std::unique_ptr<CDiskManager> m_diskManager;
    std::unique_ptr<CRawDiskSwitch> m_diskSwitch;
    std::unique_ptr<disk::CResourceSampler> m_resources;
    QTimer *m_diskCheckTimer = nullptr;
    QTimer *m_resourceTimer = nullptr;

    // Field diagnostics: the counters always, the capture with "-capture",
    // the metrics endpoint with "-metrics" (after both: it reads them from
    // its own thread, so it goes first); the page answers' sender is tapped
    // so that they count too.
    std::unique_ptr<diag::CTrafficCounters> m_counters;
    std::unique_ptr<diag::CCapture> m_capture;
    std::unique_ptr<diag::CMetricsEndpoint> m_metrics;
    std::unique_ptr<CAsyncUdpSender> m_webSocket;
    std::unique_ptr<CTappedSender> m_webSender;
    // The alerts' way out, tapped as well: without it a capture missed every
    // alert and every answer to one.
    std::unique_ptr<CMessageUdpSender> m_alertSocket;
    std::unique_ptr<CTappedSender> m_alertSender;
    diag::tagTrafficSnapshot m_lastTraffic;
    QElapsedTimer m_trafficClock;
    QTimer *m_trafficTimer = nullptr;

    std::unique_ptr<CDatagramDistDb> m_distStore;
    CDatagramHub *m_hub = nullptr;
    CQuitSignals *m_quitSignals = nullptr;
};
