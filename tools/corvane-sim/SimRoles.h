#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The simulator installed under the suite's program names: the executive
// starts it as its CCU, web server, sound-speed process, HDDS or grid engine,
// and the file name it runs from says which part to play.
namespace sim {

enum class EInstalledRole
{
    Ccu,       // CCU.exe: the "ccu" sub-command
    WebServer, // OHYXhtml_server.exe: prints what arrives on 4817, ends on sentence 24
    Quiet,     // SSV.exe, HDDS.exe, DudaDarodu.exe: run until stopped
};

struct tagInstalledName
{
    const char *fileName;
    EInstalledRole role;
};

// The names the suite starts its programs by, in the order --help lists them.
const std::vector<tagInstalledName> &installedNames();

// The role of a program file name (no folder): one of installedNames(),
// compared without case and with a trailing ".exe" ignored on either side,
// as the suite compares process names. Absent for any other name.
std::optional<EInstalledRole> installedRole(std::string_view fileName);

// The last part of a path.
std::string fileNameOf(std::string_view path);

// What the installed CCU makes of the command line the executive gives it
// ("-name CCU -v" and whatever else the database adds): the ccu sub-command's
// own options that take a value (--sounders FILE, --interval MS, --pu-status
// MS) are kept with their values, "-name" is dropped with its value, anything
// else is dropped.
std::vector<std::string> ccuOptionsOf(const std::vector<std::string> &suiteArguments);

} // namespace sim
