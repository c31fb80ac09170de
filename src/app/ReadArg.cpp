/*
 * Parses the executive's command line with ReadArg, a scanf-like lookup of one option word and the
 * values after it, and renders the usage text and the summary of what was parsed. parseCommandLine
 * calls ReadArg once per option, each call scanning argv from the start, so the order of options
 * on the command line does not matter and the first occurrence of a word wins. portFromText checks
 * the -metrics value, and optionsSummary reads the filled struct back as lines.
 */
#include "app/ReadArg.h"

#include "logging/LogSetup.h"
#include "platform/DataFolders.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int ReadArg(int argc, char **argv, const char *pattern, ...)
{
    // A pattern without a leading '-' is refused with 0 before any argument is looked at.
    if (!pattern || pattern[0] != '-') {
        std::fputs("\nReadArg: Missing '-' in call argument.", stderr);
        return 0;
    }
    const char *blank = std::strchr(pattern, ' ');
    // The option word is the text before the first blank, e.g. "-name %s" gives "-name"; without a
    // blank the whole pattern is the word.
    const std::string word = blank ? std::string(pattern, blank) : std::string(pattern);

    // The conversion letters, checked before any argument is touched so that a
    // faulty pattern is reported whether the option is given or not.
    std::vector<char> items;
    for (const char *p = blank ? blank : pattern + word.size(); *p; ++p) {
        if (*p != '%')
            continue;
        const char letter = p[1];
        // strchr also finds the string's terminator, hence the extra '\0' test: a lone '%' at the
        // end of the pattern is faulty, as is "%%".
        if (std::strchr("cdilxs", letter) == nullptr || letter == '\0') {
            std::fputs("\nReadArg: Faulty unnamed argument type", stderr);
            return 0;
        }
        items.push_back(letter);
        // Steps over the conversion letter, so text between items that holds no '%' is ignored.
        ++p;
    }

    int match = -1;
    for (int i = 1; i < argc; ++i) {
        // Exact, case-sensitive comparison, so "-Name" does not match "-name".
        if (argv[i] && word == argv[i]) {
            match = i;
            break;
        }
    }
    if (match < 0)
        return 1;
    // E.g. "prog -debug" has argc 2, the match at 1 and one item: 1 + 1 >= 2, so 1 is returned and
    // the target keeps its value.
    if (match + static_cast<int>(items.size()) >= argc)
        return 1; // the values are missing: the defaults stay

    va_list targets;
    va_start(targets, pattern);
    int next = match + 1;
    for (const char letter : items) {
        // Values are taken by position right after the word, even when they look like another
        // option.
        const char *value = argv[next++];
        switch (letter) {
        case 'c':
            *va_arg(targets, std::uint8_t *) = static_cast<std::uint8_t>(std::atoi(value) & 0xff);
            break;
        case 'd':
            *va_arg(targets, double *) = std::atof(value);
            break;
        case 'i':
            *va_arg(targets, int *) = std::atoi(value);
            break;
        case 'l':
            *va_arg(targets, int *) = static_cast<int>(std::atol(value));
            break;
        case 'x':
            *va_arg(targets, int *) = static_cast<int>(std::strtol(value, nullptr, 16));
            break;
        case 's':
            *va_arg(targets, char **) = argv[next - 1];
            break;
        }
    }
    va_end(targets);
    // No conversion can fail (atoi and the like give 0 for bad text), so every present option with
    // enough values returns 2.
    return 2;
}

tagCommandLineOptions parseCommandLine(int argc, char **argv)
{
    tagCommandLineOptions options;

    char *name = nullptr;
    if (ReadArg(argc, argv, "-name %s", &name) == 2 && name)
        options.processName = QString::fromLocal8Bit(name);

    std::uint8_t mask = 0;
    // The mask stays 0 when -debug is absent or its value is missing.
    if (ReadArg(argc, argv, "-debug %c", &mask) == 2)
        options.debugMask = mask;

    char *logFile = nullptr;
    if (ReadArg(argc, argv, "-logfile %s", &logFile) == 2 && logFile) {
        options.logFileName = QString::fromLocal8Bit(logFile);
    } else {
        // Only an unset variable falls back to the built-in default.
        const QByteArray fromEnvironment = qgetenv("CORVANE_LOGNAME");
        options.logFileName = fromEnvironment.isNull() ? QStringLiteral("C:/temp/CorvaneLog.txt")
                                                       : QString::fromLocal8Bit(fromEnvironment);
    }

    // A pattern without items: the word alone yields 2.
    options.noConsole = ReadArg(argc, argv, "-noconsole") == 2;

    char *capture = nullptr;
    // An empty -capture value leaves capture off.
    if (ReadArg(argc, argv, "-capture %s", &capture) == 2 && capture && *capture)
        options.captureFile = QString::fromLocal8Bit(capture);

    char *metrics = nullptr;
    if (ReadArg(argc, argv, "-metrics %s", &metrics) == 2 && metrics) {
        const QString text = QString::fromLocal8Bit(metrics);
        options.metricsPort = portFromText(text);
        // The refused text is kept for the caller to report, e.g. "-metrics 70000" leaves the port
        // 0 and metricsRefused "70000".
        if (options.metricsPort == 0)
            options.metricsRefused = text;
    }
    // "--help" and "-h" are what a Linux user tries first.
    for (const char *word : {"-help", "--help", "-h"})
        options.help = options.help || ReadArg(argc, argv, word) == 2;
    return options;
}

std::uint16_t portFromText(const QString &text)
{
    // atoi would take "80x" as 80 and "-1" as a huge port once cut to 16
    // bits: a monitoring service then scrapes a port nobody opened.
    if (text.isEmpty() || text.size() > 5)
        return 0;
    // Rejecting every non-digit also rejects a sign and blanks; the length limit of 5 keeps toInt
    // in range, and "00080" still gives 80.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    const int value = text.toInt();
    // "0" and "99999" pass the digit check but fall outside 1 to 65535 and give 0.
    return value >= 1 && value <= 65535 ? static_cast<std::uint16_t>(value) : 0;
}

QString usageText()
{
    // The log files are named by the logging configuration, not by -logfile:
    // the trace log takes the name only for its callers' sake.
    const QString configName = QString::fromLatin1(LoggingConfigName);
    return QStringLiteral("Usage: corvane [-name NAME] [-debug MASK] [-logfile FILE] [-noconsole]")
           + QStringLiteral("\n       corvane -help | --help | -h")
           + QStringLiteral("\n\nUsage for debug:")
           + QStringLiteral("\n[-help \t\tThis text; Corvane then ends without starting]")
           + QStringLiteral("\n[-debug arg\t\targ is sum of selected elements:")
           + QStringLiteral("\n\t\t1=External signals, 2=Internal signals, 4=Html signals, 8=External GUI signals, "
                            "16=Timing (internal), 32=XJX signals")
           + QStringLiteral("\n\t\t64=Relayed signals, 255=All]")
           + QStringLiteral("\n[-noconsole\t\tUse to turn off the trace on the console]")
           + QStringLiteral("\n[-logfile \"file name\"\tShown in the options summary; the files are the logging "
                            "configuration's]")
           + QStringLiteral("\n[-name NAME\t\tThe process name, Corvane when not given]")
           + QStringLiteral("\n[-capture FILE\t\tWrite every datagram in and out to FILE as pcapng (tshark -r FILE); "
                            "rotated at 64 MB to FILE.1 ... FILE.4]")
           + QStringLiteral("\n[-metrics PORT\t\tAnswer GET /metrics on 127.0.0.1:PORT with the traffic counters in "
                            "Prometheus text format]")
           + QStringLiteral("\n\nData root: $ProgramData (now %1); make one with corvane-make-suite-folder DIR "
                            "(scripts/make-suite-folder.sh DIR in a source tree), then . DIR/env")
                 .arg(platform::dataRoot())
           + QStringLiteral("\nLogging configuration: %1%2, else ./%2").arg(platform::suiteDataFolder(), configName)
           + QStringLiteral("\nLogs (shipped configuration): $TEMP/Corvane.log, the -debug trace in "
                            "$TEMP/CorvaneTrace.log (TEMP now %1)")
                 .arg(platform::tempFolder())
           + QStringLiteral("\nE.g.: . /srv/survey/env; corvane -debug 255 -noconsole")
           + QStringLiteral("\n");
}

QStringList optionsSummary(const tagCommandLineOptions &options)
{
    const QString dashes = QStringLiteral("------------------------------------------------------------");
    // The mask is shown in hex, e.g. 255 as "0xff".
    QStringList summary = {dashes,
                           QStringLiteral("- Command Line Options (default values if not set)"),
                           dashes,
                           QStringLiteral("-debug\t: 0x") + QString::number(options.debugMask, 16),
                           QStringLiteral("-logfile\t: ") + options.logFileName,
                           QStringLiteral("-noconsole:\t: ")
                               + (options.noConsole ? QStringLiteral("true") : QStringLiteral("false"))};
    // Only when given: the summary is otherwise the one the suite knows.
    if (!options.captureFile.isEmpty())
        summary << QStringLiteral("-capture\t: ") + options.captureFile;
    if (options.metricsPort != 0)
        summary << QStringLiteral("-metrics\t: ") + QString::number(options.metricsPort);
    summary << dashes;
    return summary;
}
