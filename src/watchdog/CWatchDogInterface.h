#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class QTimer;
class QUdpSocket;

// The client side of the workstation watchdog: a process joins with a join
// sentence, repeats it every ten seconds as its heartbeat, and leaves with a
// leave sentence when it ends (the destructor sends it). Info, warning, error
// and all-sensors sentences can be sent too. Everything goes to the local
// host at the set port, unchecked and not retried. GUI thread only.
class CWatchDogInterface : public QObject
{
    Q_OBJECT

public:
    static constexpr int HeartbeatMs = 10000;

    explicit CWatchDogInterface(QObject *parent = nullptr);
    // Sends the leave sentence.
    ~CWatchDogInterface() override;

    // Creates the socket and the heartbeat timer (started), and draws a new
    // instance id.
    void init(const QString &name);
    void setGroupAddress(const QString &address) { m_groupAddress = address; }
    void setPort(std::uint16_t port) { m_port = port; }
    void setCommandLine(const QString &commandLine) { m_commandLine = commandLine; }
    int &joined() { return m_joined; }

    const QString &name() const { return m_name; }
    const QString &groupAddress() const { return m_groupAddress; }
    const QString &commandLine() const { return m_commandLine; }
    int instanceId() const { return m_instanceId; }
    bool isInitialised() const { return m_socket != nullptr; }
    // The heartbeat timer; none before initialisation and after the leave.
    const QTimer *heartbeatTimer() const { return m_timer; }

signals:
    // Each sentence as it is sent.
    void debugSignal(const QString &sentence);

public slots:
    void wd_join();
    void wd_leave();
    void wd_allSensors(const QString &text);
    void wd_warning(const QString &text);
    void wd_error(const QString &text);
    void wd_info(const QString &text);
    void timerTimeout();

private:
    void send(const QString &sentence);
    // Info (3), warning (4), error (5) or all-sensors (6), without a line end.
    void sendReport(int kind, const QString &text);
    void stopHeartbeat();

    QUdpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    QString m_groupAddress;
    std::uint16_t m_port = 0;
    QString m_name;
    int m_instanceId = 0;
    QString m_commandLine;
    int m_joined = 0;
};

// The command line the watchdog is told: the arguments joined with "~", the
// program path first, blanks trimmed. A relative program path (as typed, or
// found on PATH) is made absolute with the program's folder; an absolute one
// is kept as it is.
QString watchdogCommandLine(const QStringList &arguments, const QString &programFolder);

// The executive's watchdog: a child of the parent, joined as "VUZovavurir" at
// the given port (33455 for the executive) with the group "234.234.1.1", the
// first join sent after 500 ms, heartbeats every 10 s from then on.
inline constexpr std::uint16_t ExecutiveWatchdogPort = 33455;
inline constexpr int FirstJoinDelayMs = 500;
CWatchDogInterface *startExecutiveWatchdog(QObject *parent, const QStringList &arguments,
                                           const QString &programFolder,
                                           std::uint16_t port = ExecutiveWatchdogPort);
