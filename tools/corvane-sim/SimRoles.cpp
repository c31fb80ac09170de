/*
 * Recognises which program the simulator is being run as, and reduces the executive's command line
 * to the ccu sub-command's options. installedRole lowers the case of both the given name and each
 * table entry and strips a trailing ".exe" from each before comparing them. ccuOptionsOf walks the
 * arguments in pairs wherever an option takes a value.
 */
#include "corvane-sim/SimRoles.h"

#include <cctype>

namespace sim {

namespace {

// Lower case without a trailing ".exe", so "CCU", "ccu.EXE" and "CCU.exe" are
// one name.
std::string suiteName(std::string_view name)
{
    std::string lower;
    lower.reserve(name.size());
    for (const char c : name)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view exe = ".exe";
    // The test is strictly greater, so a bare ".exe" stays as it is instead of becoming empty;
    // "ccu.EXE" becomes "ccu.exe" and then "ccu".
    if (lower.size() > exe.size() && lower.compare(lower.size() - exe.size(), exe.size(), exe) == 0)
        lower.resize(lower.size() - exe.size());
    return lower;
}

} // namespace

const std::vector<tagInstalledName> &installedNames()
{
    static const std::vector<tagInstalledName> names = {
        {"CCU.exe", EInstalledRole::Ccu},
        {"OHYXhtml_server.exe", EInstalledRole::WebServer},
        {"SSV.exe", EInstalledRole::Quiet},
        {"HDDS.exe", EInstalledRole::Quiet},
        {"DudaDarodu.exe", EInstalledRole::Quiet},
    };
    return names;
}

std::optional<EInstalledRole> installedRole(std::string_view fileName)
{
    const std::string name = suiteName(fileName);
    if (name.empty())
        return std::nullopt;
    for (const tagInstalledName &installed : installedNames()) {
        // Table entries go through the same normalising on every call, so "CCU.exe" in the table
        // matches a given "ccu" or "Ccu.EXE".
        if (suiteName(installed.fileName) == name)
            return installed.role;
    }
    return std::nullopt;
}

std::string fileNameOf(std::string_view path)
{
    // Only '/' separates folders: "a/b/CCU.exe" gives "CCU.exe", a path with backslashes stays
    // whole, and a trailing '/' gives "".
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<std::string> ccuOptionsOf(const std::vector<std::string> &suiteArguments)
{
    std::vector<std::string> options;
    for (std::size_t i = 0; i < suiteArguments.size(); ++i) {
        const std::string &arg = suiteArguments[i];
        const bool own = arg == "--sounders" || arg == "--interval" || arg == "--pu-status";
        if (own || arg == "-name") {
            // An option that ends the list without a value ends the scan, so it is dropped.
            if (i + 1 >= suiteArguments.size())
                break;
            if (own) {
                options.push_back(arg);
                options.push_back(suiteArguments[i + 1]);
            }
            // Skipping the value means it is never read as an option: ["-name", "CCU",
            // "--interval", "500", "-v"] gives ["--interval", "500"].
            ++i;
        }
    }
    return options;
}

} // namespace sim
