/*
 * Builds a CDatagramHub among recording collaborators and turns what it does into comparable text
 * lists. The constructor hooks capture appenders onto the loggers "LogTrace" and "CCorvane",
 * installs a CFxLogTrace unless NoTraceLog is asked, and connects hub signals so they land in
 * page.calls. feed hands one datagram to processTheDatagram; the accessors then report only what
 * came after the last clearRecords, which remembers counts instead of deleting captured events.
 * expectHubCase runs one HubCase on a fresh bench under ten trace masks and compares every record
 * after expanding {D}, {T} and {N}.
 */
#include "app/HubBench.h"

#include "logging/CaptureAppender.h"

#include <gtest/gtest.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

namespace {

// The static Initializer is built on the first call only; both loggers go to DEBUG so debug events
// reach the capture appenders.
void initialiseLogging()
{
    static log4cplus::Initializer initializer;
    for (const char *name : {"LogTrace", "CCorvane"})
        log4cplus::Logger::getInstance(name).setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
}

// find gives npos when there is no zero byte and substr(0, npos) keeps all: "AB\0C" gives "AB",
// "ABC" stays "ABC".
std::string upToZero(const std::string &bytes)
{
    return bytes.substr(0, bytes.find('\0'));
}

// Example: "{T} ({N})" with the 4-byte datagram "AB\0C" becomes "AB (4)".
std::string expand(std::string text, const std::string &datagram)
{
    const std::pair<std::string, std::string> marks[] = {
        {"{D}", datagram}, {"{T}", upToZero(datagram)}, {"{N}", std::to_string(datagram.size())}};
    for (const auto &[mark, value] : marks) {
        // The search resumes after the inserted value, so text inside a value is not taken for the
        // same mark again.
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

std::vector<std::string> expand(const std::vector<std::string> &texts, const std::string &datagram)
{
    std::vector<std::string> out;
    for (const std::string &text : texts)
        out.push_back(expand(text, datagram));
    return out;
}

// from skips events before the last clearRecords; cutLineFeed removes at most one trailing line
// feed.
std::vector<std::string> eventTexts(const CaptureAppender &capture, std::size_t from, bool cutLineFeed)
{
    std::vector<std::string> out;
    const auto events = capture.events();
    for (std::size_t i = from; i < events.size(); ++i) {
        std::string message = events[i].message;
        if (cutLineFeed && !message.empty() && message.back() == '\n')
            message.pop_back();
        out.push_back(message);
    }
    return out;
}

} // namespace

// Built from data and size so zero bytes inside the text are kept.
QByteArray bytesOf(const std::string &bytes)
{
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

// Members are built in header order, hub last, so sender, page, clock and store exist before the
// hub takes them and outlive it; initialiseLogging runs through the comma operator before the
// first appender exists. The shared appender pointers own the captures, and the raw pointers are
// kept only for reading events.
HubBench::HubBench(int traceMask, CHYXProxy *proxy)
    : m_traceCapture((initialiseLogging(), new CaptureAppender))
    , m_executiveCapture(new CaptureAppender)
    , m_traceAppender(m_traceCapture)
    , m_executiveAppender(m_executiveCapture)
    , hub(sender, page, clock, &store, proxy)
{
    log4cplus::Logger::getInstance("LogTrace").addAppender(m_traceAppender);
    log4cplus::Logger::getInstance("CCorvane").addAppender(m_executiveAppender);
    // With NoTraceLog no CFxLogTrace is made, no global trace log is set and the hub keeps its own
    // debug mask; otherwise the mask is cut to 8 bits for both.
    if (traceMask != NoTraceLog) {
        m_trace = std::make_unique<CFxLogTrace>("trace.txt", static_cast<std::uint8_t>(traceMask), 1000000);
        m_trace->setEnabled(true);
        setTraceLog(m_trace.get());
        hub.setDebugMask(static_cast<std::uint8_t>(traceMask));
    }
    // Every bench starts with the database available; expectHubCase then applies the case's own
    // setting.
    hub.setDatabaseAvailable(true);
    // Signals are recorded as "signal name(args)" in page.calls, so their order among page
    // operations is checked too.
    QObject::connect(&hub, &CDatagramHub::sigDie, [this] { page.record("signal sigDie"); });
    QObject::connect(&hub, &CDatagramHub::activeSounderChanged, [this] { page.record("signal activeSounderChanged"); });
    QObject::connect(&hub, &CDatagramHub::socketMessage,
                     [this](const QByteArray &d) { page.record("signal socketMessage", {d.toStdString()}); });
    QObject::connect(&hub, &CDatagramHub::fileSizeCheckRequested,
                     [this](const QByteArray &d) { page.record("signal fileSizeCheckRequested", {d.toStdString()}); });
    QObject::connect(&hub, &CDatagramHub::diskManagerRequest,
                     [this](const QByteArray &d) { page.record("signal diskManagerRequest", {d.toStdString()}); });
    QObject::connect(&hub, &CDatagramHub::diskStatusReceived,
                     [this](const QByteArray &d) { page.record("signal diskStatusReceived", {d.toStdString()}); });
}

HubBench::~HubBench()
{
    // The global trace log is cleared before m_trace is destroyed, and both appenders leave the
    // process-wide loggers so a later bench does not write into these captures.
    setTraceLog(nullptr);
    log4cplus::Logger::getInstance("LogTrace").removeAppender(m_traceAppender);
    log4cplus::Logger::getInstance("CCorvane").removeAppender(m_executiveAppender);
}

void HubBench::feed(const std::string &datagram, const QHostAddress &from)
{
    hub.processTheDatagram(bytesOf(datagram), from);
}

std::vector<std::string> HubBench::sends() const
{
    std::vector<std::string> out;
    for (const RecordingSender::Sent &s : sender.sent())
        out.push_back(s.host + ":" + std::to_string(s.port) + " " + s.bytes);
    return out;
}

std::vector<std::string> HubBench::traceLines() const
{
    return eventTexts(*m_traceCapture, m_traceSeen, true);
}

std::vector<std::string> HubBench::executiveLog() const
{
    return eventTexts(*m_executiveCapture, m_executiveSeen, false);
}

std::vector<std::string> HubBench::qtMessages() const
{
    std::vector<std::string> out;
    const QStringList all = m_messages.messages();
    for (int i = m_messagesSeen; i < all.size(); ++i)
        out.push_back(all[i].toLatin1().toStdString());
    return out;
}

void HubBench::clearRecords()
{
    // The call lists are cleared outright; captured log events and Qt messages stay and are
    // skipped by the counts taken here.
    page.calls.clear();
    sender.clear();
    store.calls.clear();
    m_traceSeen = m_traceCapture->events().size();
    m_executiveSeen = m_executiveCapture->events().size();
    m_messagesSeen = m_messages.messages().size();
}

void expectHubCase(const HubCase &c)
{
    const std::string &d = c.datagram;
    // No trace log, mask 0, each single bit, then all bits; each mask gets a fresh bench, so no
    // state carries over between runs.
    for (const int mask : {HubBench::NoTraceLog, 0, 1, 2, 4, 8, 16, 32, 64, 255}) {
        SCOPED_TRACE(c.legend + ", trace mask " + std::to_string(mask));
        HubBench bench(mask);
        bench.hub.setDatabaseAvailable(c.databaseAvailable);
        bench.feed(d);

        std::vector<std::string> traces;
        for (const TraceLine &line : c.traces) {
            // A line is expected only with a trace log and a mask sharing one of its bits: bits
            // 0x06 are expected under 4 or 255 but not under 8 or 0.
            if (mask != HubBench::NoTraceLog && (line.bits & mask) != 0)
                traces.push_back(expand(line.text, d));
        }
        EXPECT_EQ(bench.page.calls, expand(c.calls, d));
        EXPECT_EQ(bench.sends(), expand(c.sends, d));
        EXPECT_EQ(bench.traceLines(), traces);
        EXPECT_EQ(bench.qtMessages(), expand(c.qtMessages, d));
        EXPECT_EQ(bench.executiveLog(), expand(c.executiveLog, d));
    }
}
