#pragma once

#include "app/CDatagramHub.h"
#include "app/FakeDistStore.h"
#include "app/FakePage.h"
#include "logging/CFxLogTrace.h"
#include "remote/CHYXProxy.h"
#include "support/ManualClock.h"
#include "support/MessageCapture.h"
#include "support/RecordingSender.h"

#include <log4cplus/appender.h>

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CaptureAppender;

// A hub with recording collaborators around it. The trace mask is the one the
// executive runs with ("-debug"); NoTraceLog runs without a trace log at all.
class HubBench
{
public:
    static constexpr int NoTraceLog = -1;

    explicit HubBench(int traceMask = 0xff, CHYXProxy *proxy = CHYXProxy::instance(0));
    ~HubBench();

    HubBench(const HubBench &) = delete;
    HubBench &operator=(const HubBench &) = delete;

    void feed(const std::string &datagram, const QHostAddress &from = QHostAddress(QStringLiteral("127.0.0.1")));

    // Everything sent, as "host:port bytes".
    std::vector<std::string> sends() const;
    // Trace lines written, without their line feed.
    std::vector<std::string> traceLines() const;
    // Lines of the executive's logger "CCorvane".
    std::vector<std::string> executiveLog() const;
    // Qt debug and warning messages, as 8-bit text.
    std::vector<std::string> qtMessages() const;
    void clearRecords();

    RecordingSender sender;
    FakePage page;
    ManualClock clock;
    FakeDistStore store;

private:
    std::unique_ptr<CFxLogTrace> m_trace;
    CaptureAppender *m_traceCapture;
    CaptureAppender *m_executiveCapture;
    log4cplus::SharedAppenderPtr m_traceAppender;
    log4cplus::SharedAppenderPtr m_executiveAppender;
    CMessageCapture m_messages;
    std::size_t m_traceSeen = 0;
    std::size_t m_executiveSeen = 0;
    int m_messagesSeen = 0;

public:
    CDatagramHub hub;
};

// One trace line a datagram must produce and the categories that let it out.
struct TraceLine
{
    std::uint8_t bits;
    std::string text;
};

// What one datagram must cause. In the expected texts "{D}" stands for the
// whole datagram, "{T}" for the datagram up to its first zero byte (as trace
// lines and warnings quote it) and "{N}" for its size.
struct HubCase
{
    HubCase(std::string legend_, std::string datagram_, std::vector<std::string> calls_ = {},
            std::vector<std::string> sends_ = {}, std::vector<TraceLine> traces_ = {},
            std::vector<std::string> qtMessages_ = {}, std::vector<std::string> executiveLog_ = {},
            bool databaseAvailable_ = true)
        : legend(std::move(legend_)), datagram(std::move(datagram_)), calls(std::move(calls_)),
          sends(std::move(sends_)), traces(std::move(traces_)), qtMessages(std::move(qtMessages_)),
          executiveLog(std::move(executiveLog_)), databaseAvailable(databaseAvailable_)
    {
    }

    std::string legend;
    std::string datagram;
    std::vector<std::string> calls;  // page operations and hub signals ("signal name(args)")
    std::vector<std::string> sends;  // "host:port bytes"
    std::vector<TraceLine> traces;
    std::vector<std::string> qtMessages;
    std::vector<std::string> executiveLog;
    bool databaseAvailable = true;
};

// Feeds the case's datagram to a fresh hub under every trace mask (none, 0,
// each category alone, all) and checks that the mask lets out exactly the
// lines of its categories while calls, sends, messages and log stay the same.
void expectHubCase(const HubCase &c);

QByteArray bytesOf(const std::string &bytes);
