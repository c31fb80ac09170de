// The counters as a monitoring service scrapes them: label values escaped
// as the text format says, and an exposition that a strict reader of the
// format takes back to the same series and values.
#include "diag/PrometheusText.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// A namespace of the file's own: the test programs are built as unity
// sources, where file-local helpers of several files meet.
namespace prometheus_text_test {

using namespace diag;

namespace {

// What a reader of the format makes of an exposition: each sample under
// its name and its labels (unescaped, in their order), and the families in
// the order their HELP lines came. Fails the test at the first line that
// the format does not allow.
struct tagParsed
{
    std::map<std::string, std::uint64_t> samples; // name{a="x",b="y"} (unescaped) -> value
    std::vector<std::string> families;
};

bool isNameChar(char c, bool first)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (!first && c >= '0' && c <= '9');
}

std::string readName(const std::string &line, std::size_t &at)
{
    const std::size_t start = at;
    while (at < line.size() && isNameChar(line[at], at == start))
        ++at;
    return line.substr(start, at - start);
}

::testing::AssertionResult parse(const std::string &text, tagParsed &out)
{
    if (text.empty() || text.back() != '\n')
        return ::testing::AssertionFailure() << "the exposition must end with a line feed";
    std::istringstream lines(text);
    std::string line;
    std::string helped;
    std::string typed;
    std::set<std::string> closed; // families whose samples have ended
    std::string current;
    while (std::getline(lines, line)) {
        const auto fail = [&] { return ::testing::AssertionFailure() << "line \"" << line << "\""; };
        if (line.rfind("# HELP ", 0) == 0) {
            std::size_t at = 7;
            helped = readName(line, at);
            if (helped.empty() || at >= line.size() || line[at] != ' ' || closed.count(helped))
                return fail() << ": a HELP for a new family";
            out.families.push_back(helped);
            continue;
        }
        if (line.rfind("# TYPE ", 0) == 0) {
            std::size_t at = 7;
            typed = readName(line, at);
            if (typed != helped || line.substr(at) != " counter")
                return fail() << ": a TYPE counter right after its HELP";
            continue;
        }
        std::size_t at = 0;
        const std::string name = readName(line, at);
        if (name.empty() || name != typed)
            return fail() << ": a sample of the family just announced";
        if (name != current) {
            if (!current.empty())
                closed.insert(current);
            current = name;
        }
        std::string key = name;
        if (at < line.size() && line[at] == '{') {
            ++at;
            key += "{";
            bool firstLabel = true;
            while (at < line.size() && line[at] != '}') {
                if (!firstLabel) {
                    if (line[at] != ',')
                        return fail() << ": labels apart by commas";
                    ++at;
                }
                const std::string label = readName(line, at);
                if (label.empty() || line.compare(at, 2, "=\"") != 0)
                    return fail() << ": label=\"value\"";
                at += 2;
                std::string value;
                for (;; ++at) {
                    if (at >= line.size())
                        return fail() << ": an unclosed label value";
                    if (line[at] == '"')
                        break;
                    if (line[at] == '\\') {
                        ++at;
                        if (at >= line.size() || (line[at] != '\\' && line[at] != '"' && line[at] != 'n'))
                            return fail() << ": only \\\\, \\\" and \\n are escapes";
                        value += line[at] == 'n' ? '\n' : line[at];
                    } else {
                        value += line[at];
                    }
                }
                ++at;
                key += (firstLabel ? "" : ",") + label + "=\"" + value + "\"";
                firstLabel = false;
            }
            if (at >= line.size())
                return fail() << ": unclosed labels";
            ++at;
            key += "}";
        }
        if (at >= line.size() || line[at] != ' ')
            return fail() << ": a blank before the value";
        const std::string value = line.substr(at + 1);
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
            return fail() << ": a counter's whole number";
        if (!out.samples.emplace(key, std::stoull(value)).second)
            return fail() << ": the same series twice";
    }
    return ::testing::AssertionSuccess();
}

tagTrafficCounts counts(std::uint64_t received, std::uint64_t relayed, std::uint64_t malformed,
                        std::uint64_t sendFailures, std::uint64_t bytesIn, std::uint64_t bytesOut, std::uint64_t sent)
{
    tagTrafficCounts c;
    c.received = received;
    c.relayed = relayed;
    c.dropped[std::size_t(EDrop::Malformed)] = malformed;
    c.dropped[std::size_t(EDrop::SendFailure)] = sendFailures;
    c.bytesIn = bytesIn;
    c.bytesOut = bytesOut;
    c.sent = sent;
    return c;
}

} // namespace

TEST(PrometheusText, LabelValuesAreEscapedAsTheFormatSays)
{
    const struct
    {
        const char *legend;
        std::string value;
        std::string escaped;
    } cases[] = {
        {"plain", "127.0.0.1", "127.0.0.1"},
        {"empty", "", ""},
        {"a blank and a dollar", "$ORH talker", "$ORH talker"},
        {"backslash", "C:\\temp", "C:\\\\temp"},
        {"double quote", "say \"hi\"", "say \\\"hi\\\""},
        {"line feed", "a\nb", "a\\nb"},
        {"all three, back to back", "\\\"\n", "\\\\\\\"\\n"},
        {"an escape's letter is not an escape", "\\n", "\\\\n"},
        {"carriage return, tab and UTF-8 stay", "\r\t\xc3\xb8", "\r\t\xc3\xb8"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(escapeLabelValue(c.value), c.escaped) << c.legend;
    // HELP texts escape the backslash and the line feed, not the quote.
    EXPECT_EQ(escapeHelp("a \"b\"\\c\nd"), "a \"b\"\\\\c\\nd");
}

// A snapshot with a row in each table (a peer label that needs every
// escape) reads back, through a strict reader, as the same counts.
TEST(PrometheusText, TheExpositionReadsBackAsTheCounts)
{
    tagTrafficSnapshot snapshot;
    snapshot.ports = {{"14814", counts(12, 10, 2, 0, 480, 400, 11)}, {"4002", counts(3, 3, 0, 1, 90, 90, 3)}};
    snapshot.peers = {{"127.0.0.1", counts(15, 13, 2, 1, 570, 490, 14)}, {"odd \"peer\"\\\n", counts(1, 0, 0, 0, 7, 0, 0)},
                      {"other", counts(4, 4, 0, 0, 40, 40, 4)}};
    snapshot.sentences = {{"400", counts(5, 5, 0, 0, 200, 300, 6)}, {"$R", counts(1, 0, 1, 0, 9, 0, 0)}};
    snapshot.own.sent = 7;
    snapshot.own.bytesOut = 77;
    snapshot.own.dropped[std::size_t(EDrop::SendFailure)] = 2;

    const std::string text = prometheusText(snapshot, std::nullopt);
    tagParsed parsed;
    ASSERT_TRUE(parse(text, parsed)) << text;

    const std::map<std::string, std::uint64_t> expected = {
        {"corvane_datagrams_received_total{port=\"14814\"}", 12},
        {"corvane_datagrams_received_total{port=\"4002\"}", 3},
        {"corvane_datagrams_relayed_total{port=\"14814\"}", 10},
        {"corvane_datagrams_dropped_total{port=\"14814\",reason=\"malformed\"}", 2},
        {"corvane_datagrams_dropped_total{port=\"14814\",reason=\"unknown_id\"}", 0},
        {"corvane_datagrams_dropped_total{port=\"4002\",reason=\"send_failure\"}", 1},
        {"corvane_bytes_received_total{port=\"14814\"}", 480},
        {"corvane_bytes_sent_total{port=\"4002\"}", 90},
        {"corvane_datagrams_sent_total{port=\"14814\"}", 11},
        {"corvane_peer_datagrams_received_total{peer=\"127.0.0.1\"}", 15},
        {"corvane_peer_datagrams_received_total{peer=\"odd \"peer\"\\\n\"}", 1},
        {"corvane_peer_datagrams_received_total{peer=\"other\"}", 4},
        {"corvane_peer_datagrams_dropped_total{peer=\"127.0.0.1\",reason=\"send_failure\"}", 1},
        {"corvane_sentence_datagrams_received_total{sentence=\"400\"}", 5},
        {"corvane_sentence_bytes_sent_total{sentence=\"400\"}", 300},
        {"corvane_sentence_datagrams_dropped_total{sentence=\"$R\",reason=\"malformed\"}", 1},
        {"corvane_own_datagrams_sent_total", 7},
        {"corvane_own_bytes_sent_total", 77},
        {"corvane_own_send_failures_total", 2},
    };
    for (const auto &[series, value] : expected) {
        const auto found = parsed.samples.find(series);
        ASSERT_NE(found, parsed.samples.end()) << series << "\n" << text;
        EXPECT_EQ(found->second, value) << series;
    }
    // Every row of a table in every family of it: 5 plain families a row
    // and 4 reasons, for 7 rows; the own sends 3 more.
    EXPECT_EQ(parsed.samples.size(), 7u * (5 + 4) + 3);
    EXPECT_EQ(parsed.families.size(), 3u * 6 + 3);
    for (const std::string &family : parsed.families)
        EXPECT_EQ(family.rfind("corvane_", 0), 0u) << family;
    EXPECT_EQ(text.find("capture"), std::string::npos) << "no capture, no capture families";
}

// With a capture running its counts come last; an empty snapshot still
// names every family, so a dashboard finds them before the first datagram.
TEST(PrometheusText, TheCaptureAndAnEmptySnapshot)
{
    const std::string text = prometheusText(tagTrafficSnapshot(), tagCaptureCounts{812, 3, 1});
    tagParsed parsed;
    ASSERT_TRUE(parse(text, parsed)) << text;
    EXPECT_EQ(parsed.families.size(), 3u * 6 + 3 + 3);
    EXPECT_EQ(parsed.samples.at("corvane_capture_datagrams_written_total"), 812u);
    EXPECT_EQ(parsed.samples.at("corvane_capture_not_captured_total"), 3u);
    EXPECT_EQ(parsed.samples.at("corvane_capture_rotations_total"), 1u);
    EXPECT_EQ(parsed.samples.at("corvane_own_datagrams_sent_total"), 0u);
    EXPECT_EQ(parsed.samples.size(), 6u);
}

} // namespace prometheus_text_test
