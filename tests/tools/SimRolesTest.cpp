/*
 * Checks how the simulator picks a part from the file name it runs under, and which of the suite's
 * arguments the CCU keeps. installedRole matches whole names only, in any case, with at most one
 * ".exe". fileNameOf takes the last path component. ccuOptionsOf drops "-name" with its value and
 * "-v", and keeps only complete "--option value" pairs.
 */
#include "corvane-sim/SimRoles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sim;

namespace {

// The table covers exact names in any case, with and without ".exe". Prefixes, suffixes, a doubled
// ".exe", a bare ".exe" and the empty name all give no part.
TEST(SimRoles, TheFileNameChoosesThePart)
{
    struct Case
    {
        const char *fileName;
        std::optional<EInstalledRole> role;
    } const cases[] = {
        {"CCU.exe", EInstalledRole::Ccu},
        {"CCU", EInstalledRole::Ccu},
        {"ccu.EXE", EInstalledRole::Ccu},
        {"OHYXhtml_server.exe", EInstalledRole::WebServer},
        {"ohyxhtml_server", EInstalledRole::WebServer},
        {"SSV.exe", EInstalledRole::Quiet},
        {"HDDS.exe", EInstalledRole::Quiet},
        {"DudaDarodu.exe", EInstalledRole::Quiet},
        {"DudaDarodu", EInstalledRole::Quiet},
        // The simulator under its own name, and names that only resemble a part.
        {"corvane-sim", std::nullopt},
        {"MyCCU.exe", std::nullopt},
        {"CCU.exe.bak", std::nullopt},
        {"CCU.exe.exe", std::nullopt},
        {"geserver.exe", std::nullopt},
        {".exe", std::nullopt},
        {"", std::nullopt},
    };
    // The file name is streamed on failure so the failing row can be seen.
    for (const Case &c : cases)
        EXPECT_EQ(installedRole(c.fileName), c.role) << c.fileName;

    // Every name the install writes is one the simulator recognises.
    for (const tagInstalledName &name : installedNames())
        EXPECT_EQ(installedRole(name.fileName), name.role) << name.fileName;
}

TEST(SimRoles, FileNameOfAPath)
{
    EXPECT_EQ(fileNameOf("/opt/orvalen/ohyx/bin/CCU.exe"), "CCU.exe");
    EXPECT_EQ(fileNameOf("CCU.exe"), "CCU.exe");
    // A path ending in '/' has an empty file name.
    EXPECT_EQ(fileNameOf("/bin/"), "");
}

// "-name" always takes the next argument as its value, even one that looks like an option. An
// option left without its value is dropped, not kept half.
TEST(SimRoles, TheCcuKeepsOnlyItsOwnOptions)
{
    using Args = std::vector<std::string>;
    struct Case
    {
        const char *legend;
        Args suite;
        Args kept;
    } const cases[] = {
        {"the executive's line", {"-name", "CCU", "-v"}, {}},
        {"options after the database's arguments",
         {"-name", "CCU", "-v", "--sounders", "/tmp/units.txt", "--interval", "250"},
         {"--sounders", "/tmp/units.txt", "--interval", "250"}},
        {"the units' status", {"-name", "CCU", "--pu-status", "1000"}, {"--pu-status", "1000"}},
        // The CCU's name is a value, never an option of its own.
        {"a name that looks like an option", {"-name", "--interval", "-v"}, {}},
        {"an option without its value", {"-name", "CCU", "--sounders"}, {}},
        {"a name without its value", {"-name"}, {}},
        {"nothing", {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ccuOptionsOf(c.suite), c.kept) << c.legend;
}

} // namespace
