// "page" and "gui": page requests and operator GUI commands typed on the
// command line or read from a file, one datagram each to the executive.
#include "corvane-sim/SimPageCommands.h"

#include "corvane-sim/SimCommands.h"
#include "corvane-sim/SimPages.h"
#include "corvane-sim/SimText.h"
#include "corvane-sim/UdpPeer.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>

namespace sim {

namespace {

using SentenceOf = std::function<std::string(std::string_view)>;

// Sleeps for ms milliseconds and resumes with the time left whenever a signal interrupts; 2500 ms
// becomes 2 s and 500000000 ns.
void pause(int ms)
{
    timespec left{ms / 1000, long(ms % 1000) * 1000 * 1000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// [--host H] [--port P] [--interval MS] (TEXT... | --file F): every text or
// content line made a sentence, escapes decoded, checked whole before the
// first one goes.
int runSentences(const char *command, const std::vector<std::string> &args, const SentenceOf &sentenceOf)
{
    std::string host = "127.0.0.1";
    std::uint16_t port = kExecutiveInputPort;
    int intervalMs = 0;
    std::optional<std::string> file;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // Each of these options takes the next argument as its value, and a missing value is a
        // usage error.
        if (arg == "--host" || arg == "--port" || arg == "--interval" || arg == "--file") {
            if (i + 1 >= args.size())
                return usageError(command, arg + " needs a value");
            const std::string &value = args[++i];
            if (arg == "--host") {
                host = value;
            } else if (arg == "--file") {
                file = value;
            } else if (arg == "--port") {
                const auto p = parsePort(value);
                if (!p)
                    return usageError(command, "\"" + value + "\" is not a UDP port (1 to 65535)");
                port = *p;
            } else {
                const auto ms = parseMilliseconds(value);
                if (!ms)
                    return usageError(command, "\"" + value + "\" is not a number of milliseconds");
                intervalMs = *ms;
            }
        } else {
            texts.push_back(arg);
        }
    }
    // Texts and --file cannot be combined, so a run sends exactly one of the two sources.
    if (file && !texts.empty())
        return usageError(command, "give either texts or --file, not both");
    std::string error;
    if (file) {
        const auto content = readTextFile(*file, &error);
        if (!content)
            return usageError(command, error);
        // Each content line that contentLines finds in the file is sent as one text.
        for (const tagContentLine &line : contentLines(*content))
            texts.push_back(line.text);
    }
    if (texts.empty())
        return usageError(command, "nothing to send");

    // Every text is decoded and made a sentence before any send, so a bad escape in the third text
    // ends the run with nothing sent.
    std::vector<std::string> datagrams;
    for (const std::string &text : texts) {
        const auto bytes = decodeEscapes(text, &error);
        if (!bytes)
            return usageError(command, error);
        datagrams.push_back(sentenceOf(*bytes));
    }
    // The host is resolved once, and all datagrams go to that one address and port.
    sockaddr_in address{};
    if (!resolveIpv4(host, port, address, &error)) {
        std::fprintf(stderr, "corvane-sim %s: %s\n", command, error.c_str());
        return kExitFailed;
    }
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        // The pause comes only between datagrams: three datagrams with --interval 500 wait 1000 ms
        // in all.
        if (i > 0 && intervalMs > 0)
            pause(intervalMs);
        // The run stops at the first failed send; the datagrams before it have already gone.
        if (!sendDatagram(address, datagrams[i], &error)) {
            std::fprintf(stderr, "corvane-sim %s: %s\n", command, error.c_str());
            return kExitFailed;
        }
        // Each send is logged to stderr with its bytes escaped, so stdout carries nothing.
        std::fprintf(stderr, "corvane-sim %s: sent %s to %s:%u\n", command, escapeBytes(datagrams[i]).c_str(),
                     host.c_str(), unsigned(port));
    }
    return kExitOk;
}

} // namespace

int runPage(const std::vector<std::string> &args)
{
    // Each text gets the "$ORHYX,400," prefix unless it already begins with "$ORHYX".
    return runSentences("page", args, [](std::string_view text) { return pageRequestSentence(text); });
}

int runGui(const std::vector<std::string> &args)
{
    // Same as runPage, but with the sentence id 450.
    return runSentences("gui", args, [](std::string_view text) { return guiCommandSentence(text); });
}

} // namespace sim
