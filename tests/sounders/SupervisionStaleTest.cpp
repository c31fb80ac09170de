// The stale-process clean-up of the start-up, run by the real executive
// against a suite folder of its own. It binds the fixed ports and ends
// processes by name, so it runs inside namespaces of its own (netns-run.sh).
#include "SupervisionPrinters.h"

#include "db/DbSuiteFolder.h"

#include "platform/ProcessTable.h"

#include "support/OwnNamespaces.h"
#include "support/ChildProcess.h"
#include "support/EnvironmentGuard.h"
#include "support/ProgramRun.h"
#include "support/TestPrograms.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "support/SuiteEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>

namespace {

// The executive reads pid_list at start-up. Listed pids whose program names a suite process are
// killed, and so is the converter, which is not listed but matches by name. notepad.exe holds a
// listed pid under an HDDS name but is not a suite program, so it survives. Row 0 has no process.
// Afterwards the list is empty.
TEST(SupervisionStale, AtStartUpAStaleSuiteProcessIsEndedAndAnotherProgramIsNot)
{
    CORVANE_REQUIRE_OWN_NAMESPACES("runs the executive on its fixed ports");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString root = folder.path() + "/root";
    QProcess script;
    // Builds a fresh suite root, including the database changed below.
    script.start("bash", {QString(CORVANE_SOURCE_DIR) + "/scripts/make-suite-folder.sh", root});
    ASSERT_TRUE(script.waitForFinished(CProgramRun::generousMs));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    QProcessEnvironment environment = suiteEnvironment(root + "/env");
    // Configuration and the error program are pointed into the temporary folder, so the run
    // touches nothing outside it.
    environment.insert("XDG_CONFIG_HOME", folder.path() + "/config");
    environment.insert("CORVANE_ERRORMSG", folder.path() + "/no-error-program");

    // Processes left by an earlier run, and one that merely reuses an old pid.
    CEnvironmentGuard linger;
    linger.unset("CORVANE_CHILD_RECORD");
    linger.set("CORVANE_CHILD_LINGER", "600");
    const QString child = testProgram("corvane_supervision_child");
    CChildProcess staleHdds;
    CChildProcess staleSsv;
    CChildProcess notepad;
    CChildProcess converter;
    ASSERT_TRUE(staleHdds.start(copyProgramAs(child, folder.path(), "MyHdds.exe")));
    ASSERT_TRUE(staleSsv.start(copyProgramAs(child, folder.path(), "SSV")));
    ASSERT_TRUE(notepad.start(copyProgramAs(child, folder.path(), "notepad.exe")));
    ASSERT_TRUE(converter.start(copyProgramAs(child, folder.path(), "Orvalen.Vistra.Converter.exe")));
    const std::string database = (root + "/Orvalen Marine/ohyx/ohyx.db").toStdString();
    sqlOnFile(database, "INSERT INTO pid_list(pid, proc_name) VALUES (" + std::to_string(staleHdds.pid())
                           + ", 'HDDS_XJ2040_1187'), (" + std::to_string(staleSsv.pid()) + ", 'SSV'), ("
                           + std::to_string(notepad.pid()) + ", 'HDDS_XJ1830_305'), (0, 'PD_XJ2040_1187');");

    CProgramRun corvane("corvane", folder.path(), "corvane");
    corvane.setEnvironment(environment);
    ASSERT_TRUE(corvane.start({}));
    // By this line in the standard error output, the start-up clean-up has run.
    ASSERT_TRUE(corvane.waitForErr("CorvaneGUI running")) << corvane.err().toStdString();

    for (CChildProcess *ended : {&staleHdds, &staleSsv, &converter}) {
        ASSERT_TRUE(ended->waitForExit(CProgramRun::generousMs));
        EXPECT_EQ(ended->termSignal(), SIGKILL);
    }
    EXPECT_TRUE(platform::isProcessAlive(notepad.pid())) << "its name marks no suite process";
    EXPECT_TRUE(columnOnFile(database, "SELECT pid FROM pid_list").empty());

    corvane.terminate();
    // The executive is asked to end and must exit with 0.
    EXPECT_EQ(corvane.finish(), 0);
}

} // namespace
