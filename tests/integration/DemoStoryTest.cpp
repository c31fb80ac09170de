// The demo's story, checked as a person watching it would: scripts/demo.sh
// runs with the build under test, a headless browser shows the simulated web
// server's pages, and at every narrated step the page must show the new state
// before the demo narrates its next step. At the end the farewell must be
// clean, nothing of the demo may keep running, and the executive's log may
// hold no warning or error that the story does not explain.
#include "integration/LiveProcesses.h"
#include "integration/WebDriver.h"
#include "support/OwnNamespaces.h"
#include "support/ProgramRun.h"
#include "support/TestPrograms.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const char *const PagesUrl = "http://127.0.0.1:8080/";
const char *const Sounder = "#main-window .page[data-page=\"MAIN_WINDOW\"][data-type=\"2040\"][data-serial=\"1187\"]";

// Warnings and errors the story brings about, each with why it is expected.
// Matched against the text after the logger's name.
struct tagExpectedWarning
{
    const char *text;
    const char *why;
};
const tagExpectedWarning ExpectedWarnings[] = {
    {"This plugin does not support propagateSizeHints()",
     "Qt's offscreen platform, which the demo runs on without a display, says so once for the hidden window"},
    {"CSkyvaneConnector::setTerrainFolder - WARNING - folder does not exist",
     "the new survey has no terrain grid yet; the collector says so once per survey"},
};

// The live processes of this namespace other than this test (the browser it
// drove is ended first): what the demo left behind.
QStringList leftRunning()
{
    QStringList left;
    for (const tagLiveProcess &process : liveProcesses())
        if (process.pid != ::getpid())
            left.push_back(QString::number(process.pid) + " " + (process.exe.isEmpty() ? "?" : process.exe));
    return left;
}

class DemoStory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_OWN_NAMESPACES("the demo binds the suite's fixed ports");
        ASSERT_TRUE(m_folder.isValid());
        const QString browserFolder = m_folder.path() + "/browser";
        ASSERT_TRUE(QDir().mkpath(browserFolder));
        QString why;
        m_browser = CWebDriver::start(browserFolder, why);
        if (!m_browser)
            GTEST_SKIP() << "no headless browser: " << why.toStdString();
    }

    void TearDown() override { m_browser.reset(); }

    QString root() const { return m_folder.path() + "/demo"; }

    void startDemo()
    {
        m_demo = std::make_unique<CProgramRun>("/bin/bash", m_folder.path(), "demo");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CORVANE_DEMO_BIN", QFileInfo(testProgram("corvane")).absolutePath());
        environment.insert("CORVANE_DEMO_ROOT", root());
        m_demo->setEnvironment(environment);
        ASSERT_TRUE(m_demo->start({QString(CORVANE_SOURCE_DIR) + "/scripts/demo.sh"}));
    }

    QList<QByteArray> demoLines() const { return m_demo->lines(); }

    // The narrated step whose text holds marker, as "who: [ N s] text".
    bool narrated(const char *marker) const
    {
        for (const QByteArray &line : demoLines())
            if (line.contains(": [") && line.contains(" s] ") && line.contains(marker))
                return true;
        return false;
    }

    bool waitForStep(const char *marker)
    {
        return waitUntil([&] { return narrated(marker); }, 2 * CProgramRun::generousMs);
    }

    // What a person sees: the condition holds on the page before the demo
    // narrates its next step (or, after the last one, within the usual bound).
    bool shownBefore(const std::function<bool()> &shown, const char *nextStep)
    {
        waitUntil([&] { return shown() || (nextStep && narrated(nextStep)); }, 2 * CProgramRun::generousMs);
        return shown();
    }

    QString single(const QString &selector)
    {
        const QStringList found = m_browser->find(selector);
        return found.size() == 1 ? found[0] : QString();
    }

    // A control of the shown main window of XJ2040_1187: its text, or its
    // value for a text field; empty while there is no single such control.
    QString control(const char *id)
    {
        const std::optional<QJsonObject> found = m_browser->describe(QString("%1 [data-id=\"%2\"]").arg(Sounder, id));
        if (!found)
            return {};
        return (*found)[(*found)["tag"].toString() == "INPUT" ? "value" : "text"].toString();
    }

    bool alertShown(const QString &id) { return !m_browser->find(QString(".alert[data-id=\"%1\"]").arg(id)).isEmpty(); }

    QString sounderState() { return m_browser->attribute(single(".sounder[data-type=\"2040\"][data-serial=\"1187\"]"), "data-state").toString(); }

    // The line numbers of the sentences 20 the CCU got, in order.
    QList<int> loggedLines() const
    {
        static const QRegularExpression logging(R"(^\[ccu\] 4001 \$ORHYX,20,2040_1187:(\d{4}),)");
        QList<int> numbers;
        for (const QByteArray &line : demoLines()) {
            const QRegularExpressionMatch match = logging.match(QString::fromLatin1(line));
            if (match.hasMatch())
                numbers.push_back(match.captured(1).toInt());
        }
        return numbers;
    }

    QString pageText()
    {
        const std::optional<QJsonValue> html = m_browser->execute(
            "return ['main-window', 'alerts'].map((id) => document.getElementById(id).innerHTML).join('\\n');");
        return html ? html->toString() : m_browser->lastError();
    }

    std::string story() const { return m_demo->out().toStdString() + m_demo->err().toStdString(); }

    // Warning and error lines of the executive's log that the story does not
    // explain.
    QStringList unexpectedWarnings() const
    {
        static const QRegularExpression level(R"(^\S+ \S+ (WARN|ERROR|FATAL) +\[\d+\] .*? - (.*)$)");
        QStringList unexpected;
        QFile log(root() + "/temp/Corvane.log");
        if (!log.open(QIODevice::ReadOnly))
            return {"no log at " + log.fileName()};
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QRegularExpressionMatch match = level.match(QString::fromLatin1(line));
            if (!match.hasMatch())
                continue;
            const QString text = match.captured(2);
            const bool expected = std::any_of(std::begin(ExpectedWarnings), std::end(ExpectedWarnings),
                                              [&](const tagExpectedWarning &w) { return text.startsWith(w.text); });
            if (!expected)
                unexpected.push_back(match.captured(1) + " " + text);
        }
        return unexpected;
    }

    QTemporaryDir m_folder;
    std::unique_ptr<CWebDriver> m_browser;
    std::unique_ptr<CProgramRun> m_demo;
};

TEST_F(DemoStory, ThePageShowsEveryStepAndTheDemoEndsCleanly)
{
    startDemo();
    ASSERT_TRUE(m_demo->waitForErr("parameter pages at http://127.0.0.1:8080/", 2 * CProgramRun::generousMs))
        << story();
    ASSERT_TRUE(waitUntil([&] { return m_browser->navigate(PagesUrl); }, CProgramRun::generousMs))
        << m_browser->lastError().toStdString();

    // Detection: both demo sounders listed and the started one's main window
    // shown. The demo's clock starts with Corvane, not when it is ready, so a
    // slow start (the sanitizer build on a loaded machine) may let the first
    // commands come first: this state has no step to come before.
    EXPECT_TRUE(shownBefore(
        [&] {
            return m_browser->find(".sounder").size() == 2 && control("MAIN_W_BUTT_START") == "Start";
        },
        nullptr))
        << pageText().toStdString() << story();

    // An answerable alert from a processing unit shows, and leaves the
    // screen once the operator GUI has answered it.
    ASSERT_TRUE(waitForStep("a processing unit reports")) << story();
    const QString alertId = QString::fromLatin1(
        QCryptographicHash::hash("Processing unit software is older than the installed version", QCryptographicHash::Md5)
            .toHex());
    ASSERT_TRUE(waitForStep("the operator answers alert")) << story();
    EXPECT_TRUE(shownBefore([&] { return !alertShown(alertId); }, "(DOLOG)"))
        << "the answered alert stays on screen:\n" << pageText().toStdString();
    ASSERT_TRUE(waitForStep("records message 1100")) << story();
    EXPECT_TRUE(shownBefore([&] { return alertShown("1100"); }, "(DOLOG)")) << pageText().toStdString();

    // Ping on from the sonar controller: the button follows the unit.
    ASSERT_TRUE(waitForStep("(10458)")) << story();
    EXPECT_TRUE(shownBefore([&] { return control("MAIN_W_BUTT_PING") == "Ping ON"; }, "(DOLOG)"))
        << pageText().toStdString();

    // Logging on from the page: the CCU gets its line, the page says logging
    // and shows that line.
    ASSERT_TRUE(waitForStep("(DOLOG)")) << story();
    EXPECT_TRUE(shownBefore(
        [&] {
            const QList<int> lines = loggedLines();
            return control("MAIN_W_BUTT_LOG") == "Logging ON" && !lines.isEmpty()
                && control("MAIN_W_VALUE_LINE_CNT") == QString::asprintf("%04d", lines.last());
        },
        "(458)"))
        << pageText().toStdString() << story();
    // The list of sounders is drawn apart from the main window, and is
    // briefly empty while it is drawn anew: waited for like every step.
    EXPECT_TRUE(shownBefore([&] { return sounderState().contains("logging"); }, "(458)"))
        << sounderState().toStdString();

    // A new line from the operator GUI begins at once: the next number goes
    // to the CCU, and the page shows it.
    ASSERT_TRUE(waitForStep("(458)")) << story();
    const QList<int> before = loggedLines();
    ASSERT_FALSE(before.isEmpty()) << story();
    EXPECT_TRUE(shownBefore(
        [&] {
            const QList<int> lines = loggedLines();
            return lines.size() > before.size() && lines[before.size()] == before.last() + 1
                && control("MAIN_W_VALUE_LINE_CNT").toInt() >= before.last() + 1;
        },
        "the new survey"))
        << pageText().toStdString() << story();

    // A new survey from the page: the main window names it.
    ASSERT_TRUE(waitForStep("the new survey")) << story();
    EXPECT_TRUE(shownBefore([&] { return control("SURVEY_NAME_TEXT").startsWith("Demo_1"); }, "(10457)"))
        << pageText().toStdString();

    // Ping off from the sonar controller.
    ASSERT_TRUE(waitForStep("(10457)")) << story();
    EXPECT_TRUE(shownBefore([&] { return control("MAIN_W_BUTT_PING") == "Ping OFF"; }, nullptr))
        << pageText().toStdString();

    // The scrape of the traffic counters: what the input port of the page
    // and the GUI side received by then.
    ASSERT_TRUE(waitForStep("scrapes Corvane's traffic counters")) << story();
    const bool scraped = waitUntil(
        [&] {
            for (const QByteArray &line : demoLines())
                if (line.startsWith("[metrics] corvane_datagrams_received_total{port=\"14814\"} ")
                    && line.split(' ').last().toULongLong() > 0)
                    return true;
            return false;
        },
        CProgramRun::generousMs);
    EXPECT_TRUE(scraped) << story();

    // Ctrl+C: the children end on the farewell, with no error line, and
    // nothing of the demo keeps running.
    m_browser.reset();
    m_demo->terminate();
    EXPECT_NE(m_demo->finish(2 * CProgramRun::generousMs), -1) << story();
    EXPECT_TRUE(narrated("stopped")) << story();
    const QByteArray err = m_demo->err();
    EXPECT_TRUE(err.contains("CCU process terminated.") && err.contains("HTTP process terminated.")) << story();
    for (const QByteArray &line : (m_demo->out() + err).split('\n')) {
        // The edge service refuses while it is down, which the story shows.
        if (line.contains("::networkError ConnectionRefusedError"))
            continue;
        EXPECT_FALSE(line.contains("Error") || line.contains("not terminated")) << line.toStdString();
    }
    EXPECT_EQ(leftRunning(), QStringList());
    EXPECT_EQ(unexpectedWarnings(), QStringList());
}

} // namespace
