// The real executive's watchdog heartbeat at its fixed port 33455, seen by the
// suite simulator's listener inside the test's own namespaces.
#include "integration/ExecutiveFixture.h"

#include <QThread>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using Watchdog = ExecutiveFixture;

} // namespace

// Joins, a heartbeat ten seconds later under the same id, and the leave when
// a service stop (SIGTERM) ends the program; the command line names the
// program by its real path, once. The executive started next joins under an
// id of its own.
TEST_F(Watchdog, HeartbeatsFromTheRealProgramAndItsLeaveAtSigterm)
{
    auto listener = listen({"33455"});
    auto corvane = startExecutive({"-noconsole"});
    ASSERT_TRUE(listener->waitForLines(1)) << corvane->err().toStdString();
    // Not sooner than its period: two seconds after the first there is no
    // second yet. (The gap between two arrivals is no measure of it: the
    // first may arrive late on a loaded machine, the second on time.)
    QThread::msleep(2000);
    EXPECT_EQ(listener->lines().size(), 1) << "the heartbeat repeats every ten seconds, not sooner";
    ASSERT_TRUE(listener->waitForLines(2));

    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
    ASSERT_TRUE(listener->waitForLines(3));

    const QList<QByteArray> lines = listener->lines();
    const QString program = testProgram("corvane");
    const QRegularExpression join(
        "^33455 \\$OMWDG,1,(\\d+),20,VUZovavurir,(.*),0,Running\\*aa\\\\n$");
    const QRegularExpressionMatch first = join.match(QString::fromUtf8(lines[0]));
    ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(first.captured(2), program + "~-noconsole");
    EXPECT_EQ(first.captured(2).count(QStringLiteral("/corvane")), 1);
    EXPECT_EQ(lines[1], lines[0]) << "the heartbeat is the same join under the same id";
    EXPECT_EQ(lines[2], "33455 $OMWDG,2," + first.captured(1).toUtf8() + "\\n");
    EXPECT_EQ(lines.size(), 3);

    // The next executive on the workstation is another instance to the watchdog.
    auto second = startExecutive({"-noconsole"}, "second");
    ASSERT_TRUE(listener->waitForLines(4));
    const QRegularExpressionMatch next = join.match(QString::fromUtf8(listener->lines()[3]));
    ASSERT_TRUE(next.hasMatch()) << listener->lines()[3].toStdString();
    EXPECT_NE(next.captured(1), first.captured(1));
    second->terminate();
    EXPECT_EQ(second->finish(), 0);
}
