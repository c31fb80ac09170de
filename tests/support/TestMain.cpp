// The main of every test program that has none of its own. The built programs
// and the shipped data are found through CORVANE_BIN_DIR and CORVANE_SOURCE_DIR,
// set in the environment too (unless CTest already set them), so that scripts
// and child processes a test starts see them as well, whether CTest runs the
// program or a developer starts it by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {
// Before any other static object of the program could start a child.
struct TestPaths
{
    TestPaths()
    {
        ::setenv("CORVANE_BIN_DIR", CORVANE_BIN_DIR, 0);
        ::setenv("CORVANE_SOURCE_DIR", CORVANE_SOURCE_DIR, 0);
    }
} const testPaths;
} // namespace

int main(int argc, char **argv)
{
    // A case that runs past its time-out is killed: line by line, what it
    // reported until then is not lost in a full buffer.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
