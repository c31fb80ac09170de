// The parameter pages in a real browser: headless Chromium, driven through
// chromedriver, against the real executive with the simulated suite it starts
// itself. What a person sees and clicks on the simulator's web page must be
// what the executive's element lists say, and a click must reach the CCU.
#include "integration/ExecutiveFixture.h"
#include "integration/WebDriver.h"

#include <QSettings>

#include <iostream>

namespace {

const char *const PagesUrl = "http://127.0.0.1:8080/";

class Browser : public ExecutiveFixture
{
protected:
    QStringList suiteFolderOptions() const override { return {"--install-sim", testProgram("corvane-sim")}; }

    void SetUp() override
    {
        ExecutiveFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The browser first: without one there is nothing to run.
        const QString folder = m_folder.path() + "/browser";
        ASSERT_TRUE(QDir().mkpath(folder));
        QString why;
        m_browser = CWebDriver::start(folder, why);
        if (!m_browser)
            GTEST_SKIP() << "no headless browser: " << why.toStdString();
        // The processing units behind the CCU report their ping state, as in
        // the demo, so that the ping button follows the unit.
        ASSERT_EQ(sqliteColumn(databaseFile(),
                               "UPDATE ccu_parameters SET ccu_argument_str = ccu_argument_str || ' --pu-status 300'"),
                  QStringList());
        m_corvane = startExecutive();
        ASSERT_TRUE(m_corvane->waitForErr("parameter pages at http://127.0.0.1:8080/")) << m_corvane->err().toStdString();
        // The start-up of the started demo sounder ends with the CCU's answer
        // to the executive's confirmation, which the executive hands the web
        // server as a page reply addressed to no page; a browser opened before
        // it could be left showing that.
        ASSERT_TRUE(waitUntil(
            [&] {
                bool confirmed = false;
                for (const QByteArray &line : m_corvane->lines()) {
                    confirmed = confirmed || line.startsWith("4001 $ORHYX,13,2040_1187;XJ2040_1187:");
                    if (confirmed && line.startsWith("4817 $ORHYX,401,"))
                        return true;
                }
                return false;
            },
            CProgramRun::generousMs))
            << m_corvane->out().toStdString();
        ASSERT_TRUE(m_browser->navigate(PagesUrl)) << m_browser->lastError().toStdString();
    }

    void TearDown() override
    {
        m_browser.reset();
        if (m_corvane) {
            m_corvane->terminate();
            EXPECT_EQ(m_corvane->finish(), 0);
        }
    }

    // The one element a selector finds, or empty.
    QString single(const QString &selector)
    {
        const QStringList found = m_browser->find(selector);
        return found.size() == 1 ? found[0] : QString();
    }

    // The page asks for the main window again every second and puts the
    // answer's controls in place of the old ones, so an element found just
    // before a refresh may be gone when it is clicked: a person would click
    // the control that stands there now, and so does this.
    bool clickOn(const QString &selector)
    {
        // On a loaded machine one find-and-click can take long enough for a
        // refresh to come between them several times in a row.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const QString element = single(selector);
            if (!element.isEmpty() && m_browser->click(element))
                return true;
            if (!element.isEmpty() && !m_browser->lastError().contains("stale element"))
                return false;
        }
        // Then, as on a machine where every round trip outlasts a refresh,
        // the control that stands there is found and clicked in one step in
        // the page.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const std::optional<QJsonValue> clicked = m_browser->execute(
                "const found = document.querySelectorAll('" + QString(selector).replace("'", "\\'")
                + "'); if (found.length !== 1) return false; found[0].click(); return true;");
            if (clicked && clicked->toBool())
                return true;
        }
        return false;
    }

    // A control of the main window as a person reads it: its text, its
    // status colour and whether it can be used; empty while the window has no
    // single such control. Read in one step in the page: the page refreshes
    // the main window every second, and a reading split over several
    // requests could straddle a refresh.
    QString control(const QString &id)
    {
        const std::optional<QJsonObject> found
            = m_browser->describe(QString("#main-window .page [data-id=\"%1\"]").arg(id));
        if (!found)
            return {};
        return QString("%1, status %2, %3")
            .arg((*found)["text"].toString(), (*found)["status"].toString(),
                 (*found)["disabled"].toBool() ? "disabled" : "enabled");
    }

    bool controlBecomes(const QString &id, const QString &expected)
    {
        return waitUntil([&] { return control(id) == expected; }, CProgramRun::generousMs);
    }

    QString pageHtml()
    {
        const std::optional<QJsonValue> html = m_browser->execute(
            "return ['main-window', 'page', 'settings', 'status', 'alerts']"
            ".map((id) => document.getElementById(id).innerHTML).join('\\n');");
        return html ? html->toString() : m_browser->lastError();
    }

    // A datagram the executive's CCU received: the executive's output carries
    // its children's.
    bool ccuGot(const QByteArray &line)
    {
        return waitUntil([&] { return m_corvane->lines().contains(line); }, CProgramRun::generousMs);
    }

    // A page reply the web server received that names the page and holds
    // the element.
    bool ccuGotPageAfter(const QByteArray &page, const QByteArray &element)
    {
        return waitUntil(
            [&] {
                for (const QByteArray &line : m_corvane->lines())
                    if (line.startsWith("4817 $ORHYX,401,") && line.contains(page) && line.contains(element))
                        return true;
                return false;
            },
            CProgramRun::generousMs);
    }

    std::unique_ptr<CProgramRun> m_corvane;
    std::unique_ptr<CWebDriver> m_browser;
};

TEST_F(Browser, TheMainWindowFollowsStartPingAndLogAndAnAlertIsAnsweredFromThePage)
{
    // The demo CCU's two sounders, the started one active.
    ASSERT_TRUE(waitUntil([&] { return m_browser->find(".sounder").size() == 2; }, CProgramRun::generousMs))
        << pageHtml().toStdString();
    // The list is drawn again when a sounder's state changes: each is read in
    // one step.
    const std::optional<QJsonObject> active
        = m_browser->describe(".sounder.active[data-type=\"2040\"][data-serial=\"1187\"]");
    ASSERT_TRUE(active) << pageHtml().toStdString();
    EXPECT_EQ((*active)["text"].toString(), "XJ2040_1187");
    const std::optional<QJsonObject> other = m_browser->describe(".sounder[data-type=\"1830\"][data-serial=\"305\"]");
    EXPECT_EQ(other ? (*other)["text"].toString() : QString(), "XJ1830_305");
    // Picked in the list, its main window is shown.
    ASSERT_TRUE(clickOn(".sounder.active[data-type=\"2040\"][data-serial=\"1187\"]"))
        << m_browser->lastError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !single("#main-window .page[data-page=\"MAIN_WINDOW\"][data-type=\"2040\"]"
                                               "[data-serial=\"1187\"]")
                                            .isEmpty(); },
                          CProgramRun::generousMs))
        << pageHtml().toStdString() << m_corvane->out().toStdString();

    // Started, not pinging, not logging: START cannot be used again.
    EXPECT_EQ(control("MAIN_W_BUTT_START"), "Start, status 4, disabled");
    EXPECT_EQ(control("MAIN_W_BUTT_PING"), "Ping OFF, status 3, enabled");
    EXPECT_EQ(control("MAIN_W_BUTT_LOG"), "Logging OFF, status 1, enabled");
    EXPECT_EQ(control("SURVEY_NAME_TEXT"), ", status 1, enabled");
    EXPECT_TRUE(clickOn("#main-window [data-id=\"MAIN_W_BUTT_START\"]")) << m_browser->lastError().toStdString();

    // PING: 21 to the CCU, the unit reports pinging, and the button says so;
    // the survey cannot change while a sounder pings.
    ASSERT_TRUE(clickOn("#main-window [data-id=\"MAIN_W_BUTT_PING\"]")) << m_browser->lastError().toStdString();
    EXPECT_TRUE(ccuGot("4001 $ORHYX,21,2040_1187:9999,0\\n\\r")) << m_corvane->out().toStdString();
    ASSERT_TRUE(controlBecomes("MAIN_W_BUTT_PING", "Ping ON, status 4, enabled"))
        << pageHtml().toStdString() << m_corvane->out().toStdString() << m_corvane->err().toStdString();
    EXPECT_TRUE(controlBecomes("SURVEY_NAME_TEXT", ", status 1, disabled")) << pageHtml().toStdString();
    EXPECT_EQ(control("MAIN_W_BUTT_START"), "Start, status 4, disabled");

    // LOG: 20 with the survey's line to the CCU; the main window shows
    // logging on and the line number no longer editable.
    ASSERT_TRUE(clickOn("#main-window [data-id=\"MAIN_W_BUTT_LOG\"]")) << m_browser->lastError().toStdString();
    EXPECT_TRUE(ccuGot("4001 $ORHYX,20,2040_1187:0000,0\\n\\r")) << m_corvane->out().toStdString();
    EXPECT_TRUE(controlBecomes("MAIN_W_BUTT_LOG", "Logging ON, status 4, enabled")) << pageHtml().toStdString();
    EXPECT_EQ(control("MAIN_W_VALUE_LINE_CNT"), ", status 1, disabled");
    EXPECT_EQ(control("MAIN_W_BUTT_PING"), "Ping ON, status 4, enabled");

    // A new line from the operator GUI: the executive tells only the CCU and
    // the operator GUI, yet the page shows the new line by itself, and the
    // sounder list how the sounder is doing.
    send("14814", "$ORHYX,450,default,458,XJ2040_1187\\n\\r");
    EXPECT_TRUE(ccuGot("4001 $ORHYX,20,2040_1187:0001,0\\n\\r")) << m_corvane->out().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            const QString line = single("#main-window input[data-id=\"MAIN_W_VALUE_LINE_CNT\"]");
            return !line.isEmpty() && m_browser->property(line, "value").toString() == "0001";
        },
        CProgramRun::generousMs))
        << pageHtml().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            return m_browser->attribute(single(".sounder.active"), "data-state").toString()
                   == "started, pinging, logging";
        },
        CProgramRun::generousMs));

    // Another suite process records message 413, made to wait for an
    // answer, and announces it: it pops up with its answers.
    ASSERT_EQ(sqliteColumn(databaseFile(), "UPDATE messages SET type = 11, typeLogging = 11 WHERE number = 413"),
              QStringList());
    ASSERT_EQ(sqliteColumn(databaseFile(),
                           "INSERT INTO arrivedMessages(dateYYYYMMDD, millisecSinceMidnight, number) "
                           "SELECT CAST(strftime('%Y%m%d', 'now') AS INTEGER), "
                           "CAST((julianday('now') - julianday('now', 'start of day')) * 86400000 AS INTEGER), 413"),
              QStringList());
    send("4002", "$ORHYX,32\\n\\r");
    const QString alertSelector = "#alerts .alert[data-id=\"413\"]";
    ASSERT_TRUE(waitUntil([&] { return !single(alertSelector).isEmpty(); }, CProgramRun::generousMs))
        << pageHtml().toStdString() << m_corvane->out().toStdString();
    EXPECT_EQ(m_browser->text(single(alertSelector + " .text")).value_or(""),
              "Automatic start of echo sounders is on. (413)");
    EXPECT_EQ(m_browser->find(alertSelector + " button[data-answer]").size(), 2);

    // The main window pinging and logging, with the pop-up, as the artefact.
    const QString artefacts = CORVANE_ARTEFACTS_DIR;
    ASSERT_TRUE(QDir().mkpath(artefacts));
    const QString shot = artefacts + "/browser-main.png";
    EXPECT_TRUE(m_browser->screenshot(shot)) << m_browser->lastError().toStdString();
    std::cout << "Browser: screenshot of the main window saved as " << shot.toStdString() << std::endl;

    // "Yes" with "do not show again": the answer switches 413 off for good
    // and the pop-up is gone.
    ASSERT_TRUE(clickOn(alertSelector + " input.disable"));
    ASSERT_TRUE(clickOn(alertSelector + " button[data-answer=\"1\"]"));
    EXPECT_TRUE(waitUntil(
        [&] {
            return sqliteColumn(databaseFile(), "SELECT type || ' ' || number FROM disabled_popup_mess")
                   == QStringList{"11 413"};
        },
        CProgramRun::generousMs))
        << m_corvane->err().toStdString();
    EXPECT_TRUE(waitUntil([&] { return m_browser->find(alertSelector).isEmpty(); }, CProgramRun::generousMs))
        << pageHtml().toStdString();
}

TEST_F(Browser, ANewSurveyTypedOnTheSurveyPageIsAnnouncedAndItsSettingsChangeThroughTheJsonPort)
{
    const QString active = ".sounder.active[data-type=\"2040\"][data-serial=\"1187\"]";
    ASSERT_TRUE(waitUntil([&] { return !single(active).isEmpty(); }, CProgramRun::generousMs)) << pageHtml().toStdString();
    ASSERT_TRUE(clickOn(active)) << m_browser->lastError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !single("#main-window .page[data-type=\"2040\"]").isEmpty(); },
                          CProgramRun::generousMs))
        << pageHtml().toStdString();
    ASSERT_TRUE(clickOn("#open-survey"));
    const QString nameField = "#page .page[data-page=\"SURVEY\"] input[data-id=\"SURVEY_NEW_SURVEY_NAME\"]";
    ASSERT_TRUE(waitUntil([&] { return !single(nameField).isEmpty(); }, CProgramRun::generousMs))
        << pageHtml().toStdString() << m_corvane->out().toStdString();
    // Each control once, the main window's beside the page and not on it,
    // also after the main window that follows the survey page has come.
    ASSERT_TRUE(ccuGotPageAfter("PAGE_DESCRIPTOR=SURVEY", "MAIN_W_BUTT_START"));
    for (const char *id : {"SURVEY_CONTINUE_SURVEY", "SURVEY_TEMPLATE_PREVIEW_PROJECTION",
                           "SURVEY_TEMPLATE_PREVIEW_CELLSIZE", "SURVEY_START_NEW_SURVEY",
                           "SURVEY_NEW_SURVEY_EXISTING_TEMPLATES", "SURVEY_NEW_SURVEY_NAME"})
        EXPECT_EQ(m_browser->find(QString("#page [data-id=\"%1\"]").arg(id)).size(), 1) << id;
    EXPECT_TRUE(m_browser->find("#page [data-id=\"MAIN_W_BUTT_START\"]").isEmpty()) << pageHtml().toStdString();
    EXPECT_EQ(m_browser->find("#main-window [data-id=\"MAIN_W_BUTT_START\"]").size(), 1);

    // The name typed, then the start button pressed: sentence 5 with the
    // name as typed reaches the CCU, and the page stays, once.
    ASSERT_TRUE(m_browser->sendKeys(single(nameField), "Bay North")) << m_browser->lastError().toStdString();
    ASSERT_TRUE(clickOn("#page button[data-id=\"SURVEY_START_NEW_SURVEY\"]")) << pageHtml().toStdString();
    EXPECT_TRUE(ccuGot("4001 $ORHYX,5,2040_1187:Bay North\\n\\r")) << m_corvane->out().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            return m_browser->find("#page [data-id=\"SURVEY_NEW_SURVEY_NAME\"]").size() == 1
                   && m_browser->find("#page [data-id=\"SURVEY_CONTINUE_SURVEY\"] option[value=\"Bay_North\"]")
                              .size()
                          == 1;
        },
        CProgramRun::generousMs))
        << pageHtml().toStdString();
    // The main window beside it names the new survey first.
    EXPECT_TRUE(waitUntil(
        [&] {
            const QString field = single("#main-window input[data-id=\"SURVEY_NAME_TEXT\"]");
            return !field.isEmpty() && m_browser->property(field, "value").toString().startsWith("Bay_North,");
        },
        CProgramRun::generousMs))
        << pageHtml().toStdString();

    // The survey settings, read through the JSON port, name the new survey;
    // a comment saved there is stored for the sounder.
    ASSERT_TRUE(clickOn("#open-settings"));
    const QString nameSetting = "#settings form.settings input[data-key=\"name\"]";
    ASSERT_TRUE(waitUntil([&] { return !single(nameSetting).isEmpty(); }, CProgramRun::generousMs))
        << pageHtml().toStdString() << m_corvane->out().toStdString();
    EXPECT_EQ(m_browser->property(single(nameSetting), "value").toString(), "Bay_North");
    EXPECT_EQ(m_browser->text(single("#settings .title")).value_or(""), "Survey settings of XJ2040_1187");
    const QString comment = single("#settings input[data-key=\"comment\"]");
    ASSERT_TRUE(m_browser->clear(comment));
    ASSERT_TRUE(m_browser->sendKeys(comment, "Sea state 3 \u00e5"));
    ASSERT_TRUE(clickOn("#settings button[type=\"submit\"]"));
    EXPECT_TRUE(waitUntil([&] { return m_browser->text(single("#status")) == "survey settings saved"; },
                          CProgramRun::generousMs))
        << pageHtml().toStdString() << m_corvane->out().toStdString();
    const QString survey = m_root + "/Orvalen Marine/ohyx/SurveyInfo.ini";
    EXPECT_TRUE(waitUntil(
        [&] {
            return QSettings(survey, QSettings::IniFormat).value("XJ2040_1187/Comment").toString()
                   == QString::fromUtf8("Sea state 3 \u00e5");
        },
        CProgramRun::generousMs));
    // Read back after the save, the form shows what was stored.
    EXPECT_TRUE(waitUntil(
        [&] {
            const QString field = single("#settings input[data-key=\"comment\"]");
            return !field.isEmpty()
                   && m_browser->property(field, "value").toString() == QString::fromUtf8("Sea state 3 \u00e5");
        },
        CProgramRun::generousMs))
        << pageHtml().toStdString();

    const QString shot = QString(CORVANE_ARTEFACTS_DIR) + "/browser-survey.png";
    ASSERT_TRUE(QDir().mkpath(CORVANE_ARTEFACTS_DIR));
    EXPECT_TRUE(m_browser->screenshot(shot)) << m_browser->lastError().toStdString();
    std::cout << "Browser: screenshot of the survey page saved as " << shot.toStdString() << std::endl;
}

} // namespace
