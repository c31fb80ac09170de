// Command lines: the executive's own options (ReadArg) and the argument
// texts from the database that become argument lists of spawned programs.
#include "FuzzSupport.h"

#include "app/ReadArg.h"
#include "sounders/supervision/CommandLineSplit.h"

#include <QString>
#include <QStringList>

#include <cstring>
#include <string>
#include <vector>

namespace {

void checkSplitting(const QString &text, const QStringList &arguments)
{
    // Any list joined reads back as the same list ...
    FUZZ_CHECK(cmdline::splitCommandLine(cmdline::joinCommandLine(arguments)) == arguments);
    // ... and any line read, joined and read again, as what it read.
    const QStringList split = cmdline::splitCommandLine(text);
    FUZZ_CHECK(cmdline::splitCommandLine(cmdline::joinCommandLine(split)) == split);
    for (const QString &argument : split)
        FUZZ_CHECK(argument.size() <= text.size());

    const QStringList blanks = cmdline::splitAtBlanks(text);
    FUZZ_CHECK(blanks.isEmpty() == text.isEmpty());
    if (!text.isEmpty())
        FUZZ_CHECK(blanks.join(QLatin1Char(' ')) == text);
}

void checkOptions(std::vector<std::string> &words)
{
    std::vector<char *> argv;
    static char program[] = "corvane";
    argv.push_back(program);
    for (std::string &word : words)
        argv.push_back(word.data());
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);

    const tagCommandLineOptions options = parseCommandLine(argc, argv.data());
    const auto given = [&](const char *word) {
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], word) == 0)
                return true;
        return false;
    };
    FUZZ_CHECK(options.help == (given("-help") || given("--help") || given("-h")));
    FUZZ_CHECK(options.noConsole == given("-noconsole"));
    if (!given("-debug"))
        FUZZ_CHECK(options.debugMask == 0);
    // A metrics port, or the text that was none, never both.
    FUZZ_CHECK(options.metricsPort == 0 || options.metricsRefused.isEmpty());
    if (!given("-metrics"))
        FUZZ_CHECK(options.metricsPort == 0 && options.metricsRefused.isEmpty());

    // Every conversion, the text ones pointing into argv.
    std::uint8_t c = 0;
    double d = 0;
    int i = 0, l = 0, x = 0;
    char *s = nullptr;
    const int found = ReadArg(argc, argv.data(), "-a %c %d %i %l %x %s", &c, &d, &i, &l, &x, &s);
    FUZZ_CHECK(found == 1 || found == 2);
    FUZZ_CHECK(found == 1 || given("-a"));
    if (found == 2) {
        FUZZ_CHECK(s != nullptr);
        bool inArgv = false;
        for (int k = 1; k < argc; ++k)
            inArgv = inArgv || s == argv[k];
        FUZZ_CHECK(inArgv);
    }
    (void)optionsSummary(options);
}

} // namespace

// The input is a command line; split at its zero bytes it is also a list of
// arguments and the executive's argv.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    std::string_view rest = fuzzBytes(data, size);
    std::vector<std::string> words;
    QStringList arguments;
    for (;;) {
        const auto [word, after] = splitAtZero(rest);
        words.emplace_back(word);
        arguments << QString::fromUtf8(word.data(), static_cast<int>(word.size()));
        if (word.size() == rest.size())
            break;
        rest = after;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    checkSplitting(text, arguments);
    checkOptions(words);
    return 0;
}
