// The ring of 40 debug files per instance name in the TEMP folder.
#include "DbSuiteFolder.h"

#include "db/CDBoperations.h"
#include "support/EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

class DebugFileTest : public DbTest
{
protected:
    // Path the object is expected to use for slot n: the TEMP folder, then db_<name>_<n>.txt, so
    // "Corvane" and 3 give <temp>/db_Corvane_3.txt.
    std::string ringFile(const std::string &name, int n) const
    {
        return temp() + "/db_" + name + "_" + std::to_string(n) + ".txt";
    }

    // Leaves a file in each given slot so that the ring sees it as taken; its text "old run" lets
    // a later check tell whether the object overwrote it.
    void makeFiles(const std::string &name, const std::set<int> &numbers) const
    {
        for (int n : numbers) {
            std::FILE *file = std::fopen(ringFile(name, n).c_str(), "w");
            ASSERT_NE(file, nullptr);
            std::fputs("old run\n", file);
            std::fclose(file);
        }
    }

    std::set<int> present(const std::string &name) const
    {
        std::set<int> numbers;
        for (int n = 0; n < 40; ++n) {
            if (fileExists(ringFile(name, n)))
                numbers.insert(n);
        }
        return numbers;
    }
};

// All 40 slot numbers but the given ones: allBut({39}) is 0 to 38, allBut({}) is all 40.
std::set<int> allBut(std::set<int> missing)
{
    std::set<int> numbers;
    for (int n = 0; n < 40; ++n) {
        if (!missing.count(n))
            numbers.insert(n);
    }
    return numbers;
}

TEST_F(DebugFileTest, TheFirstWriteTakesTheFirstFreeNumberAndRemovesTheNext)
{
    struct Case
    {
        const char *legend;
        std::set<int> before;
        int written;
        std::set<int> after;
    };
    // The expected rule: the lowest free number is written and the next one removed, wrapping from
    // 39 to 0. With 0, 1, 2, 4, 5 present, 3 is written and 4 removed; with all 40 present, 0 is
    // written afresh and 1 removed.
    const Case cases[] = {
        {"empty folder", {}, 0, {0}},
        {"gap at 3", {0, 1, 2, 4, 5}, 3, {0, 1, 2, 3, 5}},
        {"gap at 39 wraps the removal to 0", allBut({39}), 39, allBut({0})},
        {"all 40 present: 0 afresh, 1 removed", allBut({}), 0, allBut({1})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // Each case needs an emptied TEMP folder, or the files of the previous case would fill its
        // slots.
        suite().reset();
        makeFiles("Corvane", c.before);
        {
            CDBoperations ops("Corvane");
            ops.writeDebugFile("first line\n");
            // The second write goes to the same file: the slot is chosen once per object, not once
            // per write.
            ops.writeDebugFile("second line\n");
            EXPECT_EQ(ops.debugFilePath(), ringFile("Corvane", c.written));
        }
        EXPECT_EQ(present("Corvane"), c.after);
        // Exactly the two lines, so a taken slot that is reused, such as 0 in the last case, loses
        // its "old run" text.
        EXPECT_EQ(fileText(ringFile("Corvane", c.written)), "first line\nsecond line\n");
    }
}

TEST_F(DebugFileTest, EachObjectStartsTheNextFileOfItsInstanceName)
{
    // Each new object of the same name takes the next slot, another name has a ring of its own
    // from 0, and no newline is added to the text.
    for (int run = 0; run < 3; ++run) {
        CDBoperations ops("Corvane");
        ops.writeDebugFile("run " + std::to_string(run));
    }
    CDBoperations other("Unknown");
    other.writeDebugFile("disk monitor");
    EXPECT_EQ(present("Corvane"), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(fileText(ringFile("Corvane", 2)), "run 2");
    EXPECT_EQ(fileText(ringFile("Unknown", 0)), "disk monitor");
}

TEST_F(DebugFileTest, LongNamesAreCutTo31CharactersAndSeparatorsStayInTheFolder)
{
    const std::string name(40, 'k');
    CDBoperations ops(name);
    EXPECT_EQ(ops.instanceName(), std::string(31, 'k'));
    ops.writeDebugFile("x");
    EXPECT_EQ(fileText(ringFile(std::string(31, 'k'), 0)), "x");

    // A slash in the name becomes an underscore, so the file lands in the TEMP folder and not in
    // the one above it.
    CDBoperations slashed("../escape");
    slashed.writeDebugFile("y");
    EXPECT_EQ(fileText(ringFile(".._escape", 0)), "y");
}

TEST_F(DebugFileTest, TextIsWrittenVerbatim)
{
    CDBoperations ops("Corvane");
    // The percent signs must come out as written; reportFailure then appends a line of the step, a
    // code in brackets, a colon and the text.
    const std::string text = "UPDATE t SET name = '100% %s %d %n' WHERE x LIKE 'a%'";
    ops.writeDebugFile(text);
    ops.reportFailure(505, text);
    EXPECT_EQ(fileText(ringFile("Corvane", 0)), text + "505 (0): " + text + "\n");
}

TEST_F(DebugFileTest, TextIsDroppedWhileNoFileCanBeMadeAndTheNextWriteTriesAgain)
{
    // With TEMP on a folder that does not exist yet, the first write makes no file and its text is
    // not kept; once the folder exists, the next write makes slot 0.
    const std::string missing = temp() + "/not yet";
    CEnvironmentGuard environment;
    environment.set("TEMP", QByteArray::fromStdString(missing));
    CDBoperations ops("Corvane");
    ops.writeDebugFile("lost\n");
    ASSERT_EQ(ops.debugFilePath(), "");

    ASSERT_EQ(::mkdir(missing.c_str(), 0755), 0);
    ops.writeDebugFile("kept\n");
    EXPECT_EQ(fileText(missing + "/db_Corvane_0.txt"), "kept\n");
}

} // namespace
