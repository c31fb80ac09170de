#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

// The watchdog heartbeat client: joins the suite's watchdog group and reports
// in every ten seconds. Until the heartbeat is built it sends nothing.
class CWatchDogInterface : public QObject
{
    Q_OBJECT

public:
    explicit CWatchDogInterface(QObject *parent = nullptr);
    // Sends the leave sentence.
    ~CWatchDogInterface() override;

    void init(const QString &name);
    void setGroupAddress(const QString &address) { m_groupAddress = address; }
    void setPort(std::uint16_t port) { m_port = port; }
    void setCommandLine(const QString &commandLine) { m_commandLine = commandLine; }
    int &joined() { return m_joined; }

    const QString &name() const { return m_name; }
    const QString &commandLine() const { return m_commandLine; }

public slots:
    void wd_join();
    void wd_leave();

private:
    QString m_name;
    QString m_groupAddress;
    std::uint16_t m_port = 0;
    QString m_commandLine;
    int m_joined = 0;
};
