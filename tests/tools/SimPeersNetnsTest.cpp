// The simulator's peers against each other over real UDP on the fixed ports.
// Runs inside its own network and process namespaces (netns-run.sh), where it
// is process 1, so the ports and the locks are the test's own.
#include "corvane-sim/SimSentences.h"
#include "corvane-sim/SimText.h"

#include "platform/RoleLock.h"
#include "support/OwnNamespaces.h"
#include "support/ProgramRun.h"
#include "support/TestPrograms.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

// Each test gets a new temporary folder. Every peer is a corvane-sim run in that folder, told
// apart by the label given to peer().
class SimPeers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_OWN_NAMESPACES("binds the suite's fixed ports");
        // Stops before ProgramData is pointed at a folder that could not be made.
        ASSERT_TRUE(m_folder.isValid());
        // Every peer shares this suite data folder, and with it the role locks.
        qputenv("ProgramData", m_folder.path().toLocal8Bit());
    }

    std::unique_ptr<CProgramRun> peer(const char *name)
    {
        return std::make_unique<CProgramRun>("corvane-sim", m_folder.path(), QString::fromLatin1(name));
    }

    // Returns the file's full path, or an empty string if the file cannot be opened or not every
    // byte is written. Callers assert the result is not empty before handing it to a peer.
    QString writeFile(const char *name, const QByteArray &text)
    {
        const QString path = m_folder.path() + "/" + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return QString();
        return path;
    }

    QTemporaryDir m_folder;
};

// "PORT TEXT" back to the port and the datagram's bytes.
std::pair<QByteArray, std::string> portAndBytes(const QByteArray &line)
{
    const int blank = line.indexOf(' ');
    // Undoes the escapes the listeners print, so the test compares the raw datagram bytes. Text
    // that does not decode compares as "<undecodable>" and fails with a readable value.
    const auto bytes = sim::decodeEscapes(line.mid(blank + 1).toStdString());
    return {line.left(blank), bytes.value_or("<undecodable>")};
}

// A listener on 4002 stands in for the executive. "ccu --once" sends one list there and exits 0. A
// --sounders file replaces the demo units: its comment line is dropped and its item goes out
// unchanged as sentence 12.
TEST_F(SimPeers, CcuSendsTheListToTheExecutivePort)
{
    auto executive = peer("executive");
    ASSERT_TRUE(executive->start({"listen", "4002"}));
    // The CCU starts only after the listener reports its port bound; a datagram sent earlier would
    // find no socket and be lost.
    ASSERT_TRUE(executive->waitForErr("listening on"));

    EXPECT_EQ(peer("ccu")->run({"ccu", "--once"}), 0);
    ASSERT_TRUE(executive->waitForLines(1));
    EXPECT_EQ(portAndBytes(executive->lines().at(0)),
              std::make_pair(QByteArray("4002"), sim::puListSentence(sim::demoSounderItems())));

    const QString sounders = writeFile("sounders.txt", "# one unit\nNAME=XJ7_3~~STARTED=1\n");
    ASSERT_FALSE(sounders.isEmpty());
    // Sent as a second run, so its list is the listener's second line.
    EXPECT_EQ(peer("ccu-file")->run({"ccu", "--once", "--sounders", sounders}), 0);
    ASSERT_TRUE(executive->waitForLines(2));
    EXPECT_EQ(portAndBytes(executive->lines().at(1)),
              std::make_pair(QByteArray("4002"), std::string("$ORHYX,12,NAME=XJ7_3~~STARTED=1\n\r")));
}

// A listener given two ports prints each datagram as "PORT TEXT", with the port it came in on.
// "send" takes a port and one escaped text, or --file with one datagram per line.
TEST_F(SimPeers, ListenPrintsWhatSendSends)
{
    auto gui = peer("gui");
    ASSERT_TRUE(gui->start({"listen", "25035", "4817"}));
    ASSERT_TRUE(gui->waitForErr("listening on"));

    // The C++ "\\n\\r" is a literal backslash escape, so send turns it into real bytes and the
    // listener prints it back escaped.
    EXPECT_EQ(peer("send")->run({"send", "4817", "$ORHYX,24,\\n\\r"}), 0);
    ASSERT_TRUE(gui->waitForLines(1));

    const QString script = writeFile("datagrams.txt", "# to the operator GUI\n"
                                                      "$ORHYX,451,A\\n\\r\n"
                                                      "\n"
                                                      "\\x02Q\\x00\\x01\n");
    ASSERT_FALSE(script.isEmpty());
    EXPECT_EQ(peer("send-file")->run({"send", "--interval", "5", "25035", "--file", script}), 0);
    // Three lines in all, one from the first send and two from the file, so the comment line and
    // the blank line sent nothing.
    ASSERT_TRUE(gui->waitForLines(3));

    const QList<QByteArray> expected = {"4817 $ORHYX,24,\\n\\r", "25035 $ORHYX,451,A\\n\\r",
                                        "25035 \\x02Q\\x00\\x01"};
    EXPECT_EQ(gui->lines(), expected);

    // A file with a bad line sends nothing at all.
    const QString bad = writeFile("bad.txt", "$ORHYX,23,\\n\\r\nC:\\raw\\data\n");
    // Exit 1, and the file's valid first line must not arrive either.
    EXPECT_EQ(peer("send-bad")->run({"send", "25035", "--file", bad}), 1);
    // This datagram is used as a marker. If it arrives as the fourth line, nothing from the bad
    // file came before it.
    EXPECT_EQ(peer("send-last")->run({"send", "4817", "last"}), 0);
    ASSERT_TRUE(gui->waitForLines(4));
    EXPECT_EQ(gui->lines().mid(3), QList<QByteArray>{"4817 last"});
}

// A long-running CCU holds the CCU role lock, and this test process can see it. A second CCU exits
// 1 with a message naming port 4001. Sentence 23 is only printed, while sentence 24 ends the CCU
// with exit 0. Sentence 24 and SIGTERM each free the role for the next CCU.
TEST_F(SimPeers, OneCcuHoldsTheRoleUntilItEnds)
{
    auto ccu = peer("ccu");
    ASSERT_TRUE(ccu->start({"ccu", "--interval", "100"}));
    ASSERT_TRUE(ccu->waitForErr("holding the CCU role"));

    // What the executive asks at start-up to learn that a CCU already runs.
    EXPECT_TRUE(CRoleLock(ERole::Ccu).alreadyExisted());

    auto second = peer("second");
    // Exit 1 while the role is held.
    EXPECT_EQ(second->run({"ccu", "--once"}), 1);
    EXPECT_TRUE(second->err().contains("4001"));

    EXPECT_EQ(peer("scan")->run({"send", "4001", "$ORHYX,23,\\n\\r"}), 0);
    EXPECT_EQ(peer("die")->run({"send", "4001", "$ORHYX,24,\\n\\r"}), 0);
    // Exit 0 after sentence 24. Its printed lines show that sentence 23 arrived and did not stop
    // it.
    EXPECT_EQ(ccu->finish(), 0);
    const QList<QByteArray> expected = {"4001 $ORHYX,23,\\n\\r", "4001 $ORHYX,24,\\n\\r"};
    EXPECT_EQ(ccu->lines(), expected);
    EXPECT_EQ(peer("after-24")->run({"ccu", "--once"}), 0) << "sentence 24 left the role held";

    auto stopped = peer("stopped");
    ASSERT_TRUE(stopped->start({"ccu"}));
    ASSERT_TRUE(stopped->waitForErr("holding the CCU role"));
    // Sent only after the role is reported held, so the lock is certainly taken when the signal
    // arrives.
    stopped->terminate();
    EXPECT_EQ(stopped->finish(), 0);
    EXPECT_EQ(peer("after-term")->run({"ccu", "--once"}), 0) << "SIGTERM left the role held";
}

// Copies of the simulator under installed file names play the part the name gives. CCU.exe runs as
// the CCU even with the suite's -name and -v among its options. A copy named ohyxhtml_server runs
// as the web server on 4817 and refuses a second copy. HDDS.exe stays quiet. A symlink falls back
// to the simulator's own command line.
TEST_F(SimPeers, InstalledCopiesPlayThePartTheirNameGives)
{
    auto executive = peer("executive");
    ASSERT_TRUE(executive->start({"listen", "4002"}));
    ASSERT_TRUE(executive->waitForErr("listening on"));

    const QString sim = testProgram("corvane-sim");
    const QString ccuFile = copyProgramAs(sim, m_folder.path(), "CCU.exe");
    ASSERT_FALSE(ccuFile.isEmpty());
    CProgramRun ccu(ccuFile, m_folder.path(), "installed-ccu");
    // As the executive starts it, with an option of its own among the rest.
    ASSERT_TRUE(ccu.start({"-name", "CCU", "-v", "--interval", "100"}));
    ASSERT_TRUE(ccu.waitForErr("holding the CCU role")) << ccu.err().toStdString();
    // The first stderr line gives the file it ran as, its pid and its arguments joined by blanks.
    EXPECT_TRUE(ccu.err().startsWith("corvane-sim as CCU.exe: started as pid " + QByteArray::number(ccu.pid())
                                     + " with the arguments -name CCU -v --interval 100\n"))
        << ccu.err().toStdString();
    // Waiting for two lines shows the CCU kept sending at its interval, not only once.
    ASSERT_TRUE(executive->waitForLines(2)) << "a list every 100 ms";
    EXPECT_EQ(portAndBytes(executive->lines().at(0)),
              std::make_pair(QByteArray("4002"), sim::puListSentence(sim::demoSounderItems())));
    EXPECT_TRUE(CRoleLock(ERole::Ccu).alreadyExisted());

    // Case and ".exe" do not matter, as for the suite's process names.
    const QString webFile = copyProgramAs(sim, m_folder.path(), "ohyxhtml_server");
    ASSERT_FALSE(webFile.isEmpty());
    CProgramRun web(webFile, m_folder.path(), "installed-web");
    ASSERT_TRUE(web.start({"-webroot:../webroot"}));
    ASSERT_TRUE(web.waitForErr("listening on UDP port 4817")) << web.err().toStdString();
    EXPECT_TRUE(CRoleLock(ERole::WebServer).alreadyExisted());
    CProgramRun secondWeb(webFile, m_folder.path(), "second-web");
    // Exit 1 with no arguments, because the first copy holds the role and the port.
    EXPECT_EQ(secondWeb.run({}), 1);
    EXPECT_TRUE(secondWeb.err().contains("4817")) << secondWeb.err().toStdString();

    const QString hddsFile = copyProgramAs(sim, m_folder.path(), "HDDS.exe");
    ASSERT_FALSE(hddsFile.isEmpty());
    CProgramRun hdds(hddsFile, m_folder.path(), "installed-hdds");
    ASSERT_TRUE(hdds.start({"-name", "HDDS_2040_1187", "-v"}));
    ASSERT_TRUE(hdds.waitForErr("started as pid"));

    // The web server only prints what it receives. Sentence 24 then ends it with exit 0.
    EXPECT_EQ(peer("page")->run({"send", "4817", "$ORHYX,401,page\\n\\r"}), 0);
    EXPECT_EQ(peer("web-24")->run({"send", "4817", "$ORHYX,24,\\n\\r"}), 0);
    EXPECT_EQ(web.finish(), 0);
    EXPECT_EQ(web.lines(), (QList<QByteArray>{"4817 $ORHYX,401,page\\n\\r", "4817 $ORHYX,24,\\n\\r"}));
    // The WebServer lock is gone once sentence 24 ends the process.
    EXPECT_FALSE(CRoleLock(ERole::WebServer).alreadyExisted()) << "the web server left its role held";

    EXPECT_EQ(peer("ccu-24")->run({"send", "4001", "$ORHYX,24,\\n\\r"}), 0);
    EXPECT_EQ(ccu.finish(), 0);
    // Only the shutdown arrived on the CCU's own port; the lists it sent went to 4002.
    EXPECT_EQ(ccu.lines(), QList<QByteArray>{"4001 $ORHYX,24,\\n\\r"});

    // The quiet parts print nothing and end on SIGTERM.
    hdds.terminate();
    EXPECT_EQ(hdds.finish(), 0);
    // A quiet part writes nothing to stdout and still exits 0 on SIGTERM.
    EXPECT_TRUE(hdds.out().isEmpty());

    // A symlink runs under the simulator's own name, as the process scans see it.
    const QString link = m_folder.path() + "/SSV.exe";
    ASSERT_TRUE(QFile::link(sim, link));
    CProgramRun linked(link, m_folder.path(), "linked-ssv");
    // Exit 2 for an unknown command, unlike the 1 given for a held role or port.
    EXPECT_EQ(linked.run({"-com", "1", "-name", "SSV"}), 2);
    EXPECT_TRUE(linked.err().contains("unknown command \"-com\"")) << linked.err().toStdString();
}

} // namespace

// Sets up a QCoreApplication for the whole run, then runs every test; the gtest result is the
// process's exit status.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
