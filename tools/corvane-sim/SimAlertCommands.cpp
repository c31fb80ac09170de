// The alert sub-commands of corvane-sim: the operator's answer and a
// processing unit's message, each one datagram to the executive's input.
#include "corvane-sim/SimAlerts.h"

#include "corvane-sim/SimCommands.h"

#include "corvane-sim/SimText.h"
#include "corvane-sim/UdpPeer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace sim {

namespace {

// The whole text must be decimal digits within ±1,000,000, so the value fits an int. For example,
// "12" gives 12, "12x" stops strtol at 'x' and gives nothing, and "2000000" is out of range.
std::optional<int> integer(const std::string &text)
{
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The empty check is needed because strtol leaves end at the terminating '\0' for "", which
    // would otherwise pass as 0.
    if (text.empty() || *end != '\0' || value < -1000000 || value > 1000000)
        return std::nullopt;
    return int(value);
}

// One datagram to host:port, the text's escapes decoded as "send" does.
int sendOne(const char *command, const std::string &host, std::uint16_t port, const std::string &text)
{
    std::string error;
    // The whole built sentence is decoded here, so escapes typed in its fields turn into bytes
    // too.
    const auto bytes = decodeEscapes(text, &error);
    if (!bytes)
        return usageError(command, error);
    sockaddr_in address{};
    // Short-circuit order means nothing is sent when the host cannot be resolved. Either failure
    // ends with kExitFailed rather than a usage error.
    if (!resolveIpv4(host, port, address, &error) || !sendDatagram(address, *bytes, &error)) {
        std::fprintf(stderr, "corvane-sim %s: %s\n", command, error.c_str());
        return kExitFailed;
    }
    // The bytes are escaped again for the report, so a sentence's CR and LF show up as "\r" and
    // "\n".
    std::fprintf(stderr, "corvane-sim %s: sent %s to %s:%u\n", command, escapeBytes(*bytes).c_str(), host.c_str(),
                 unsigned(port));
    return 0;
}

// The options every alert command takes: --host H and --port P.
bool commonOption(const std::vector<std::string> &args, std::size_t &i, std::string &host, std::uint16_t &port,
                  std::string *error)
{
    // The return value tells only whether the argument was one of these options. A bad or missing
    // value is still reported through *error, which the caller must check. On success i is left on
    // the value.
    const std::string &arg = args[i];
    if (arg != "--host" && arg != "--port")
        return false;
    if (i + 1 >= args.size()) {
        *error = arg + " needs a value";
        return true;
    }
    const std::string &value = args[++i];
    if (arg == "--host") {
        host = value;
    } else if (const auto p = parsePort(value)) {
        port = *p;
    } else {
        *error = "\"" + value + "\" is not a UDP port (1 to 65535)";
    }
    return true;
}

} // namespace

int runAlertAnswer(const std::vector<std::string> &args)
{
    std::string host = "127.0.0.1";
    std::uint16_t port = kExecutiveInputPort;
    std::string vessel = "default";
    bool disable = false;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string error;
        if (commonOption(args, i, host, port, &error)) {
            if (!error.empty())
                return usageError("alert-answer", error);
        } else if (args[i] == "--disable") {
            // This flag takes no value.
            disable = true;
        } else if (args[i] == "--vessel") {
            if (i + 1 >= args.size())
                return usageError("alert-answer", "--vessel needs a value");
            vessel = args[++i];
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2)
        return usageError("alert-answer", "give the alert ID and the ANSWER");
    const auto answer = integer(positional[1]);
    if (!answer)
        return usageError("alert-answer", "\"" + positional[1] + "\" is not an answer number");
    return sendOne("alert-answer", host, port, alertAnswerSentence(vessel, positional[0], *answer, disable));
}

// The message time defaults to the current wall-clock time in milliseconds since the epoch, and no
// option here changes it.
int runPuMessage(const std::vector<std::string> &args)
{
    std::string host = "127.0.0.1";
    std::uint16_t port = kExecutiveInputPort;
    tagPuMessageOptions options;
    options.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string error;
        if (commonOption(args, i, host, port, &error)) {
            if (!error.empty())
                return usageError("pu-message", error);
            // This skips the option handling below, because i already points at the option's
            // value.
            continue;
        }
        const std::string &arg = args[i];
        if (arg == "--title" || arg == "--id" || arg == "--tagged") {
            if (i + 1 >= args.size())
                return usageError("pu-message", arg + " needs a value");
            // The value of --tagged goes into the sounder field.
            std::string &target = arg == "--title" ? options.title : arg == "--id" ? options.id : options.sounder;
            target = args[++i];
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        return usageError("pu-message", "give the LEVEL and the TEXT");
    const auto level = integer(positional[0]);
    if (!level)
        return usageError("pu-message", "\"" + positional[0] + "\" is not a level number");
    options.level = *level;
    // The text is passed on unchanged; its escapes are decoded only when sendOne decodes the
    // finished sentence.
    options.text = positional[1];
    return sendOne("pu-message", host, port, puMessageSentence(options));
}

void printAlert(std::uint16_t port, std::string_view datagram)
{
    // Datagrams that readableAlert turns down print nothing. The others print as "PORT LINE" and
    // are flushed at once, so each line shows up even when stdout is a pipe.
    if (const auto line = readableAlert(datagram)) {
        const std::string out = std::to_string(port) + ' ' + *line + '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
}

} // namespace sim
