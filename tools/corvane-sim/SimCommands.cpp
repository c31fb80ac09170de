/*
 * Runs the simulator's sub-commands and the suite programs it plays when installed under their
 * names. Each long-running command watches SIGINT and SIGTERM first, binds its UDP ports, then
 * hands them to runLoop with a callback per datagram (returning false ends the loop) and, where
 * needed, a period and a callback run each period. runLoop's result maps Failed to kExitFailed and
 * any other end to kExitOk. runInstalled sets g_installedAs before dispatching, so every message
 * from failure and usageError, which return kExitFailed and kExitUsage, carries the installed
 * name.
 */
#include "corvane-sim/SimCommands.h"

#include "corvane-sim/SimAlerts.h"
#include "corvane-sim/SimPages.h"
#include "corvane-sim/SimRoles.h"
#include "corvane-sim/SimSentences.h"
#include "corvane-sim/SimSounderRoles.h"
#include "corvane-sim/SimText.h"
#include "corvane-sim/SimWebServer.h"
#include "corvane-sim/UdpPeer.h"

#include "platform/DataFolders.h"
#include "platform/RoleLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <optional>
#include <unistd.h>

namespace sim {

namespace {

// Where the CCU listens and where it sends the processing-unit lists: the
// executive's CCU port on this host.
constexpr std::uint16_t kCcuPort = 4001;
constexpr std::uint16_t kExecutiveCcuPort = 4002;
constexpr std::uint16_t kWebServerPort = 4817;
// The executive's JSON settings port, where browser requests and the "json" command go.
constexpr std::uint16_t kExecutiveSettingsPort = 4827;
// Replies to settings requests arrive here; the web server binds it only while it serves browsers.
constexpr std::uint16_t kSettingsReplyPort = 14827;
constexpr const char *kLocalHost = "127.0.0.1";
constexpr int kDefaultListIntervalMs = 1000;
// How often the web server asks for the sounder list until one is active.
constexpr int kWebAskIntervalMs = 2000;

// The suite name the simulator runs under, when it was started as one of the
// suite's programs; its messages then say so, since they land in the output
// of whoever started it.
std::string g_installedAs;

// Once installed, the sub-command name is dropped from the label; an empty command gives just
// "corvane-sim".
std::string labelOf(const char *command)
{
    if (!g_installedAs.empty())
        return "corvane-sim as " + g_installedAs;
    return *command ? std::string("corvane-sim ") + command : std::string("corvane-sim");
}

// Writes "LABEL: MESSAGE" to stderr and returns the failure exit code, so callers can return it
// directly.
int failure(const char *command, const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", labelOf(command).c_str(), message.c_str());
    return kExitFailed;
}

void pauseMs(int ms)
{
    // Splits the milliseconds into seconds and nanoseconds, e.g. 1500 gives {1, 500000000}.
    timespec pause{ms / 1000, long(ms % 1000) * 1000 * 1000};
    // When a signal interrupts it, nanosleep writes the time still left into pause, so the loop
    // resumes with the rest instead of starting the full pause again.
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Options that take a value: "--name VALUE". Returns the value and advances i,
// or absent when the value is missing.
std::optional<std::string> optionValue(const std::vector<std::string> &args, std::size_t &i)
{
    // The value must follow the option; on success i points at the value, so the caller's loop
    // continues after it.
    if (i + 1 >= args.size())
        return std::nullopt;
    return args[++i];
}

// Reads the file and turns its content into descriptor items; a read error is left in error and
// gives absent.
std::optional<std::vector<std::string>> loadSounderItems(const std::string &path, std::string *error)
{
    const auto text = readTextFile(path, error);
    if (!text)
        return std::nullopt;
    return sounderItemsFromFile(*text);
}

} // namespace

// Like failure, but adds the hint to the help text and returns the usage exit code.
int usageError(const char *command, const std::string &message)
{
    std::fprintf(stderr, "%s: %s\nTry \"corvane-sim --help\".\n", labelOf(command).c_str(), message.c_str());
    return kExitUsage;
}

int runListen(const std::vector<std::string> &args)
{
    if (args.empty())
        return usageError("listen", "give at least one PORT");
    // Signals are watched before any port is bound, so the command can fail before holding a port.
    CTerminationSignals signals;
    if (!signals.valid())
        return failure("listen", "cannot watch SIGINT and SIGTERM");
    std::vector<std::unique_ptr<CBoundPort>> ports;
    std::string portList;
    // A bad port or a failed bind returns at once; ports bound so far are destroyed with the
    // vector.
    for (const std::string &arg : args) {
        const auto port = parsePort(arg);
        if (!port)
            return usageError("listen", "\"" + arg + "\" is not a UDP port (1 to 65535)");
        std::string error;
        auto bound = CBoundPort::bind(*port, &error);
        if (!bound)
            return failure("listen", error);
        ports.push_back(std::move(bound));
        portList += ' ' + std::to_string(*port);
    }

    // runLoop gets raw pointers; ports keeps ownership and lives until the loop has ended.
    std::vector<CBoundPort *> waitOn;
    for (const auto &port : ports)
        waitOn.push_back(port.get());
    std::fprintf(stderr, "corvane-sim listen: listening on UDP ports%s\n", portList.c_str());

    // Each datagram is printed raw, then as an alert line and as a page reply where it is one;
    // returning true keeps listening, so only a signal or a failure ends the loop.
    const ELoopEnd end = runLoop(waitOn, signals, [](const CBoundPort &port, const std::string &datagram) {
        printDatagram(port.port(), datagram);
        printAlert(port.port(), datagram);
        printPageReply(port.port(), datagram);
        return true;
    });
    return end == ELoopEnd::Failed ? kExitFailed : kExitOk;
}

int runSend(const std::vector<std::string> &args)
{
    std::string host = kLocalHost;
    std::optional<std::uint16_t> port;
    std::optional<std::string> text;
    std::optional<std::string> file;
    int intervalMs = 0;
    // Options with a value may come anywhere; the first bare argument is the port, the second the
    // text, and a third is refused.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--host" || arg == "--file" || arg == "--interval") {
            const auto value = optionValue(args, i);
            if (!value)
                return usageError("send", arg + " needs a value");
            if (arg == "--host") {
                host = *value;
            } else if (arg == "--file") {
                file = *value;
            } else {
                const auto ms = parseMilliseconds(*value);
                if (!ms)
                    return usageError("send", "\"" + *value + "\" is not a number of milliseconds");
                intervalMs = *ms;
            }
        } else if (!port) {
            port = parsePort(arg);
            if (!port)
                return usageError("send", "\"" + arg + "\" is not a UDP port (1 to 65535)");
        } else if (!text) {
            text = arg;
        } else {
            return usageError("send", "unexpected argument \"" + arg + "\"");
        }
    }
    if (!port)
        return usageError("send", "give a PORT");
    // Exactly one of TEXT and --file must be given; both or neither is a usage error.
    if (text.has_value() == file.has_value())
        return usageError("send", "give either TEXT or --file F");

    // Every line is decoded before the first send, so a bad line in the middle
    // of a file never leaves a half-sent sequence behind.
    std::vector<std::string> datagrams;
    std::string error;
    if (text) {
        const auto bytes = decodeEscapes(*text, &error);
        if (!bytes)
            return usageError("send", "TEXT: " + error);
        datagrams.push_back(*bytes);
    } else {
        const auto content = readTextFile(*file, &error);
        if (!content)
            return failure("send", error);
        // The file's line numbers go into the error, so a bad escape can be found in the file.
        for (const tagContentLine &line : contentLines(*content)) {
            const auto bytes = decodeEscapes(line.text, &error);
            if (!bytes)
                return failure("send", *file + " line " + std::to_string(line.lineNumber) + ": " + error);
            datagrams.push_back(*bytes);
        }
    }

    sockaddr_in address{};
    // The address is resolved once and used for every datagram.
    if (!resolveIpv4(host, *port, address, &error))
        return failure("send", error);
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        // The pause comes only between datagrams, never before the first or after the last.
        if (i > 0 && intervalMs > 0)
            pauseMs(intervalMs);
        if (!sendDatagram(address, datagrams[i], &error))
            return failure("send", "to " + host + ":" + std::to_string(*port) + ": " + error);
    }
    return kExitOk;
}

int runCcu(const std::vector<std::string> &args)
{
    std::optional<std::string> soundersFile;
    int intervalMs = kDefaultListIntervalMs;
    int statusMs = 0;
    bool once = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--once") {
            once = true;
        } else if (arg == "--pu-status") {
            const auto value = optionValue(args, i);
            const auto ms = value ? parseMilliseconds(*value) : std::nullopt;
            // A missing value and zero both get this message; a status period of zero would mean
            // no status reports.
            if (!ms || *ms == 0)
                return usageError("ccu", "--pu-status needs a positive number of milliseconds");
            statusMs = *ms;
        } else if (arg == "--sounders" || arg == "--interval") {
            const auto value = optionValue(args, i);
            if (!value)
                return usageError("ccu", arg + " needs a value");
            if (arg == "--sounders") {
                soundersFile = *value;
            } else {
                const auto ms = parseMilliseconds(*value);
                if (!ms || *ms == 0)
                    return usageError("ccu", "\"" + *value + "\" is not a positive number of milliseconds");
                intervalMs = *ms;
            }
        } else {
            return usageError("ccu", "unexpected argument \"" + arg + "\"");
        }
    }

    std::string error;
    // Without --sounders the demo items are used; a file that cannot be read at start is a
    // failure, unlike later reads in the loop.
    std::vector<std::string> items = demoSounderItems();
    if (soundersFile) {
        auto fromFile = loadSounderItems(*soundersFile, &error);
        if (!fromFile)
            return failure("ccu", error);
        items = std::move(*fromFile);
    }

    // Watching the signals before the role is taken means a stop at any moment
    // from here on still releases it through the destructor.
    CTerminationSignals signals;
    if (!signals.valid())
        return failure("ccu", "cannot watch SIGINT and SIGTERM");

    const CRoleLock role(ERole::Ccu);
    const std::string locks = platform::locksFolder().toStdString();
    if (!role.isHeld())
        return failure("ccu", "cannot hold the CCU role lock in \"" + locks + "\"");
    // The executive holds the CCU role too (that is how it learns that a CCU
    // runs), so the role being taken is no reason to refuse; a second CCU is
    // refused by its port below.

    // CORVANE_SIM_CCU_PORT leaves 4001 to a load generator that counts what
    // the executive relays there, while this CCU still lists units.
    std::uint16_t listenPort = kCcuPort;
    // The setting must be all decimal digits within 1 to 65535, e.g. "4101" binds 4101, while "",
    // "0" or "4101x" end the command.
    if (const char *setting = std::getenv("CORVANE_SIM_CCU_PORT")) {
        char *end = nullptr;
        const unsigned long port = std::strtoul(setting, &end, 10);
        if (*setting == '\0' || *end != '\0' || port == 0 || port > 65535)
            return failure("ccu", std::string("CORVANE_SIM_CCU_PORT \"") + setting + "\" is no port");
        listenPort = std::uint16_t(port);
    }
    // Failing to bind here is what refuses a second CCU.
    auto ccuPort = CBoundPort::bind(listenPort, &error);
    if (!ccuPort)
        return failure("ccu", error);
    sockaddr_in executive{};
    if (!resolveIpv4(kLocalHost, kExecutiveCcuPort, executive, &error))
        return failure("ccu", error);
    // With --pu-status the units behind the CCU report their ping state.
    const bool unitsReport = statusMs > 0;
    sockaddr_in executiveInput{};
    // The executive's input address is needed only for status reports, so it is resolved only with
    // --pu-status.
    if (unitsReport && !resolveIpv4(kLocalHost, kExecutiveInputPort, executiveInput, &error))
        return failure("ccu", error);
    // Tracks each listed unit's ping state from the commands the CCU receives.
    CSimUnitStates units(items);
    // Sends every unit's status sentence from the CCU port to the executive's input port.
    const auto reportUnits = [&] {
        for (const std::string &status : units.statusSentences())
            ccuPort->sendTo(executiveInput, status);
    };

    // A failed send only warns; the loop goes on and the next period tries again.
    auto sendList = [&] {
        if (!ccuPort->sendTo(executive, puListSentence(items)))
            std::fprintf(stderr, "%s: the processing-unit list could not be sent\n", labelOf("ccu").c_str());
    };
    // The first list goes out before the --once check, so --once sends exactly one list and never
    // enters the loop.
    sendList();
    if (once)
        return kExitOk;

    std::fprintf(stderr,
                 "%s: holding the CCU role, listening on UDP port %u, sending %zu processing units to %s:%u "
                 "every %d ms\n",
                 labelOf("ccu").c_str(), unsigned(listenPort), items.size(), kLocalHost, unsigned(kExecutiveCcuPort),
                 intervalMs);

    // Set while the file cannot be read, so the warning appears once per failure run, not every
    // period.
    bool fileUnreadable = false;
    // Time counted in ticks since the last list, used only when units report.
    int sinceList = 0;
    const ELoopEnd end = runLoop(
        {ccuPort.get()}, signals,
        [&](const CBoundPort &port, const std::string &datagram) {
            printDatagram(port.port(), datagram);
            // startAnswer gives an empty string for datagrams that need no answer.
            const std::string answer = startAnswer(datagram);
            if (!answer.empty())
                ccuPort->sendTo(executive, answer);
            // A unit tells a change at once, not only at its next report.
            if (unitsReport && units.onCommand(datagram))
                reportUnits();
            // A shutdown sentence ends the loop and the command with success.
            return !isShutdownSentence(datagram);
        },
        unitsReport ? std::min(statusMs, intervalMs) : intervalMs,
        [&] {
            if (unitsReport) {
                reportUnits();
                // With status 300 ms and interval 1000 ms the count goes 300, 600, 900, 1200, so
                // the list goes every fourth tick, about 1200 ms apart.
                sinceList += std::min(statusMs, intervalMs);
                if (sinceList < intervalMs)
                    return;
                sinceList = 0;
            }
            // Read again each time, so units can come and go by editing the file
            // while the CCU runs; an unreadable file keeps the last list.
            if (soundersFile) {
                auto fromFile = loadSounderItems(*soundersFile, &error);
                if (fromFile)
                    items = std::move(*fromFile);
                else if (!fileUnreadable)
                    std::fprintf(stderr, "%s: %s; keeping the last list\n", labelOf("ccu").c_str(), error.c_str());
                fileUnreadable = !fromFile;
                // The unit states follow the items after every read; after a failed read they keep
                // the last list.
                units.setItems(items);
            }
            sendList();
        });
    return end == ELoopEnd::Failed ? kExitFailed : kExitOk;
}

namespace {

// The arguments as one readable line; an empty one or one with a blank is
// shown in double quotes so that the line shows where each begins and ends.
std::string argumentLine(const std::vector<std::string> &args)
{
    // Each argument gets a leading blank, e.g. {"-name", "CCU", ""} gives " -name CCU \"\"", which
    // fits straight after "with the arguments".
    std::string line;
    for (const std::string &arg : args) {
        line += ' ';
        if (arg.empty() || arg.find(' ') != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    return line;
}

// Plays the parameter web server: it forwards everything it hears to browsers, prints it, and
// drives the page client's requests to the executive.
int runWebServer()
{
    CTerminationSignals signals;
    if (!signals.valid())
        return failure("", "cannot watch SIGINT and SIGTERM");
    // Held for the executive's next start to see, as the real web server does;
    // the executive itself holds it too, so it being taken is no reason to stop.
    const CRoleLock role(ERole::WebServer);
    std::string error;
    // Unlike the role lock, a failed bind of 4817 ends the program.
    auto port = CBoundPort::bind(kWebServerPort, &error);
    if (!port)
        return failure("", error);
    std::fprintf(stderr, "%s: listening on UDP port %u\n", labelOf("").c_str(), unsigned(kWebServerPort));
    // Like the real web server, it asks for the sounder list and then the
    // active sounder's main window, so pages flow from the start.
    CWebPageClient pages;
    sockaddr_in executive{};
    resolveIpv4(kLocalHost, kExecutiveInputPort, executive, &error);
    // Each request goes to the executive's input port; send errors are not reported.
    const auto ask = [&executive](const std::vector<std::string> &requests) {
        for (const std::string &request : requests)
            sendDatagram(executive, request, nullptr);
    };
    // The page client's first requests go out before the loop starts.
    ask(pages.onStart());
    sockaddr_in settingsPort{};
    resolveIpv4(kLocalHost, kExecutiveSettingsPort, settingsPort, &error);
    // startBrowserServer gets one callback for sentences to the executive and one for requests to
    // the settings port; it may return nothing, and then no browser parts run.
    const auto browsers = startBrowserServer(
        labelOf(""), [&executive](const std::string &sentence) { sendDatagram(executive, sentence, nullptr); },
        [&settingsPort](const std::string &request) { sendDatagram(settingsPort, request, nullptr); });
    // The settings replies are the browser's alone: without browsers the
    // port stays free for the "json" command.
    std::unique_ptr<CBoundPort> settingsReplies;
    if (browsers) {
        // A failed bind of 14827 only warns; the pages still work without survey settings.
        settingsReplies = CBoundPort::bind(kSettingsReplyPort, &error);
        if (!settingsReplies)
            std::fprintf(stderr, "%s: %s; no survey settings in the browser\n", labelOf("").c_str(), error.c_str());
    }
    std::vector<CBoundPort *> ports{port.get()};
    if (settingsReplies)
        ports.push_back(settingsReplies.get());
    const ELoopEnd end = runLoop(
        ports, signals,
        [&](const CBoundPort &from, const std::string &datagram) {
            // settingsReplies is bound only when browsers exist, so browsers is set here; these
            // replies go only to the browsers' settings and are not fed to the page client.
            if (&from == settingsReplies.get()) {
                browsers->publishSettings(datagram);
                printDatagram(from.port(), datagram);
                return true;
            }
            // Every other datagram goes to the browsers, is printed like "listen" does, and is fed
            // to the page client, whose follow-up requests are sent at once.
            if (browsers)
                browsers->publish(datagram);
            printDatagram(from.port(), datagram);
            printAlert(from.port(), datagram);
            printPageReply(from.port(), datagram);
            ask(pages.onDatagram(datagram));
            return !isShutdownSentence(datagram);
        },
        kWebAskIntervalMs, [&] { ask(pages.onPeriod()); });
    return end == ELoopEnd::Failed ? kExitFailed : kExitOk;
}

int runQuiet()
{
    CTerminationSignals signals;
    if (!signals.valid())
        return failure("", "cannot watch SIGINT and SIGTERM");
    // No ports and no callbacks: the loop only waits for a signal.
    return runLoop({}, signals, {}) == ELoopEnd::Failed ? kExitFailed : kExitOk;
}

} // namespace

// Maps the program's own file name to a role; a name that is not one of the suite's programs is a
// usage error.
int runInstalled(const std::string &fileName, const std::vector<std::string> &args)
{
    const auto role = installedRole(fileName);
    if (!role)
        return usageError("", "\"" + fileName + "\" is not a name of the suite's programs");
    // Set before the first message, so every label from here on reads "corvane-sim as NAME".
    g_installedAs = fileName;
    // Who started it with what: the one line that shows the command line the
    // executive built.
    std::fprintf(stderr, "%s: started as pid %ld with the arguments%s\n", labelOf("").c_str(), long(::getpid()),
                 argumentLine(args).c_str());
    switch (*role) {
    case EInstalledRole::Ccu:
        // ccuOptionsOf reduces the suite's command line to the options runCcu accepts.
        return runCcu(ccuOptionsOf(args));
    case EInstalledRole::WebServer:
        return runWebServer();
    case EInstalledRole::Quiet:
        return runQuiet();
    }
    // Reached only if role holds a value outside the three cases above.
    return kExitFailed;
}

// The help text is one raw string literal, so sequences such as \n, \r and \xNN in it print as
// typed.
const char *usageText()
{
    return R"(corvane-sim: peers of the echo-sounder executive for tests and the demo.

Usage:
  corvane-sim listen PORT [PORT...]
      Binds each UDP port on all addresses and prints every datagram that
      arrives as one line: the port, a blank, then the text with line feed,
      carriage return and backslash shown as \n, \r and \\ and any other
      control or non-ASCII byte as \xNN. Ends on SIGINT or SIGTERM.
      Ports of interest: operator GUI 25035, web server 4817, CCU 4001,
      processing-unit side 14002, 5055. An alert (sentence 470) is printed
      once more as a readable line: the port, then
      alert level L "TITLE": TEXT [id ID, answerable]

  corvane-sim alert-answer [--host H] [--port P] [--vessel V] [--disable] ID ANSWER
      Answers alert ID as the operator GUI does: sentence 450 with command 463
      ("$ORHYX,450,V,463,id=ID,answer=ANSWER,disable=0 or 1") to H:P
      (default 127.0.0.1:14814, vessel "default"). --disable switches the
      pop-up off until the executive restarts.

  corvane-sim pu-message [--host H] [--port P] [--title T] [--id I] [--tagged SOUNDER] LEVEL TEXT
      Sends a processing unit's message, sentence 499, stamped now:
      "$ORHYX,499,TIME,LEVEL,TEXT,T[,I]"; with --tagged the sonar
      controller's form "$ORHYX,499,SOUNDER,TIME=..,LEVEL=..,MSG=TEXT".
      Default destination 127.0.0.1:14814. Escapes as for send.

  corvane-sim page [--host H] [--port P] [--interval MS] (TEXT... | --file F)
      Sends each TEXT (or each content line of F) as a page request of the
      web server, one datagram each, to H:P (default 127.0.0.1:14814):
      "$ORHYX,400," and the text unless it starts with "$ORHYX", e.g.
      "COMMAND=REQUEST,PAGE_DESCRIPTOR=SURVEY,SOUNDER_TYPE=2040,SOUNDER_SERIAL=1187".
      Escapes as for send. The replies (401, 403) go to port 4817, where
      "listen" and the installed web server print them once more as readable
      element lists: "page P for T_S:" or "sounders, active T_S:", then one
      indented line per element or sounder.

  corvane-sim gui [--host H] [--port P] [--interval MS] (TEXT... | --file F)
      The same for operator GUI commands: "$ORHYX,450," and the text, e.g.
      "default,454,XJ2040_1187" switches logging of that sounder.

  corvane-sim json [--host H] [--wait MS] (get [ID] | post ID JSON)
      A request of the newer web pages to the JSON settings port 4827:
      "$ORHYX,0,GET,ID" (ID survey_settings by default) or
      "$ORHYX,0,POST,ID,JSON" (ID survey_settings or custom_projection), e.g.
      post survey_settings '{"name":"Demo 1"}'. Waits up to MS (default
      3000) for the reply on port 14827 and prints it; ends with 1 when none
      comes. While the simulated web server shows browsers it holds 14827
      and the reply goes to them: then the request is only sent.

  corvane-sim send [--host H] PORT TEXT
      Sends TEXT as one datagram to H (default 127.0.0.1). The escapes \n, \r,
      \t, \\ and \xNN are decoded, so "$ORHYX,24,\n\r" can be typed; any other
      backslash sequence is refused.

  corvane-sim send [--host H] [--interval MS] PORT --file F
      Sends each line of F as one datagram, escapes decoded, waiting MS
      milliseconds between datagrams (default 0). Empty lines and lines that
      begin with "#" are skipped; a CR at a line's end is part of the line
      ending, not of the datagram (write \r for one). Nothing is sent when
      any line is malformed.

  corvane-sim ccu [--sounders FILE] [--interval MS] [--once] [--pu-status MS]
      Acts as the sounder communication process (CCU): holds the CCU role
      lock (in the locks folder of the suite data folder under $ProgramData),
      binds UDP port 4001 and prints what arrives there as "listen" does, and
      sends a processing-unit list (sentence 12) to 127.0.0.1:4002 every MS
      milliseconds (default 1000). Without --sounders the list holds two demo
      sounders; with it, each content line of FILE (as for send --file, but
      taken verbatim) is one unit's descriptor item, and the file is read
      again before every list. --once sends one list and ends.
      It answers the executive's start confirmation (13 "type_serial;name:")
      with 13 "type_serial:" to 127.0.0.1:4002, as the suite's CCU does.
      With --pu-status MS the listed units also report their status (616,
      "XJ status=PINGING" or "=PASSIVE") to 127.0.0.1:14814 every MS
      milliseconds and at once when it changes; they start passive and
      follow the ping commands the CCU receives (20 and 21 on, 22 off).
      Ends with 0 on sentence 24 at port 4001 and on SIGINT or SIGTERM; ends
      with 1 when port 4001 cannot be bound (another CCU has it).
      CORVANE_SIM_CCU_PORT binds another port than 4001 (a load generator
      then counts what the executive relays to the CCU).

  corvane-sim edge [--port P] [--answer ok|error|close|stall|redirect|slow]
                   [--fail-first N] [--down-for S] [--slow-ms MS]
      Plays the vessel's edge connector service: an HTTP server on
      127.0.0.1:P (default 8085) that takes the executive's uploads (POST,
      any path), unwraps each (JSON -> Base64 -> CBOR -> Base64) and prints
      one line per upload:
        edge upload N: topic T key K MessageType M VesselID V payload S bytes md5 H answer A
      K is the upload's idempotency key: a repeat of an upload has the same.
      It answers 200 (400 for a body it cannot unwrap), or with --answer
      error 500, close the answer's head and then the connection closed,
      stall no answer at all, redirect 307 elsewhere, slow 200 after
      --slow-ms (default 2000). --fail-first N answers the first N uploads
      with 500 whatever --answer says, so a recovery can be watched;
      --down-for S refuses connections for S seconds before it listens. Ends on
      SIGINT or SIGTERM.

Installed under the suite's program names:
  Copied (or hard-linked; not symlinked) into the suite's install folder
  (token INSTALL_PATH) under the names the executive starts, the simulator
  plays that program; its own file name decides, compared without case and
  with ".exe" ignored, as the suite compares process names. Each first writes
  "corvane-sim as NAME: started as pid N with the arguments ..." to stderr.
    CCU.exe              acts as "ccu". Of its arguments ("-name CCU -v" and
                         whatever the database adds) only --sounders FILE,
                         --interval MS and --pu-status MS are used; the
                         rest is ignored.
    OHYXhtml_server.exe  the parameter web server: holds the web-server role
                         lock, binds UDP port 4817, prints what arrives as
                         "listen" does, and ends with 0 on sentence 24 there
                         or on SIGINT or SIGTERM. Arguments are ignored.
                         It asks the executive for the sounder list
                         (INITIAL) at start and every 2 s until the list
                         names an active sounder, then once for that
                         sounder's main window (REQUEST MAIN_WINDOW).
                         Shows the parameter pages to a browser at
                         http://127.0.0.1:8080/ (CORVANE_SIM_WEB_PORT: another
                         port, or "off"); while it does, it binds UDP port
                         14827 for the survey settings it reads and writes
                         through the executive's JSON port 4827.
    SSV.exe, HDDS.exe, DudaDarodu.exe
                         the sound-speed process, the data distribution and
                         the grid engine: have no port here and do nothing
                         until SIGINT or SIGTERM (or a kill by name). Arguments
                         are ignored.
  scripts/make-suite-folder.sh --install-sim makes these copies.

Exit codes: 0 done, 1 failed, 2 bad usage.
)";
}

} // namespace sim
