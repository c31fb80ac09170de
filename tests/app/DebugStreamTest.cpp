// The capture of a standard stream for the debug window: the line rules, the
// copy kept for the process's own output, and writers on several threads.
#include "app/QDebugStream.h"
#include "app/WidgetApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A stream with a buffer of its own to capture, and what the capture emits.
class DebugStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { widgetApplication(); }

    std::stringbuf m_original;
    std::ostream m_stream{&m_original};
    QStringList m_pieces;
};

struct tagLineCase
{
    const char *legend;
    std::function<void(std::ostream &)> write;
    QStringList pieces;
};

} // namespace

TEST_F(DebugStreamTest, FollowsTheLineRulesAndKeepsEveryByteForTheProcessOutput)
{
    const std::vector<tagLineCase> cases = {
        {"a lone line feed is an empty line", [](std::ostream &s) { s.put('\n'); }, {""}},
        {"a lone other character is dropped", [](std::ostream &s) { s.put('x'); }, {}},
        {"a run without a line feed is one text", [](std::ostream &s) { s << "abc"; }, {"abc"}},
        {"a trailing line feed in the run gives an empty line", [](std::ostream &s) { s << "abc\n"; },
         {"abc", ""}},
        {"text then endl: the run, then the single line feed", [](std::ostream &s) { s << "abc" << std::endl; },
         {"abc", ""}},
        {"empty pieces between line feeds are kept", [](std::ostream &s) { s << "a\n\nb"; }, {"a", "", "b"}},
        {"a run of one line feed is two empty pieces",
         [](std::ostream &s) { s.write("\n", 1); }, {"", ""}},
        {"a run of nothing says nothing", [](std::ostream &s) { s.write("", 0); }, {}},
    };
    for (const tagLineCase &row : cases) {
        SCOPED_TRACE(row.legend);
        std::stringbuf original;
        std::ostream stream(&original);
        QStringList pieces;
        {
            Q_DebugStream capture(stream);
            QObject::connect(&capture, &Q_DebugStream::updateText, [&](const QString &text) { pieces << text; });
            row.write(stream);
            stream.flush();
        }
        EXPECT_EQ(pieces, row.pieces);
        std::ostringstream expected;
        row.write(expected);
        EXPECT_EQ(original.str(), expected.str()) << "the replaced buffer gets every byte";
        stream << "after";
        EXPECT_EQ(pieces, row.pieces) << "the destructor gives the stream its buffer back";
        EXPECT_EQ(original.str(), expected.str() + "after");
    }
}

// Long lines, binary bytes and invalid UTF-8 are shown as what they are; the
// process output keeps them byte for byte.
TEST_F(DebugStreamTest, LongLinesBinaryBytesAndInvalidUtf8ArriveWhole)
{
    Q_DebugStream capture(m_stream);
    QObject::connect(&capture, &Q_DebugStream::updateText, [&](const QString &text) { m_pieces << text; });

    const std::string longLine(100 * 1024, 'L');
    const std::string binary("\x00\x01\x02\xff\xfe|\x1b[31m|\x7f", 13);
    const std::string invalid("ok\xc3\x28 \xe2\x82 \xf0\x9f\x98", 11);
    m_stream << longLine << '\n';
    m_stream.write(binary.data(), static_cast<std::streamsize>(binary.size()));
    m_stream << invalid << '\n';

    ASSERT_EQ(m_pieces.size(), 5);
    EXPECT_EQ(m_pieces[0], QString(100 * 1024, QLatin1Char('L')));
    EXPECT_EQ(m_pieces[1], QString());
    EXPECT_EQ(m_pieces[2].size(), 13) << "every byte of the binary run is one character";
    EXPECT_EQ(m_pieces[2].at(0), QChar(0));
    EXPECT_EQ(m_pieces[2].at(3), QChar(QChar::ReplacementCharacter));
    EXPECT_TRUE(m_pieces[3].startsWith("ok")) << m_pieces[3].toStdString();
    EXPECT_TRUE(m_pieces[3].contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_EQ(m_original.str(), longLine + "\n" + binary + invalid + "\n");
}

// The disk task, the web server sender and the message handler write from
// their own threads: through the queued connection the receiver gets every
// line of every thread, whole, in each thread's order, and the process output
// gets the same lines untorn.
TEST_F(DebugStreamTest, LinesFromManyThreadsArriveWholeAndInOrder)
{
    constexpr int Threads = 4;
    constexpr int Lines = 3000;
    QObject receiver;
    Q_DebugStream capture(m_stream);
    QObject::connect(&capture, &Q_DebugStream::updateText, &receiver, [&](const QString &text) { m_pieces << text; },
                     Qt::QueuedConnection);

    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        writers.emplace_back([this, t] {
            for (int i = 0; i < Lines; ++i) {
                // One write per line, as the message handler and the trace log do.
                const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + " "
                                         + std::string(std::size_t(i % 200), '.') + "\n";
                m_stream.write(line.data(), static_cast<std::streamsize>(line.size()));
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    ASSERT_TRUE(processEventsUntil([&] { return m_pieces.size() >= Threads * Lines * 2; }));

    ASSERT_EQ(m_pieces.size(), Threads * Lines * 2);
    std::vector<int> next(Threads, 0);
    for (int p = 0; p < m_pieces.size(); p += 2) {
        const QStringList words = m_pieces[p].split(' ');
        ASSERT_EQ(words.size(), 5) << m_pieces[p].toStdString();
        const int t = words[1].toInt();
        const int i = words[3].toInt();
        ASSERT_EQ(i, next[std::size_t(t)]) << "thread " << t << " lost or reordered a line";
        ASSERT_EQ(words[4], QString(i % 200, QLatin1Char('.')));
        ASSERT_EQ(m_pieces[p + 1], QString()) << "each line's line feed follows it at once";
        ++next[std::size_t(t)];
    }

    std::istringstream output(m_original.str());
    std::vector<int> nextOut(Threads, 0);
    int lines = 0;
    for (std::string line; std::getline(output, line); ++lines) {
        const QStringList words = QString::fromStdString(line).split(' ');
        ASSERT_EQ(words.size(), 5) << line;
        const int t = words[1].toInt();
        ASSERT_EQ(words[3].toInt(), nextOut[std::size_t(t)]++) << line;
    }
    EXPECT_EQ(lines, Threads * Lines);
}
