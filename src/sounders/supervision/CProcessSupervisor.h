#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CDBoperations;
class CGetToken;
class CSupervisedChildren;
class IDatagramSender;
struct tagSpawnRequest;

// The page interface's process supervision: it starts the CCU, the parameter
// web server and the sound-speed process (SSV) as supervised children,
// restarts the data distribution (HDDS) and grid engine processes on request,
// and at shutdown waits a bounded time for its children.
//
// Start parameters come from the database and the token store. Failures are
// reported, never returned as errors: Qt messages, the logger
// "CCorvaneHTMLIF", and numbered messages or alerts through the hooks.
// Everything runs on the caller's thread; the HDDS restart and the shutdown
// wait block it for a bounded time.
class CProcessSupervisor
{
public:
    // What the supervisor reports through and waits with. An empty member
    // takes the standard one.
    struct tagHooks
    {
        // A numbered operator message of the message catalogue (404, 441,
        // 442). Standard: the number is only logged.
        std::function<void(int number)> raiseMessage;
        // An alert: severity, title, text. Standard: the alert dispatcher.
        std::function<void(int severity, const QString &title, const QString &text)> raiseAlert;
        // One pause of the HDDS shut-down wait. Standard: this thread sleeps.
        std::function<void(int ms)> sleep;
        // The grid engine type. Standard: readGridEngineType on the suite's gui.ini.
        std::function<int()> gridEngineType;
    };

    static constexpr int ShutdownWaitMs = 5000;
    // What an SSV process replaced by a new start gets to end on its own.
    static constexpr int SsvEndGraceMs = 2000;
    // HDDS shut-down waits in the whole life of the supervisor, one second each.
    static constexpr int HddsWaitLimit = 10;
    static constexpr int HddsWaitMs = 1000;
    static constexpr std::uint16_t ShutdownNoticePort = 5055;

    CProcessSupervisor(CDBoperations &db, CGetToken &tokens, IDatagramSender &sender, tagHooks hooks = {});
    // Releases the process manager without waiting (see shutdown).
    ~CProcessSupervisor();

    CProcessSupervisor(const CProcessSupervisor &) = delete;
    CProcessSupervisor &operator=(const CProcessSupervisor &) = delete;

    // Supervised: spawned through the process manager; the result is true
    // whatever happened (failures are reported), also when the start
    // parameters cannot be read. Unsupervised: started on its own; the result
    // says whether it started.
    bool startCCU(bool supervised);
    bool startWebServer(bool supervised);

    // Starts the SSV process with the current parameters and records its pid
    // in pid_list. A supervised SSV still running from an earlier start is
    // ended first: two would share the serial port, and pid_list keeps one.
    void startSsvProcess();

    // Stops the HDDS and grid engine processes and starts them again; the
    // current sounder's HDDS start parameters give the new HDDS's arguments.
    void restartHDDS(const QString &processName, int soundertype, int serialnumber);

    // The page interface's shutdown after its survey bookkeeping: waits at
    // most waitMs for the children the executive's farewell (sentence 24)
    // ends, the CCU and the web server, and reports each by its name; tells
    // port 5055 with sentence 24, and releases the process manager. The SSV
    // gets no farewell: it is left running, recorded in pid_list for the
    // next start-up. True when every waited child ended in time. Only the
    // first call does anything; later ones give the first one's result.
    bool shutdown(int waitMs = ShutdownWaitMs);

    // 0 before the first SSV start, -1 after a failed one.
    qint64 ssvPid() const { return m_ssvPid; }
    int hddsWaitCount() const { return m_hddsWaits; }
    // The supervised children not yet seen to end.
    std::vector<qint64> supervisedChildren() const;

private:
    qint64 spawnSupervised(const tagSpawnRequest &request, const QString &installPath, const QString &name);
    void endPreviousSsv();
    QString installPath();
    void raiseMessage(int number);
    void raiseAlert(int severity, const QString &title, const QString &text);
    void waitForHddsShutdown();
    void startGridEngine();

    CDBoperations &m_db;
    CGetToken &m_tokens;
    IDatagramSender &m_sender;
    tagHooks m_hooks;
    std::unique_ptr<CSupervisedChildren> m_children;
    qint64 m_ssvPid = 0;
    int m_hddsWaits = 0;
    bool m_shutDown = false;
    bool m_shutdownResult = true;
};

// RUNTIME/GRIDENGINE of the GUI settings file; a missing key is written with
// the value 1, and 1 is used.
int readGridEngineType(const QString &guiIniPath);
