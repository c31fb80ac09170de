#include "platform/ProcessTable.h"

#include "support/ChildProcess.h"
#include "support/TestPrograms.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const int generousMs = 60000;
const char *const executiveInputPort = "14814";

// The program's fixed ports are bound only inside namespaces of their own; two
// binders hold the same port at the same moment, which only works when each
// namespace has its own network.
TEST(Netns, TwoNamespacesHoldTheSamePortAtOnce)
{
    QTemporaryDir markers;
    ASSERT_TRUE(markers.isValid());
    const QString binder = testProgram("corvane_udp_binder");

    // Each keeps the port until it sees the other's marker, made only once the
    // other has bound it too.
    CChildProcess first;
    CChildProcess second;
    ASSERT_TRUE(first.start(netnsRunScript(), {binder, executiveInputPort, markers.path(), "a", "b"}));
    ASSERT_TRUE(second.start(netnsRunScript(), {binder, executiveInputPort, markers.path(), "b", "a"}));

    ASSERT_TRUE(first.waitForExit(generousMs));
    ASSERT_TRUE(second.waitForExit(generousMs));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST(Netns, ProcessScansSeeOnlyTheNamespace)
{
    const QString self = platform::imageName(::getpid());
    ASSERT_TRUE(platform::isProcessRunning(self)) << "visible from outside";

    CChildProcess check;
    ASSERT_TRUE(check.start(netnsRunScript(), {testProgram("corvane_nscheck"), self}));
    ASSERT_TRUE(check.waitForExit(generousMs));
    EXPECT_EQ(check.exitCode(), 0);
}

TEST(Netns, ExitCodeOfTheCommandComesBack)
{
    for (int code : {0, 7, 42}) {
        CChildProcess run;
        ASSERT_TRUE(run.start(netnsRunScript(), {"/bin/sh", "-c", QString("exit %1").arg(code)}));
        ASSERT_TRUE(run.waitForExit(generousMs));
        EXPECT_EQ(run.exitCode(), code);
    }
}

TEST(Netns, KillingTheRunnerEndsEverythingInside)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sleeper = copyProgramAs(testProgram("corvane_sleeper"), dir.path(),
                                          QString("netns_sleeper_%1").arg(::getpid()));
    ASSERT_FALSE(sleeper.isEmpty());

    // The namespace's first process starts a sleeper beside itself, then waits.
    CChildProcess run;
    ASSERT_TRUE(run.start(netnsRunScript(), {"/bin/sh", "-c", "\"$0\" & wait", sleeper}));
    const QString name = QFileInfo(sleeper).fileName();
    ASSERT_TRUE(waitUntil([&] { return platform::isProcessRunning(name); }, generousMs));

    run.kill();
    EXPECT_TRUE(waitUntil([&] { return !platform::isProcessRunning(name); }, generousMs));
}

} // namespace
