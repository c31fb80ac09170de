// corvane-sim: stands in for the suite's other processes on the local network,
// for the integration tests and the demo.
#include "corvane-sim/SimCommands.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    const std::vector<std::string> args(argv + (argc > 1 ? 2 : 1), argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(sim::usageText(), stdout);
        return sim::kExitOk;
    }
    if (command == "listen")
        return sim::runListen(args);
    if (command == "send")
        return sim::runSend(args);
    if (command == "ccu")
        return sim::runCcu(args);

    std::fprintf(stderr, "corvane-sim: %s\n\n%s",
                 command.empty() ? "no command given" : ("unknown command \"" + command + "\"").c_str(),
                 sim::usageText());
    return sim::kExitUsage;
}
