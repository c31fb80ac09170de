// Linked into every test program: the built programs and the shipped data are
// found through CORVANE_BIN_DIR and CORVANE_SOURCE_DIR, in the environment too,
// so that scripts and child processes a test starts see them as well.
#include <cstdlib>

namespace {
struct TestPaths
{
    TestPaths()
    {
        ::setenv("CORVANE_BIN_DIR", CORVANE_BIN_DIR, 0);
        ::setenv("CORVANE_SOURCE_DIR", CORVANE_SOURCE_DIR, 0);
    }
} const testPaths;
}
