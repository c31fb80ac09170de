/*
 * Tests CFxLogTrace, whose lines go to the logger LogTrace, which SetUp gives a CaptureAppender.
 * Streamed pieces join into one line that is written only at traceEnd. The category mask and
 * enabled flag decide whether a line gets out. set(true) echoes each line to standard error.
 * Overlong lines are cut, and concurrent Append calls stay whole. TearDown resets the hierarchy
 * and clears the installed trace log, so no case sees another's.
 */
#include "logging/CFxLogTrace.h"
#include "logging/TraceCategories.h"
#include "logging/CaptureAppender.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>

#include <thread>

namespace {

class TraceLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto logger = log4cplus::Logger::getInstance("LogTrace");
        logger.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
        logger.addAppender(log4cplus::SharedAppenderPtr(capture));
    }
    void TearDown() override
    {
        log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
        setTraceLog(nullptr);
    }

    // Returns the message text of each captured event, in the order it arrived.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto &event : capture->events())
            out.push_back(event.message);
        return out;
    }

    CaptureAppender *capture = new CaptureAppender; // owned by the logger once added
};

TEST_F(TraceLogTest, ComposesPiecesIntoOneLineAndWritesItWhenEnded)
{
    CFxLogTrace trace("ignored.txt", TraceExternal, 1000000);
    trace.setEnabled(true);

    // The length of 18 keeps the zero byte and the text after it in the array. The expected line
    // stops at the zero, so that text is not written.
    const QByteArray datagram("$ORHYX,13,A\0hidden", 18);
    trace << "Datagram received: " << datagram << " #" << 42 << ' ' << QString::fromUtf8("\xc3\xa6") << std::string("!");
    EXPECT_TRUE(messages().empty()) << "nothing is written before the line ends";
    trace << traceEnd;

    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "Datagram received: $ORHYX,13,A #42 \xc3\xa6!\n");
    const auto event = capture->events()[0];
    // File and function are fixed strings from the trace code, not this test's location.
    EXPECT_EQ(event.file, "Libs/LogTrace/src/LogTrace/LogTrace");
    EXPECT_EQ(event.function, "void __cdecl LogTrace::Append(char *,...)");

    trace << "second" << traceEnd;
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1], "second\n") << "the line starts anew after it was written";
}

// A line is written only when a trace log exists, its mask has one of the
// line's bits, and it is enabled.
TEST_F(TraceLogTest, CategoryMaskAndEnabledFlagGateEveryLine)
{
    struct Case
    {
        const char *legend;
        bool installed;
        std::uint8_t mask;
        bool enabled;
        std::uint8_t lineBits;
        bool written;
    };
    const Case cases[] = {
        {"external line with mask 1", true, 1, true, TraceExternal, true},
        {"relayed line with mask 1", true, 1, true, TraceRelayed, false},
        {"any-category line with mask 16", true, 16, true, TraceAny, true},
        {"mask 255 passes a relayed line", true, 255, true, TraceRelayed, true},
        {"disabled although the category passes", true, 255, false, TraceExternal, false},
        {"no trace log installed", false, 255, true, TraceExternal, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // The captured list grows across the cases, so each case counts only its own lines from
        // this point.
        const std::size_t before = messages().size();
        CFxLogTrace trace("", c.mask, 1000000);
        trace.setEnabled(c.enabled);
        setTraceLog(c.installed ? &trace : nullptr);
        // Only the count decides a case, whether the line is dropped here by traceFor or inside a
        // disabled log.
        if (CFxLogTrace *t = traceFor(c.lineBits))
            *t << c.legend << traceEnd;
        setTraceLog(nullptr);
        EXPECT_EQ(messages().size() - before, c.written ? 1u : 0u);
    }
}

TEST_F(TraceLogTest, EchoWritesEachLineAndAnEmptyLineToStandardError)
{
    CFxLogTrace trace("", TraceAll, 1000000);
    trace.setEnabled(true);

    CStderrCapture quiet;
    trace << "not echoed" << traceEnd;
    EXPECT_EQ(quiet.text(), "");

    CStderrCapture echoed;
    trace.set(true);
    trace << "first" << traceEnd;
    trace << "second" << traceEnd;
    // With echo on, each line appears followed by an empty line, which gives the doubled line
    // feeds.
    EXPECT_EQ(echoed.text(), "first\n\nsecond\n\n");
}

TEST_F(TraceLogTest, OverlongLinesAreCutAtTheBufferAndMarked)
{
    CFxLogTrace trace("", TraceAll, 1000000);
    trace.setEnabled(true);

    // BufferSize - 2 characters plus the line feed make BufferSize - 1, the longest line written,
    // as the checks below show.
    const std::string exact(LogTrace::BufferSize - 2, 'x'); // fits with its line feed
    trace << exact << traceEnd;
    const std::string huge(3 * LogTrace::BufferSize, 'y');
    trace << huge << traceEnd;
    // The formatted Append path overflows too and is cut the same way as streamed text.
    trace.Append("%s%s", huge.c_str(), huge.c_str());

    const auto written = messages();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], exact + "\n");
    for (std::size_t i = 1; i < written.size(); ++i) {
        EXPECT_EQ(written[i].size(), LogTrace::BufferSize - 1);
        EXPECT_EQ(written[i].substr(written[i].size() - 12), " [line cut]\n");
        // The cut line is all y up to the 12-character marker, so no overflow is kept past the
        // cut.
        EXPECT_EQ(written[i].find_first_not_of('y'), written[i].size() - 12);
    }
}

// Each write is atomic against the other threads: no line of the echo is
// split by another thread's text, so every line is followed by its empty line.
TEST_F(TraceLogTest, ConcurrentWritersNeverInterleaveTheirLines)
{
    CFxLogTrace trace("", TraceAll, 1000000);
    trace.setEnabled(true);
    trace.set(true);

    // 4 threads times 300 lines gives 1200 lines. Each is 102 characters: the thread digit, a
    // colon and 100 copies of its letter.
    constexpr int Threads = 4;
    constexpr int Lines = 300;
    CStderrCapture echo;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        writers.emplace_back([&trace, t] {
            const std::string body(100, static_cast<char>('a' + t));
            for (int n = 0; n < Lines; ++n)
                trace.Append("%d:%s\n", t, body.c_str());
        });
    }
    for (auto &writer : writers)
        writer.join();

    const std::string text = echo.text();
    std::size_t pos = 0;
    int lines = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\n\n", pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(pos, end - pos);
        ASSERT_EQ(line.size(), 102u) << line;
        // The digit names the writer, so thread 2's line must be all c. A mix would show another
        // thread's text inside it.
        const char fill = static_cast<char>('a' + (line[0] - '0'));
        ASSERT_EQ(line.substr(2), std::string(100, fill));
        pos = end + 2;
        ++lines;
    }
    EXPECT_EQ(lines, Threads * Lines);
    // The logger also received each line exactly once.
    EXPECT_EQ(messages().size(), static_cast<std::size_t>(Threads * Lines));
}

} // namespace
