/*
 * Runs the disk task on its own ACE thread. Every passMs, svc lists the drives when a check is due
 * and looks up the report address, without the semaphore. It then takes the semaphore for one
 * pass, which rebuilds the table, sends the 754 report, logs dropped requests and handles every
 * queued 753 and 757. A valid 753 updates the record for its disk and may hand a copy to the GUI
 * thread through keepForHandOver and sentence 758 sent to the owner's host and port. stop sets a
 * flag under the wake mutex, cancels a waiting listing, wakes the thread and joins it.
 */
#include "disk/CDoDiskCheck.h"

#include "messages/MessageNumbers.h"
#include "protocol/DatagramSender.h"

#include <QDebug>

#include <chrono>

using namespace disk;

void sendTextTo(IDatagramSender &sender, const QByteArray &text, const tagReportTarget &target)
{
    // The bytes go out as they are, with the length taken from the QByteArray.
    sender.sendDatagram(std::string_view(text.constData(), std::size_t(text.size())), target.host, target.port);
}

bool sendTextTo(IDatagramSender &sender, const QByteArray &text, const QString &address, std::uint16_t port)
{
    QString why;
    const std::optional<tagReportTarget> target = resolveReportAddress(address, port, &why);
    if (!target) {
        qWarning().noquote() << "Disk report address: " + why + "; nothing sent";
        return false;
    }
    sendTextTo(sender, text, *target);
    return true;
}

// m_links is declared before m_listing, so the lister is already moved in when the listing copies
// it.
CDoDiskCheck::CDoDiskCheck(tagDiskTaskSettings settings, tagDiskTaskLinks links, ACE_Thread_Semaphore &semaphore)
    : m_settings(std::move(settings))
    , m_links(std::move(links))
    , m_semaphore(semaphore)
    , m_listing(m_links.drives)
{
}

CDoDiskCheck::~CDoDiskCheck()
{
    stop();
}

bool CDoDiskCheck::start()
{
    // A second start makes no second thread.
    if (m_running.load())
        return true;
    // The flag is set before the thread exists, so a thread that ends at once can clear it and not
    // be overwritten afterwards.
    m_running = true;
    if (activate(THR_NEW_LWP | THR_JOINABLE, 1) != 0) {
        m_running = false;
        qWarning() << "Disk check task: the thread could not be started";
        return false;
    }
    return true;
}

void CDoDiskCheck::stop()
{
    {
        // The flag is set under the wake mutex, so svc cannot test the predicate and then miss the
        // notification.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stop = true;
    }
    // A listing held up by a hung drive is left to itself.
    m_listing.cancel();
    m_wake.notify_all();
    wait();
}

void CDoDiskCheck::queueRequest(const QByteArray &datagram)
{
    // The test is "more than QueueMax", so at most QueueMax + 1 requests wait: with 51 queued, a
    // new one drops the oldest and the count stays 51.
    if (m_queue.size() > QueueMax) {
        m_queue.pop_front();
        ++m_dropped;
    }
    // Each request is cut to RequestMax bytes.
    m_queue.push_back(boundedRequest(datagram));
}

void CDoDiskCheck::applyDrives(const std::vector<tagDriveInfo> &drives)
{
    m_table = disk::refreshTable(m_table, drives, m_settings.baseLabel, m_settings.limitGb, m_settings.fullDebugLabel);
}

void CDoDiskCheck::refreshTable()
{
    if (const std::optional<std::vector<tagDriveInfo>> drives = listDrives())
        applyDrives(*drives);
}

void CDoDiskCheck::resolveReportTarget()
{
    // Once the address is known it is never looked up again, and an empty address turns reports
    // off.
    if (m_reportTarget || m_settings.reportAddress.isEmpty())
        return;
    // The flag is set even when the look-up fails, so sendReport does not try again in the same
    // pass.
    m_reportTried = true;
    QString why;
    m_reportTarget = resolveReportAddress(m_settings.reportAddress, 0, &why);
    if (!m_reportTarget)
        qWarning().noquote() << "Disk reports are not sent until the next check: " + why;
}

void CDoDiskCheck::sendReport()
{
    // The report text is rebuilt even when nothing can be sent.
    m_report = diskReport(m_table);
    if (m_settings.reportAddress.isEmpty() || !m_links.sender)
        return;
    // The thread looks the address up before its first pass; a pass run
    // directly (tests) does so here. Unresolved after that: the failure was
    // logged when the look-up failed, and the next check tries again.
    if (!m_reportTried)
        resolveReportTarget();
    if (m_reportTarget)
        sendTextTo(*m_links.sender, m_report, *m_reportTarget);
}

void CDoDiskCheck::onDiskUsage(const QByteArray &request)
{
    const tagDiskUsage usage = parseDiskUsage(request);
    const auto raise = [this](int number, const QStringList &arguments) {
        if (m_links.raiseMessage)
            m_links.raiseMessage(number, arguments);
    };
    // A malformed sentence raises one message with fixed text. A well-formed but invalid one lists
    // all seven fields.
    if (usage.result == tagDiskUsage::EResult::SyntaxError) {
        raise(msgno::RawDiskReportRejected, {QString::fromLatin1(DiskUsageSyntaxText)});
        return;
    }
    const tagDiskStat &r = usage.record;
    if (usage.result == tagDiskUsage::EResult::Invalid) {
        raise(msgno::InvalidRawDiskReport,
              {shownRoot(r.root), r.label, QString::number(r.state), QString::number(r.full),
               QString::number(r.limit, 'f', 6), QString::number(r.free, 'f', 6), QString::number(r.total, 'f', 6)});
        return;
    }
    // A sender that read our report writes the root with "/": still the same disk.
    tagDiskStat &entry = m_table[tableRootFor(m_table, r.root)];
    const QString key = entry.root.isEmpty() ? r.root : entry.root;
    entry = r;
    entry.root = key;
    // Only when handedOverFullCode gives a code is a copy with that full code handed over. Without
    // a sender or keepForHandOver, the table is still updated but nothing reaches the GUI thread.
    if (const std::optional<int> full = handedOverFullCode(m_table, r, m_settings.baseLabel)) {
        tagDiskStat handed = r;
        handed.full = *full;
        if (m_links.keepForHandOver && m_links.sender) {
            const QByteArray sentence = handOverSentence(m_links.keepForHandOver(handed));
            m_links.sender->sendDatagram(std::string_view(sentence.constData(), std::size_t(sentence.size())),
                                         m_settings.ownerHost, m_settings.ownerPort);
        }
    }
    // Every valid 753 is answered with a fresh report.
    sendReport();
}

void CDoDiskCheck::handleRequest(const QByteArray &datagram)
{
    const QByteArray request = boundedRequest(datagram);
    const std::optional<int> id = sentenceId(request);
    // Any other id, or a datagram with no id, is ignored.
    if (id == 753)
        onDiskUsage(request);
    else if (id == 757)
        sendReport();
}

void CDoDiskCheck::pass()
{
    pass(checkDue() ? listDrives() : std::nullopt);
}

void CDoDiskCheck::pass(const std::optional<std::vector<tagDriveInfo>> &drives)
{
    // Time counts in passMs steps. With 180000 and 10000, the first pass checks and resets the
    // count to 0, the next check falls on pass 20, and checks stay 19 pauses apart after that.
    if (!checkDue()) {
        m_elapsedMs += m_settings.passMs;
    } else {
        m_elapsedMs = 0;
        // A listing that timed out or was cancelled keeps the old table. The count is still reset,
        // so the next attempt waits a full interval.
        if (drives) {
            applyDrives(*drives);
            sendReport();
        } else {
            qWarning().noquote() << "Disk check: the drives could not be listed; the disk table is kept";
        }
    }
    if (m_dropped != 0) {
        qWarning().noquote() << QStringLiteral("Disk check task: %1 request(s) dropped, more than %2 were waiting")
                                    .arg(QString::number(m_dropped), QString::number(QueueMax));
        m_dropped = 0;
    }
    // The GUI thread cannot queue while this pass holds the semaphore, so the loop ends with the
    // queue empty.
    while (!m_queue.empty()) {
        const QByteArray request = m_queue.front();
        m_queue.pop_front();
        handleRequest(request);
    }
}

int CDoDiskCheck::svc()
{
    // With run off, the thread ends at once and running() reports false.
    if (!m_settings.run) {
        m_running = false;
        return 0;
    }
    // This makes the first pass a check.
    m_elapsedMs = m_settings.intervalMs;
    while (!m_stop.load()) {
        // Whatever may wait on a drive or the name service happens before
        // the semaphore is taken; only the swap of the table happens under it.
        std::optional<std::vector<tagDriveInfo>> drives;
        if (checkDue()) {
            resolveReportTarget();
            drives = listDrives();
            // A stop that arrives during a long listing ends the loop without a pass.
            if (m_stop.load())
                break;
        }
        m_semaphore.acquire();
        pass(drives);
        m_semaphore.release();
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        // The wait ends after passMs or at stop, and the predicate ignores spurious wake-ups.
        m_wake.wait_for(lock, std::chrono::milliseconds(m_settings.passMs), [this] { return m_stop.load(); });
    }
    m_running = false;
    return 0;
}
