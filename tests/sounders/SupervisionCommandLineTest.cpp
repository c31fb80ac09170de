// Command lines of the helper processes: splitting without a shell and the
// argument lists built from database rows.
#include "SupervisionPrinters.h"

#include "sounders/supervision/CProcessSupervisorCommands.h"
#include "sounders/supervision/CommandLineSplit.h"

#include <gtest/gtest.h>

namespace {

TEST(SupervisionCommandLine, SplitsAsTheSuitesProgramsReadTheirCommandLine)
{
    // Blanks and tabs separate arguments outside quotes. Quotes group text and may open or close
    // inside a word; a doubled quote inside quotes stands for one quote, and an unclosed quote
    // runs to the end. Backslashes are literal except before a quote: a single one escapes it, and
    // an even run is halved before the quote acts, so two backslashes and a quote give one
    // backslash and end the quoted part. Shell characters have no meaning.
    const struct
    {
        const char *legend;
        const char *text;
        QStringList expected;
    } cases[] = {
        {"empty", "", {}},
        {"blanks only", "  \t ", {}},
        {"runs of blanks and tabs", " -v \t -logfile  x.log ", {"-v", "-logfile", "x.log"}},
        {"quoted blank kept", "-logfile \"C:/Program Files/log.txt\" -v", {"-logfile", "C:/Program Files/log.txt", "-v"}},
        {"quotes inside a word", "a\"b c\"d", {"ab cd"}},
        {"empty quoted argument", "-name \"\" -v", {"-name", "", "-v"}},
        {"doubled quote inside quotes", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"unclosed quote runs to the end", "\"a b", {"a b"}},
        {"backslashes of a path are literal", "C:\\hyx\\data\\ x\\y", {"C:\\hyx\\data\\", "x\\y"}},
        {"escaped quote", "a\\\"b", {"a\"b"}},
        {"even backslashes before a quote", "\"a\\\\\" b", {"a\\", "b"}},
        {"shell characters are plain text", "$(rm -rf /) ; `x` | %PATH% > f",
         {"$(rm", "-rf", "/)", ";", "`x`", "|", "%PATH%", ">", "f"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cmdline::splitCommandLine(QString::fromUtf8(c.text)), c.expected) << c.legend;
}

TEST(SupervisionCommandLine, AJoinedLineSplitsBackIntoTheSameArguments)
{
    // Each list holds something joining must protect, such as blanks, an empty argument, quotes,
    // trailing backslashes, a tab and percent signs; splitting the joined line must give the list
    // back unchanged.
    const QList<QStringList> lists = {
        {"CCU.exe", "-name", "CCU", "-v"},
        {"/opt/Orvalen Marine/bin/SSV", "-name", "", "x"},
        {"p", "say \"hi\"", "end\\", "C:\\dir\\", "tab\there", "\\\\\"", "%s %d"},
    };
    for (const QStringList &arguments : lists)
        EXPECT_EQ(cmdline::splitCommandLine(cmdline::joinCommandLine(arguments)), arguments)
            << cmdline::joinCommandLine(arguments).toStdString();
}

TEST(SupervisionCommandLine, SplitsAtSingleBlanksKeepingEmptyParts)
{
    // Empty text gives no parts, not one empty part.
    EXPECT_EQ(cmdline::splitAtBlanks(""), QStringList());
    EXPECT_EQ(cmdline::splitAtBlanks("-v"), QStringList({"-v"}));
    // Every single blank splits, so two blanks leave an empty part between them and a trailing
    // blank leaves an empty last part.
    EXPECT_EQ(cmdline::splitAtBlanks("-a  -b "), QStringList({"-a", "", "-b", ""}));
}

// Fills the path, arguments and name of a CCU row; other fields keep their defaults.
CcuStartParameters ccuRow(const char *path, const char *arguments, const char *name)
{
    CcuStartParameters params;
    params.ccu_path = path;
    params.ccu_argument_str = arguments;
    params.ccu_name = name;
    return params;
}

TEST(SupervisionCommandLine, CcuAndWebServerComeFromTheInstallationFolder)
{
    // The program is the folder joined to the row's path, with backslashes turned into slashes.
    // The arguments start with -name and the row's name as one argument. Supervised starts split
    // the row's arguments by command-line rules, so a double blank vanishes and the quoted -log x
    // stays whole. Detached starts split at single blanks, leaving an empty argument. The last
    // argument of ccuSupervisedRequest chooses RemoveConsoleFlags. The supervised web server gets
    // the webroot argument and those flags, the detached one neither.
    const struct
    {
        const char *legend;
        tagSpawnRequest actual;
        tagSpawnRequest expected;
    } cases[] = {
        {"supervised CCU, console kept", ccuSupervisedRequest("/opt/ohyx/bin", ccuRow("CCU.exe", "-v", "CCU"), false),
         {"/opt/ohyx/bin/CCU.exe", {"-name", "CCU", "-v"}, 0}},
        {"supervised CCU without console",
         ccuSupervisedRequest("C:\\ohyx\\bin", ccuRow("CCU.exe", "-v  \"-log x\"", "CCU"), true),
         {"C:/ohyx/bin/CCU.exe", {"-name", "CCU", "-v", "-log x"}, RemoveConsoleFlags}},
        {"a name with a blank stays one argument", ccuSupervisedRequest("/b", ccuRow("CCU", "", "My CCU"), false),
         {"/b/CCU", {"-name", "My CCU"}, 0}},
        {"detached CCU splits at single blanks", ccuDetachedRequest("/b", ccuRow("CCU.exe", "-v  -x", "CCU")),
         {"/b/CCU.exe", {"-name", "CCU", "-v", "", "-x"}, 0}},
        {"detached CCU without arguments", ccuDetachedRequest("/b", ccuRow("CCU.exe", "", "CCU")),
         {"/b/CCU.exe", {"-name", "CCU"}, 0}},
        {"supervised web server", webServerRequest("/b", true, true),
         {"/b/OHYXhtml_server.exe", {"-webroot:../webroot"}, RemoveConsoleFlags}},
        {"detached web server", webServerRequest("/b", false, true), {"/b/OHYXhtml_server.exe", {}, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.legend << ": " << c.actual.commandLine().toStdString();
}

TEST(SupervisionCommandLine, SsvGetsItsPortNameArgumentsAndSerialSettings)
{
    SsvParameters params;
    params.ssv_path = "C:\\ohyx\\bin\\SSV.exe";
    params.processname = "SSV";
    params.ssv_argument_str = "-v";
    params.rs232_port = 3;
    const QStringList head{"-com", "3", "-name", "SSV", "-v"};
    // The serial settings are split at commas, with empty parts skipped and each part trimmed. The
    // first remaining part is skipped, and the next four give baud, data bits, parity and stop
    // bits, each empty when missing. Empty settings add no serial arguments.
    const struct
    {
        const char *comParams;
        QStringList tail;
    } cases[] = {
        {"", {}},
        {"x,9600,8,N,1", {"-baud", "9600", "-databits", "8", "-parity", "N", "-stopbits", "1"}},
        {",,x,,9600, 8 ,N,1", {"-baud", "9600", "-databits", "8", "-parity", "N", "-stopbits", "1"}},
        {"x,19200", {"-baud", "19200", "-databits", "", "-parity", "", "-stopbits", ""}},
    };
    for (const auto &c : cases) {
        params.ComParams = c.comParams;
        const tagSpawnRequest request = ssvRequest(params);
        // The backslashed path comes back with slashes.
        EXPECT_EQ(request.program, "C:/ohyx/bin/SSV.exe");
        EXPECT_EQ(request.arguments, head + c.tail) << c.comParams;
        EXPECT_EQ(request.creationFlags, RemoveConsoleFlags) << "always without a console";
    }
}

// The processing-unit side knows the family by the same text.
TEST(SupervisionCommandLine, HddsNamesTheCompactDualHeadFamilyByItsModelNameWithoutTheFamilyPrefix)
{
    HddsParameters params;
    params.hdds_argument_str = "-v -logfile \"C:/hyx data/1830_305_hdds.log\" -peer XJ1830_305 -other 2040_1187";
    // HDDS.exe is joined to no folder, and the stored arguments follow -name, split by
    // command-line rules, so the quoted log path stays one argument.
    const tagSpawnRequest request = hddsRequest("hdds_1830_305", params);
    EXPECT_EQ(request.program, "HDDS.exe");
    EXPECT_EQ(request.arguments, QStringList({"-name", "hdds_1830_305", "-v", "-logfile",
                                              "C:/hyx data/1830_305_hdds.log", "-peer", "XJ1830_305", "-other",
                                              "2040_1187"}));
}

} // namespace
