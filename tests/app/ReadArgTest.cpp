/*
 * Checks ReadArg, which reads options from argv by a pattern such as "-v %c %d", and the
 * command-line layer over it: parseCommandLine, usageText and optionsSummary. By these tests
 * ReadArg answers 2 when the option is found with all its values, 1 when it is absent or a value
 * is missing, leaving every target unchanged, and 0 for a faulty pattern, with a message on
 * stderr. Arguments builds a real argv with the program path first, and CEnvironmentGuard sets and
 * unsets environment variables for the span of a test.
 */
#include "app/ReadArg.h"

#include "support/EnvironmentGuard.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// argv as the program gets it: the program path first.
struct Arguments
{
    // The pointers are taken only after the insert, since inserting may move the strings; m_words
    // must not change afterwards, and a copy would keep pointers into the original's strings.
    explicit Arguments(std::vector<std::string> words)
        : m_words(std::move(words))
    {
        m_words.insert(m_words.begin(), "corvane");
        for (std::string &word : m_words)
            m_pointers.push_back(word.data());
        // A null entry ends argv as a program receives it; argc counts only the words.
        m_pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(m_words.size()); }
    char **argv() { return m_pointers.data(); }

    std::vector<std::string> m_words;
    std::vector<char *> m_pointers;
};

std::string readStderr(const std::function<void()> &action)
{
    // Uses googletest's internal stderr capture, whose text comes back after the action ends.
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

TEST(ReadArg, ConvertsEachItemIntoItsTarget)
{
    // "-x" comes first, so the option is found anywhere in the line, not only as the first word.
    Arguments args({"-x", "-v", "300", "2.5", "42", "70000", "ff", "text"});
    std::uint8_t c = 0;
    double d = 0;
    int i = 0, l = 0, x = 0;
    char *s = nullptr;
    EXPECT_EQ(ReadArg(args.argc(), args.argv(), "-v %c %d %i %l %x %s", &c, &d, &i, &l, &x, &s), 2);
    // %c keeps the low 8 bits: 300 & 0xff = 44.
    EXPECT_EQ(c, 300 & 0xff);
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(l, 70000);
    // %x reads "ff" as hexadecimal, 255.
    EXPECT_EQ(x, 0xff);
    EXPECT_STREQ(s, "text");
}

TEST(ReadArg, AnswersAbsentForUnmatchedOrIncompleteOptions)
{
    // Each row's target starts with a value of its own, which an absent
    // option must leave alone.
    struct Case
    {
        std::vector<std::string> words;
        const char *pattern;
    };
    // Each row must answer 1 and leave the target at 7.
    const Case byteCases[] = {
        {{"-debugx", "3"}, "-debug %c"}, // matched whole, never by prefix
        {{"-Debug", "3"}, "-debug %c"},  // case-sensitive
        {{"-debug"}, "-debug %c"},       // value missing at the end
        {{"3", "-debug"}, "-debug %c"},  // a value before the option is not its value
    };
    for (const Case &c : byteCases) {
        Arguments args(c.words);
        std::uint8_t byte = 7;
        EXPECT_EQ(ReadArg(args.argc(), args.argv(), c.pattern, &byte), 1) << c.words[0];
        EXPECT_EQ(byte, 7) << c.words[0];
    }

    const Case textCases[] = {
        {{"-name"}, "-name %s"},                 // value missing at the end
        {{"-names", "Bridge"}, "-name %s"},      // matched whole, never by prefix
        {{"-name", "a"}, "-name %s %s"},         // one of two values missing
    };
    char kept[] = "kept";
    for (const Case &c : textCases) {
        Arguments args(c.words);
        char *first = kept;
        char *second = kept;
        // One target for the one-value pattern, two for the two-value one; in the last row "a" is
        // there but the second value is not, and the first target stays unchanged, so values are
        // stored all or nothing.
        const int result = std::string(c.pattern) == "-name %s"
                               ? ReadArg(args.argc(), args.argv(), c.pattern, &first)
                               : ReadArg(args.argc(), args.argv(), c.pattern, &first, &second);
        EXPECT_EQ(result, 1) << c.words[0];
        EXPECT_EQ(first, kept) << c.words[0];
        EXPECT_EQ(second, kept) << c.words[0];
    }

    // An option without values: present only when its word is there.
    Arguments without({"corvane", "help", "-helpme"});
    EXPECT_EQ(ReadArg(without.argc(), without.argv(), "-help"), 1);
    Arguments with({"-x", "-help"});
    EXPECT_EQ(ReadArg(with.argc(), with.argv(), "-help"), 2);
}

TEST(ReadArg, ReportsFaultyPatterns)
{
    Arguments args({"-v", "1"});
    int target = 0;
    // A pattern without the leading dash gives 0 and the exact text shown; an unknown conversion
    // such as %q gives 0 as well.
    EXPECT_EQ(readStderr([&] { EXPECT_EQ(ReadArg(args.argc(), args.argv(), "v %i", &target), 0); }),
              "\nReadArg: Missing '-' in call argument.");
    EXPECT_EQ(readStderr([&] { EXPECT_EQ(ReadArg(args.argc(), args.argv(), "-v %q", &target), 0); }),
              "\nReadArg: Faulty unnamed argument type");
    // Neither faulty pattern wrote to the target.
    EXPECT_EQ(target, 0);
}

TEST(CommandLine, OptionsAndTheirDefaults)
{
    CEnvironmentGuard environment;
    // Unset so the built-in log file name shows when -logfile is absent.
    environment.unset("CORVANE_LOGNAME");
    {
        // A mask of 256 comes out as 0, and a final -name without a value leaves the default name.
        Arguments args({"-debug", "256", "-name"});
        const tagCommandLineOptions options = parseCommandLine(args.argc(), args.argv());
        EXPECT_EQ(options.debugMask, 0);
        EXPECT_EQ(options.processName, "Corvane");
        EXPECT_EQ(options.logFileName, "C:/temp/CorvaneLog.txt");
        EXPECT_FALSE(options.noConsole);
        EXPECT_FALSE(options.help);
    }
    // The environment's log file name applies when -logfile is absent; the last block shows
    // -logfile winning while the variable is still set.
    environment.set("CORVANE_LOGNAME", "/var/log/corvane.txt");
    {
        Arguments args({"-help", "-noconsole", "-debug", "33", "-name", "Bridge"});
        const tagCommandLineOptions options = parseCommandLine(args.argc(), args.argv());
        EXPECT_EQ(options.debugMask, 33);
        EXPECT_EQ(options.processName, "Bridge");
        EXPECT_EQ(options.logFileName, "/var/log/corvane.txt");
        EXPECT_TRUE(options.noConsole);
        EXPECT_TRUE(options.help);
    }
    {
        Arguments args({"-logfile", "/tmp/x.log"});
        EXPECT_EQ(parseCommandLine(args.argc(), args.argv()).logFileName, "/tmp/x.log");
    }
}

// A port for the metrics endpoint is 1 to 65535 in decimal digits; anything
// else opens nothing and is kept to be said, rather than read as atoi would
// ("80x" as 80, "-1" as 65535 once cut to 16 bits).
TEST(CommandLine, TheMetricsPort)
{
    // Leading zeros are read ("09464" is 9464); a refused value is kept exactly as typed, while an
    // empty value and a missing one both give port 0 and no refused text.
    const struct
    {
        std::vector<std::string> words;
        std::uint16_t port;
        const char *refused;
    } cases[] = {
        {{}, 0, ""},
        {{"-metrics", "9464"}, 9464, ""},
        {{"-metrics", "1"}, 1, ""},
        {{"-metrics", "65535"}, 65535, ""},
        {{"-debug", "1", "-metrics", "09464"}, 9464, ""},
        {{"-metrics", "0"}, 0, "0"},
        {{"-metrics", "65536"}, 0, "65536"},
        {{"-metrics", "-1"}, 0, "-1"},
        {{"-metrics", "80x"}, 0, "80x"},
        {{"-metrics", " 80"}, 0, " 80"},
        {{"-metrics", "+80"}, 0, "+80"},
        {{"-metrics", "123456"}, 0, "123456"},
        {{"-metrics", ""}, 0, ""},
        {{"-metrics"}, 0, ""}, // no value: absent
    };
    for (const auto &c : cases) {
        Arguments args(c.words);
        const tagCommandLineOptions options = parseCommandLine(args.argc(), args.argv());
        // Each row is named by its last word, the value under test.
        const std::string legend = c.words.empty() ? "none" : c.words.back();
        EXPECT_EQ(options.metricsPort, c.port) << legend;
        EXPECT_EQ(options.metricsRefused, c.refused) << legend;
    }
}

TEST(CommandLine, EachHelpWordAsksForTheUsage)
{
    // Only these exact words ask for help, in any place on the line.
    const std::vector<std::vector<std::string>> asking{
        {"-help"}, {"--help"}, {"-h"}, {"-debug", "255", "-h"}, {"-noconsole", "--help", "-name", "x"}};
    for (const std::vector<std::string> &words : asking) {
        Arguments args(words);
        EXPECT_TRUE(parseCommandLine(args.argc(), args.argv()).help) << words.front();
    }
    // Case, extra dashes, doubled letters and a missing dash all fail.
    const std::vector<std::vector<std::string>> notAsking{{"help"}, {"-H"}, {"---help"}, {"-hh"}, {"--h"}, {}};
    for (const std::vector<std::string> &words : notAsking) {
        Arguments args(words);
        EXPECT_FALSE(parseCommandLine(args.argc(), args.argv()).help) << (words.empty() ? "" : words.front());
    }
}

TEST(CommandLine, TheUsageNamesThisMachinesFolders)
{
    CEnvironmentGuard environment;
    environment.set("ProgramData", "/srv/root");
    environment.unset("PROGRAMDATA");
    environment.set("TEMP", "/srv/root/temp");
    // The usage quotes the current ProgramData and TEMP values, set just above.
    const QString usage = usageText();
    EXPECT_TRUE(usage.startsWith("Usage: corvane [-name NAME] [-debug MASK] [-logfile FILE] [-noconsole]\n"));
    EXPECT_TRUE(usage.contains("\nUsage for debug:\n[-help \t\t"));
    EXPECT_TRUE(usage.contains("255=All]"));
    EXPECT_TRUE(usage.contains("\n[-metrics PORT\t\tAnswer GET /metrics on 127.0.0.1:PORT with the traffic counters"));
    EXPECT_TRUE(usage.contains("[-logfile \"file name\"\t")) << "a blank between the option and its value";
    EXPECT_TRUE(usage.contains("$TEMP/Corvane.log, the -debug trace in $TEMP/CorvaneTrace.log (TEMP now /srv/root/temp)"));
    EXPECT_TRUE(usage.contains("Data root: $ProgramData (now /srv/root); make one with corvane-make-suite-folder DIR "
                               "(scripts/make-suite-folder.sh DIR in a source tree), then . DIR/env"));
    EXPECT_TRUE(usage.contains("/srv/root/Orvalen Marine/ohyx/log4cplus_configureCorvane.ini"));
    // The examples carry no drive letter and no backslash.
    EXPECT_FALSE(usage.contains("C:", Qt::CaseInsensitive)) << usage.toStdString();
    EXPECT_FALSE(usage.contains('\\')) << "no Windows path in the examples";

    // The log files the usage names are the shipped configuration's.
    QFile shipped(QStringLiteral(CORVANE_SOURCE_DIR "/data/log4cplus_configureCorvane.ini"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray configuration = shipped.readAll();
    EXPECT_TRUE(configuration.contains("\nlog4cplus.appender.FILE.File=${TEMP}/Corvane.log\n"));
    EXPECT_TRUE(configuration.contains("\nlog4cplus.appender.TRACEFILE.File=${TEMP}/CorvaneTrace.log\n"));

    // With both unset the usage falls back to /var/lib and /var/lib/temp.
    environment.unset("ProgramData");
    environment.unset("TEMP");
    EXPECT_TRUE(usageText().contains("(TEMP now /var/lib/temp)"));
    EXPECT_TRUE(usageText().contains("(now /var/lib)"));
}

TEST(CommandLine, TheOptionsSummary)
{
    tagCommandLineOptions options;
    options.debugMask = 255;
    options.logFileName = "f.txt";
    const QStringList summary = optionsSummary(options);
    // Seven lines without a metrics port; the mask is shown in hexadecimal, 255 as 0xff.
    ASSERT_EQ(summary.size(), 7);
    EXPECT_EQ(summary[3], "-debug\t: 0xff");
    EXPECT_EQ(summary[4], "-logfile\t: f.txt");
    EXPECT_EQ(summary[5], "-noconsole:\t: false");

    // The endpoint's port only when one is open: the summary is otherwise
    // the one the suite knows.
    options.metricsPort = 9464;
    // A nonzero port adds its line at index 6, making eight lines.
    const QStringList withMetrics = optionsSummary(options);
    ASSERT_EQ(withMetrics.size(), 8);
    EXPECT_EQ(withMetrics[6], "-metrics\t: 9464");
}

} // namespace
