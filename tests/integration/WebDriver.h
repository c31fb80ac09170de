#pragma once

// A small synchronous client of chromedriver's W3C WebDriver HTTP interface,
// for tests that look at a page as a person does: one headless Chromium
// session, elements found by CSS selector each time they are read (a page
// that re-renders leaves no stale handle behind in the test).
#include "support/ProgramRun.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CWebDriver
{
public:
    static constexpr const char *driverProgram = "/usr/bin/chromedriver";
    static constexpr const char *browserProgram = "/usr/bin/chromium";

    // chromedriver started on a free loopback port with its output in folder,
    // and a headless Chromium session whose profile is a new folder there.
    // Absent, with the reason in why, when either cannot start.
    static std::unique_ptr<CWebDriver> start(const QString &folder, QString &why);
    // Ends the session, then chromedriver.
    ~CWebDriver();

    CWebDriver(const CWebDriver &) = delete;
    CWebDriver &operator=(const CWebDriver &) = delete;

    bool navigate(const QString &url);
    // The element references matching a CSS selector, in document order.
    QStringList find(const QString &selector);
    bool click(const QString &element);
    bool clear(const QString &element);
    bool sendKeys(const QString &element, const QString &text);
    // Null when the element has no such attribute.
    QJsonValue attribute(const QString &element, const QString &name);
    QJsonValue property(const QString &element, const QString &name);
    std::optional<QString> text(const QString &element);
    // Runs a script in the page with no arguments; its return value.
    std::optional<QJsonValue> execute(const QString &script);
    // The one element a selector finds, read in a single step in the page, so
    // that a page replacing its content meanwhile cannot split the reading:
    // "tag", "text" (as shown), "value" (of a form field), "status" (its
    // data-status) and "disabled". Absent unless exactly one element matches.
    std::optional<QJsonObject> describe(const QString &selector);
    // The viewport as a PNG file.
    bool screenshot(const QString &path);

    // The last failure the driver reported, for a test's message.
    const QString &lastError() const { return m_lastError; }

private:
    CWebDriver(std::unique_ptr<CProgramRun> driver, quint16 port);

    // One request to the session (path after "/session/ID"), or to the
    // driver itself when session is false. The reply's "value", absent when
    // the request failed.
    std::optional<QJsonValue> call(const char *method, const QString &path, const QJsonObject *body,
                                   bool session = true);
    bool elementCommand(const QString &element, const char *command, const QJsonObject &body);

    std::unique_ptr<CProgramRun> m_driver;
    quint16 m_port = 0;
    QString m_session;
    QString m_lastError;
};
