// A capture of the real executive played back into a fresh one with
// "corvane-sim replay --compare": the same traffic gives the same answers,
// and a capture whose expected answer was changed gives a readable
// difference and exit 1.
#include "integration/ExecutiveFixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class Replay : public ExecutiveFixture
{
protected:
    // A suite folder of its own (fresh database and settings) and the
    // environment that points the executive at it.
    QProcessEnvironment freshSuite(const QString &name)
    {
        const QString root = m_folder.path() + "/" + name;
        QProcess script;
        script.start("bash", {QString(CORVANE_SOURCE_DIR) + "/scripts/make-suite-folder.sh", root});
        EXPECT_TRUE(script.waitForFinished(CProgramRun::generousMs));
        EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        QProcessEnvironment environment = suiteEnvironment(root + "/env");
        environment.insert("XDG_CONFIG_HOME", m_folder.path() + "/config-" + name);
        environment.insert("CORVANE_ERRORMSG", m_folder.path() + "/no-error-program");
        return environment;
    }

    std::unique_ptr<CProgramRun> startFresh(const char *name)
    {
        const QProcessEnvironment environment = freshSuite(name);
        auto corvane = program("corvane", name, &environment);
        EXPECT_TRUE(corvane->start({}));
        EXPECT_TRUE(corvane->waitForErr("CorvaneGUI running")) << corvane->err().toStdString();
        return corvane;
    }

    // Records a short session: sentences from the GUI's and the CCU's side
    // that the executive relays, a page request it answers (after posting
    // itself the queue's trigger), an id nobody handles, and the CCU's
    // sentence 24, which ends it. Each relay is awaited so that the
    // capture's order is the order the sentences were sent in.
    QString recordSession()
    {
        const QString file = m_folder.path() + "/session.pcapng";
        auto listener = listen({"4001", "4817"});
        auto corvane = startExecutive({"-capture", file});
        send("14814", "$ORHYX,71,1,2,\\n\\r");
        waitForLine(*listener, "4001 $ORHYX,71,1,2,");
        send("4002", "$ORHYX,150,CCU side,\\n\\r");
        waitForLine(*listener, "4001 $ORHYX,150,CCU side,");
        sendPage("COMMAND=INITIAL");
        waitForLine(*listener, "4817 $ORHYX,403,");
        send("14814", "$ORHYX,4711,x,\\n\\r");
        send("14814", "$ORHYX,173,last relay,\\n\\r");
        waitForLine(*listener, "4001 $ORHYX,173,last relay,");
        send("4002", "$ORHYX,24,\\n\\r");
        EXPECT_EQ(corvane->finish(), 0) << corvane->err().toStdString();
        listener->terminate();
        listener->finish();
        return file;
    }

    int replay(const QStringList &arguments, QByteArray *out, QByteArray *err, const char *name = "replay")
    {
        auto run = program("corvane-sim", name);
        const int code = run->run(QStringList{"replay"} + arguments);
        *out = run->out();
        *err = run->err();
        return code;
    }
};

} // namespace

// The recorded session played into a fresh executive: every relay, the page
// answer and the farewells of its shutdown come again, port by port.
TEST_F(Replay, ACaptureReplayedIntoAFreshExecutiveComparesEqual)
{
    const QString file = recordSession();
    auto corvane = startFresh("fresh");
    QByteArray out, err;
    EXPECT_EQ(replay({file, "--fast", "--compare"}, &out, &err), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.startsWith("Equal: ")) << out.toStdString();
    // The replayed 24 ended the fresh executive as the recorded one ended.
    EXPECT_EQ(corvane->finish(), 0) << corvane->err().toStdString();
}

// The relay as the capture holds it changed by one field: the replay shows
// the datagrams before it, both texts and the field, and ends with 1. Bad
// input, no executive to replay into, and a peer's port held by someone
// else end with 2 and the reason.
TEST_F(Replay, AChangedCaptureShowsTheFirstDifferenceAndBadInputEndsWithTwo)
{
    const QString file = recordSession();
    QFile capture(file);
    ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
    QByteArray bytes = capture.readAll();
    capture.close();
    // The relay out is written after the datagram in: the last copy is the
    // executive's. Same length, so the blocks around it still hold together.
    const QByteArray relay = "$ORHYX,173,last relay,\n\r";
    const int at = bytes.lastIndexOf(relay);
    ASSERT_GT(at, bytes.indexOf(relay));
    bytes.replace(at, relay.size(), "$ORHYX,173,last RELAY,\n\r");
    const QString changed = m_folder.path() + "/changed.pcapng";
    QFile out(changed);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    auto corvane = startFresh("changed");
    QByteArray text, err;
    EXPECT_EQ(replay({changed, "--fast", "--compare"}, &text, &err), 1) << text.toStdString() << err.toStdString();
    std::printf("%s", text.constData());
    EXPECT_TRUE(text.startsWith("Port 4001: datagram 3 differs")) << text.toStdString();
    EXPECT_TRUE(text.contains("  before:   $ORHYX,71,1,2,\\n\\r\n  before:   $ORHYX,150,CCU side,\\n\\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("  expected: $ORHYX,173,last RELAY,\\n\\r\n  received: $ORHYX,173,last relay,\\n\\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("  field 2 differs: expected \"last RELAY\", received \"last relay\"\n"))
        << text.toStdString();
    EXPECT_EQ(corvane->finish(), 0) << corvane->err().toStdString();

    const QString notCapture = m_folder.path() + "/notes.txt";
    QFile notes(notCapture);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("$ORHYX,71,1,2,\n\r");
    notes.close();
    EXPECT_EQ(replay({file, "--compare"}, &text, &err, "alone"), 2);
    EXPECT_TRUE(err.contains("nothing listens on 127.0.0.1 port 4002: is Corvane running?")) << err.toStdString();

    auto holder = listen({"4817"}, "holder");
    struct tagCase
    {
        const char *legend;
        QStringList arguments;
        QByteArray reason;
    } const cases[] = {
        {"no such file", {m_folder.path() + "/missing.pcapng"}, "cannot read " + m_folder.path().toLocal8Bit() + "/missing.pcapng: No such file or directory"},
        {"not a capture", {notCapture}, "is no pcapng capture"},
        {"a mask that does not read", {file, "--mask", notCapture}, "notes.txt, line 1: \"$ORHYX,71,1,2,\" is no sentence id or key"},
        {"a port the comparison needs is held", {file, "--compare"}, "cannot bind UDP port 4817: Address already in use"},
    };
    for (const tagCase &c : cases) {
        EXPECT_EQ(replay(c.arguments, &text, &err, "bad"), 2) << c.legend;
        EXPECT_TRUE(err.contains(c.reason)) << c.legend << "\n" << err.toStdString();
    }
}
