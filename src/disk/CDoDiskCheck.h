#pragma once

#include "disk/DiskSentences.h"
#include "disk/DiskTable.h"

#include <QByteArray>
#include <QStringList>

#include <ace/Task.h>
#include <ace/Thread_Semaphore.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

class IDatagramSender;

// What the disk task is told once, when it is made.
struct tagDiskTaskSettings
{
    QString baseLabel = QStringLiteral("RAW");
    double limitGb = 100.0;
    int intervalMs = 180000;
    QString reportAddress = QStringLiteral("localhost:4817");
    QString fullDebugLabel;
    bool run = true;
    int passMs = 10000; // the pause between passes
    // Where sentence 758 goes: the owner's CCU port.
    std::string ownerHost = "127.0.0.1";
    std::uint16_t ownerPort = 4002;
};

// What the task reaches outside itself; none of it belongs to the GUI thread.
struct tagDiskTaskLinks
{
    IDatagramSender *sender = nullptr; // safe to call from the task's thread
    std::function<std::vector<disk::tagDriveInfo>()> drives;
    // The task's own message list.
    std::function<void(int number, const QStringList &arguments)> raiseMessage;
    // Keeps a record for the GUI thread; its handle for sentence 758.
    std::function<std::uint32_t(const tagDiskStat &record)> keepForHandOver;
};

// The disk-swap task: one thread of its own that refreshes the disk table
// every check interval, reports it (754), and works through the requests
// (753, 757) the GUI thread queued. Decisions reach the GUI thread only as
// sentence 758. The semaphore guards the table and the queue.
class CDoDiskCheck : public ACE_Task_Base
{
public:
    static constexpr std::size_t QueueMax = 50;

    CDoDiskCheck(tagDiskTaskSettings settings, tagDiskTaskLinks links, ACE_Thread_Semaphore &semaphore);
    ~CDoDiskCheck() override;

    // Starts the thread; false when it could not.
    bool start();
    // Sets the stop flag, wakes the thread and waits for it.
    void stop();
    bool running() const { return m_running.load(); }

    // The caller holds the semaphore. Beyond QueueMax waiting, the oldest goes.
    void queueRequest(const QByteArray &datagram);
    // The caller holds the semaphore.
    void refreshTable();
    const disk::DiskTable &table() const { return m_table; }
    std::size_t queued() const { return m_queue.size(); }
    const tagDiskTaskSettings &settings() const { return m_settings; }

    // One pass without the pause; the caller holds the semaphore. Tests run
    // it directly; the thread runs it with the semaphore held.
    void pass();
    // Handles one request; public for tests, the caller holds the semaphore.
    void handleRequest(const QByteArray &datagram);

    int svc() override;

private:
    void check();
    void sendReport();
    void onDiskUsage(const QByteArray &request);

    tagDiskTaskSettings m_settings;
    tagDiskTaskLinks m_links;
    ACE_Thread_Semaphore &m_semaphore;
    disk::DiskTable m_table;
    std::deque<QByteArray> m_queue;
    QByteArray m_report;
    int m_elapsedMs = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
};

// Sends text to "host:port" (port 0: the number after the ":"); "localhost"
// or an empty host is the loopback. False when the address is not host:port.
bool sendTextTo(IDatagramSender &sender, const QByteArray &text, const QString &address, std::uint16_t port = 0);
