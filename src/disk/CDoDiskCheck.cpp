#include "disk/CDoDiskCheck.h"

#include "messages/MessageNumbers.h"
#include "protocol/DatagramSender.h"

#include <QDebug>

#include <chrono>

using namespace disk;

bool sendTextTo(IDatagramSender &sender, const QByteArray &text, const QString &address, std::uint16_t port)
{
    const int colon = address.lastIndexOf(QLatin1Char(':'));
    QString host = colon < 0 ? address : address.left(colon);
    if (port == 0) {
        bool ok = false;
        const uint number = colon < 0 ? 0 : address.mid(colon + 1).toUInt(&ok);
        if (!ok || number == 0 || number > 65535) {
            qWarning().noquote() << "Disk report address is not host:port: " + address;
            return false;
        }
        port = std::uint16_t(number);
    }
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    sender.sendDatagram(std::string_view(text.constData(), std::size_t(text.size())), host.toStdString(), port);
    return true;
}

CDoDiskCheck::CDoDiskCheck(tagDiskTaskSettings settings, tagDiskTaskLinks links, ACE_Thread_Semaphore &semaphore)
    : m_settings(std::move(settings))
    , m_links(std::move(links))
    , m_semaphore(semaphore)
{
}

CDoDiskCheck::~CDoDiskCheck()
{
    stop();
}

bool CDoDiskCheck::start()
{
    if (m_running.load())
        return true;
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
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    wait();
}

void CDoDiskCheck::queueRequest(const QByteArray &datagram)
{
    if (m_queue.size() > QueueMax)
        m_queue.pop_front();
    m_queue.push_back(boundedRequest(datagram));
}

void CDoDiskCheck::refreshTable()
{
    const std::vector<tagDriveInfo> drives = m_links.drives ? m_links.drives() : std::vector<tagDriveInfo>();
    m_table = disk::refreshTable(m_table, drives, m_settings.baseLabel, m_settings.limitGb, m_settings.fullDebugLabel);
}

void CDoDiskCheck::sendReport()
{
    m_report = diskReport(m_table);
    if (!m_settings.reportAddress.isEmpty() && m_links.sender)
        sendTextTo(*m_links.sender, m_report, m_settings.reportAddress);
}

void CDoDiskCheck::check()
{
    refreshTable();
    sendReport();
}

void CDoDiskCheck::onDiskUsage(const QByteArray &request)
{
    const tagDiskUsage usage = parseDiskUsage(request);
    const auto raise = [this](int number, const QStringList &arguments) {
        if (m_links.raiseMessage)
            m_links.raiseMessage(number, arguments);
    };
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
    if (const std::optional<int> full = handedOverFullCode(m_table, r, m_settings.baseLabel)) {
        tagDiskStat handed = r;
        handed.full = *full;
        if (m_links.keepForHandOver && m_links.sender) {
            const QByteArray sentence = handOverSentence(m_links.keepForHandOver(handed));
            m_links.sender->sendDatagram(std::string_view(sentence.constData(), std::size_t(sentence.size())),
                                         m_settings.ownerHost, m_settings.ownerPort);
        }
    }
    sendReport();
}

void CDoDiskCheck::handleRequest(const QByteArray &datagram)
{
    const QByteArray request = boundedRequest(datagram);
    const std::optional<int> id = sentenceId(request);
    if (id == 753)
        onDiskUsage(request);
    else if (id == 757)
        sendReport();
}

void CDoDiskCheck::pass()
{
    if (m_elapsedMs < m_settings.intervalMs) {
        m_elapsedMs += m_settings.passMs;
    } else {
        m_elapsedMs = 0;
        check();
    }
    while (!m_queue.empty()) {
        const QByteArray request = m_queue.front();
        m_queue.pop_front();
        handleRequest(request);
    }
}

int CDoDiskCheck::svc()
{
    if (!m_settings.run) {
        m_running = false;
        return 0;
    }
    m_elapsedMs = m_settings.intervalMs;
    while (!m_stop.load()) {
        m_semaphore.acquire();
        pass();
        m_semaphore.release();
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(m_settings.passMs), [this] { return m_stop.load(); });
    }
    m_running = false;
    return 0;
}
