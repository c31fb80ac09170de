#pragma once

#include "disk/DiskSentences.h"
#include "disk/DiskTable.h"
#include "disk/DriveListing.h"
#include "disk/ReportAddress.h"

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
#include <optional>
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
    // The longest the GUI thread waits for the table or for a drive listing.
    int guiWaitMs = 5000;
    // Where sentence 758 goes: the owner's CCU port.
    std::string ownerHost = "127.0.0.1";
    std::uint16_t ownerPort = 4002;
};

// What the task reaches outside itself; none of it belongs to the GUI thread.
struct tagDiskTaskLinks
{
    IDatagramSender *sender = nullptr; // safe to call from the task's thread
    // Runs on a listing thread that a hung drive may keep for ever: it must
    // own everything it uses.
    std::function<std::vector<disk::tagDriveInfo>()> drives;
    // The task's own message list.
    std::function<void(int number, const QStringList &arguments)> raiseMessage;
    // Keeps a record for the GUI thread; its handle for sentence 758.
    std::function<std::uint32_t(const tagDiskStat &record)> keepForHandOver;
};

// The disk-swap task: one thread of its own that refreshes the disk table
// every check interval, reports it (754), and works through the requests
// (753, 757) the GUI thread queued. Decisions reach the GUI thread only as
// sentence 758. The semaphore guards the table and the queue; it is never
// held while the drives are listed or a name is looked up, so a hung network
// drive or name service cannot hold up the GUI thread.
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

    // The caller holds the semaphore. Beyond QueueMax waiting, the oldest
    // goes (counted, and logged at the next pass).
    void queueRequest(const QByteArray &datagram);
    // The drives as the next listing finds them; absent when it did not end
    // within waitMs (negative: no limit) or the task stopped. Never call it
    // holding the semaphore.
    std::optional<std::vector<disk::tagDriveInfo>> listDrives(int waitMs = -1) { return m_listing.list(waitMs); }
    // The table rebuilt from a listing; the caller holds the semaphore.
    void applyDrives(const std::vector<disk::tagDriveInfo> &drives);
    // Lists and applies at once; for tests, which hold no semaphore.
    void refreshTable();
    const disk::DiskTable &table() const { return m_table; }
    std::size_t queued() const { return m_queue.size(); }
    const tagDiskTaskSettings &settings() const { return m_settings; }

    // Looks the report address up unless it is known; the task's thread
    // does so before each check, without the semaphore, until it succeeds.
    // While it is not known no report is sent.
    void resolveReportTarget();
    const std::optional<disk::tagReportTarget> &reportTarget() const { return m_reportTarget; }

    bool checkDue() const { return m_elapsedMs >= m_settings.intervalMs; }
    // One pass without the pause; the caller holds the semaphore. drives:
    // the listing for a check that is due (absent: the table is kept).
    void pass(const std::optional<std::vector<disk::tagDriveInfo>> &drives);
    // The same, listing the drives itself when a check is due; for tests.
    void pass();
    // Handles one request; public for tests, the caller holds the semaphore.
    void handleRequest(const QByteArray &datagram);

    int svc() override;

private:
    void sendReport();
    void onDiskUsage(const QByteArray &request);

    tagDiskTaskSettings m_settings;
    tagDiskTaskLinks m_links;
    ACE_Thread_Semaphore &m_semaphore;
    disk::CDriveListing m_listing;
    std::optional<disk::tagReportTarget> m_reportTarget;
    bool m_reportTried = false;
    disk::DiskTable m_table;
    std::deque<QByteArray> m_queue;
    std::size_t m_dropped = 0; // requests dropped since the last pass
    QByteArray m_report;
    int m_elapsedMs = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
};

// Sends text to "host:port" (port 0: the number after the ":"); "localhost"
// or an empty host is the loopback, a name is looked up (once, see
// resolveReportAddress). False, logged, when the address is not host:port
// or its host cannot be resolved: then nothing is sent.
bool sendTextTo(IDatagramSender &sender, const QByteArray &text, const QString &address, std::uint16_t port = 0);
void sendTextTo(IDatagramSender &sender, const QByteArray &text, const disk::tagReportTarget &target);
