#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The sub-commands of corvane-sim. Each takes the arguments after its own name
// and returns the program's exit code: 0 done, 1 failed, 2 bad usage.
namespace sim {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Where the sub-commands send unless told otherwise.
inline constexpr std::uint16_t kExecutiveInputPort = 14814;

// A sub-command's arguments are wrong: says why, points at --help, and gives
// the exit code for bad usage.
int usageError(const char *command, const std::string &message);

int runListen(const std::vector<std::string> &args);
int runSend(const std::vector<std::string> &args);
int runCcu(const std::vector<std::string> &args);

// The simulator started under one of the suite's program names (a file name
// without folder, see SimRoles.h) with the arguments the suite gave it.
int runInstalled(const std::string &fileName, const std::vector<std::string> &args);

// The text of --help.
const char *usageText();

} // namespace sim
