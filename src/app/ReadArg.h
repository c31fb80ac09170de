#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Looks for one option among the arguments (the program path, argv[0], is
// skipped). The pattern is the option word, "-" first, optionally
// followed by a blank and conversion items, one target pointer per item:
//   %c  atoi, low 8 bits into a std::uint8_t
//   %d  atof into a double
//   %i  atoi into an int        %l  atol into an int
//   %x  base-16 text into an int
//   %s  the argument's address into a char*
// Returns 0 on a faulty pattern (with a message on the standard error
// stream), 1 when the option is absent, 2 when it is present and every item
// was converted. An option whose values are missing at the end of the
// arguments counts as absent, so its default applies.
int ReadArg(int argc, char **argv, const char *pattern, ...);

// What the executive takes from its command line.
struct tagCommandLineOptions
{
    QString processName = QStringLiteral("Corvane");
    std::uint8_t debugMask = 0;
    QString logFileName;
    bool noConsole = false;
    bool help = false;
    // "-capture FILE": every datagram in and out written there as pcapng;
    // empty when not asked for.
    QString captureFile;
    // "-metrics PORT": the traffic counters for a monitoring service on
    // 127.0.0.1:PORT; 0 when not asked for. A value that is no port from 1
    // to 65535 leaves it 0 and is kept in metricsRefused, to be said.
    std::uint16_t metricsPort = 0;
    QString metricsRefused;
};

// A port as the command line or a setting gives it: decimal digits only,
// 1 to 65535; 0 for anything else.
std::uint16_t portFromText(const QString &text);

// Reads the executive's options in their fixed order; unknown arguments are
// ignored. help is set by "-help", "--help" or "-h". The log file defaults
// to CORVANE_LOGNAME, else "C:/temp/CorvaneLog.txt".
tagCommandLineOptions parseCommandLine(int argc, char **argv);

// The usage text "-help", "--help" and "-h" print: the options, where the data
// root and the log files are, with the folders of this environment filled in.
QString usageText();
// The options summary written after parsing, one message per line.
QStringList optionsSummary(const tagCommandLineOptions &options);
