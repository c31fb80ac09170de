// corvane-sim: stands in for the suite's other processes on the local network,
// for the integration tests and the demo.
#include "corvane-sim/SimAlerts.h"
#include "corvane-sim/SimCommands.h"
#include "corvane-sim/SimEdgeService.h"
#include "corvane-sim/SimPageCommands.h"
#include "corvane-sim/SimReplayRun.h"
#include "corvane-sim/SimRoles.h"

#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The file the process runs from, as the suite's process scans see it; a hard
// link keeps its own name here, a symlink does not.
std::string ownFileName(const char *argv0)
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0)
        return sim::fileNameOf(std::string(path, std::size_t(length)));
    return sim::fileNameOf(argv0 ? argv0 : "");
}

} // namespace

int main(int argc, char **argv)
{
    const std::string own = ownFileName(argc > 0 ? argv[0] : nullptr);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(sim::usageText(), stdout);
        std::fputs(sim::replayUsageText(), stdout);
        return sim::kExitOk;
    }
    if (sim::installedRole(own))
        return sim::runInstalled(own, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));

    const std::vector<std::string> args(argv + (argc > 1 ? 2 : argc), argv + argc);
    if (command == "listen")
        return sim::runListen(args);
    if (command == "send")
        return sim::runSend(args);
    if (command == "ccu")
        return sim::runCcu(args);
    if (command == "alert-answer")
        return sim::runAlertAnswer(args);
    if (command == "pu-message")
        return sim::runPuMessage(args);
    if (command == "edge")
        return sim::runEdge(args);
    if (command == "page")
        return sim::runPage(args);
    if (command == "gui")
        return sim::runGui(args);
    if (command == "json")
        return sim::runJson(args);
    if (command == "replay")
        return sim::runReplay(args);

    std::fprintf(stderr, "corvane-sim: %s\n\n%s",
                 command.empty() ? "no command given" : ("unknown command \"" + command + "\"").c_str(),
                 sim::usageText());
    return sim::kExitUsage;
}
