/*
 * Drives a headless Chromium through chromedriver using the W3C WebDriver HTTP protocol. start
 * checks that both programs can be run, picks a free loopback port, launches chromedriver on it,
 * polls /status until it reports ready, then opens a browser session. Later calls put that
 * session's id in front of their paths. Every command goes through call, which sends one
 * time-bounded HTTP request on its own connection through httpRequest and returns the reply's
 * "value" member, or nullopt with the reason kept in m_lastError. The destructor ends the session
 * if one was opened and then stops chromedriver.
 */
#include "integration/WebDriver.h"

#include "support/TestPrograms.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <chrono>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// chromedriver's own waits (a page load, a script) end well within this; a
// driver that stops answering fails the request instead of the whole test's
// time.
constexpr std::chrono::seconds requestTimeout{90};

// The key under which W3C WebDriver names an element reference.
const QString elementKey = QStringLiteral("element-6066-11e4-a52e-4f735466cecf");

// Result of one request. When connect, write or read fails, status stays 0, body stays empty and
// error names the failed step and the reason. On success error is empty.
struct tagHttpReply
{
    unsigned status = 0;
    QByteArray body;
    QString error;
};

// One HTTP request on a connection of its own, bounded in time: connect,
// write and read are asynchronous on a stream with a deadline.
tagHttpReply httpRequest(quint16 port, http::verb method, const std::string &target, const QByteArray &body)
{
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    // 11 is Beast's encoding of HTTP/1.1.
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    // Only methods other than GET and DELETE carry the JSON body and its content type.
    // prepare_payload then sets the length header to match.
    if (method != http::verb::get && method != http::verb::delete_) {
        request.set(http::field::content_type, "application/json; charset=utf-8");
        request.body() = body.toStdString();
    }
    request.prepare_payload();
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    tagHttpReply reply;

    // Each handler returns through failed without starting the next step, so the chain stops there
    // and ioc.run below returns.
    const auto failed = [&reply](const char *step, const beast::error_code &ec) {
        reply.error = QString("%1: %2").arg(step, QString::fromStdString(ec.message()));
    };
    // One deadline covers connect, write and read together. When it passes, the pending operation
    // completes with an error and is reported like any other failure.
    stream.expires_after(requestTimeout);
    // Each step starts from the completion handler of the one before. The handlers capture locals
    // by reference, which stay alive because ioc.run blocks until the chain ends.
    stream.async_connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), [&](beast::error_code ec) {
        if (ec)
            return failed("connect", ec);
        http::async_write(stream, request, [&](beast::error_code ec, std::size_t) {
            if (ec)
                return failed("write", ec);
            http::async_read(stream, buffer, response, [&](beast::error_code ec, std::size_t) {
                if (ec)
                    return failed("read", ec);
                // Any HTTP status is kept here; call decides whether it counts as success.
                reply.status = response.result_int();
                reply.body = QByteArray::fromStdString(response.body());
            });
        });
    });
    ioc.run();
    beast::error_code ignored;
    // The connection serves this one request only, so it is shut down and any error from that is
    // ignored.
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return reply;
}

// A loopback port nobody holds at this moment (the tests run in a network
// namespace of their own, so nothing takes it before chromedriver does).
quint16 freeLoopbackPort()
{
    // Binding to port 0 lets the kernel choose a free port. The acceptor closes on return, leaving
    // the port free for chromedriver. 0 means no port could be had, and start treats it that way.
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc);
    beast::error_code ec;
    acceptor.open(tcp::v4(), ec);
    if (!ec)
        acceptor.bind(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0), ec);
    return ec ? 0 : acceptor.local_endpoint(ec).port();
}

} // namespace

CWebDriver::CWebDriver(std::unique_ptr<CProgramRun> driver, quint16 port)
    : m_driver(std::move(driver))
    , m_port(port)
{
}

std::unique_ptr<CWebDriver> CWebDriver::start(const QString &folder, QString &why)
{
    // Both programs must be executable before anything is started. Otherwise why gets the reason
    // and no driver is returned.
    for (const char *program : {driverProgram, browserProgram}) {
        if (!QFileInfo(program).isExecutable()) {
            why = QString("%1 is not installed (Debian packages chromium and chromium-driver)").arg(program);
            return nullptr;
        }
    }
    const quint16 port = freeLoopbackPort();
    if (port == 0) {
        why = "no free loopback port for chromedriver";
        return nullptr;
    }
    auto run = std::make_unique<CProgramRun>(driverProgram, folder, "chromedriver");
    if (!run->start({"--port=" + QString::number(port), "--log-path=" + folder + "/chromedriver.log"})) {
        why = "chromedriver did not start";
        return nullptr;
    }
    std::unique_ptr<CWebDriver> driver(new CWebDriver(std::move(run), port));
    // No session exists yet, so /status is called without the session prefix. Readiness needs
    // value.ready to be true, not merely any answer.
    const bool ready = waitUntil(
        [&] {
            const std::optional<QJsonValue> status = driver->call("GET", "/status", nullptr, false);
            return status && status->toObject().value("ready").toBool();
        },
        CProgramRun::generousMs);
    // Returning nullptr destroys driver. Its destructor still stops chromedriver, and skips the
    // DELETE because no session was set.
    if (!ready) {
        why = "chromedriver did not become ready: " + driver->m_lastError + " " + driver->m_driver->err();
        return nullptr;
    }

    const QString profile = folder + "/chromium-profile";
    QDir().mkpath(profile);
    // Root in a closed network: no sandbox, no GPU, nothing fetched from
    // outside; a fixed window so that screenshots compare.
    const QJsonArray arguments{"--headless",
                               "--no-sandbox",
                               "--disable-gpu",
                               "--disable-quic",
                               "--no-first-run",
                               "--disable-background-networking",
                               "--disable-component-update",
                               "--disable-sync",
                               "--window-size=1280,900",
                               "--user-data-dir=" + profile};
    const QJsonObject options{{"binary", browserProgram}, {"args", arguments}};
    const QJsonObject body{
        {"capabilities", QJsonObject{{"alwaysMatch", QJsonObject{{"browserName", "chrome"},
                                                                 {"goog:chromeOptions", options}}}}}};
    // An unreachable driver, an error reply or a reply without sessionId all leave m_session
    // empty, which counts as failure.
    const std::optional<QJsonValue> session = driver->call("POST", "/session", &body, false);
    driver->m_session = session ? session->toObject().value("sessionId").toString() : QString();
    if (driver->m_session.isEmpty()) {
        why = "no Chromium session: " + driver->m_lastError;
        return nullptr;
    }
    return driver;
}

CWebDriver::~CWebDriver()
{
    // An empty path with the session prefix targets /session/<id>, so DELETE closes the browser
    // before chromedriver is stopped.
    if (!m_session.isEmpty())
        call("DELETE", "", nullptr);
    m_driver->terminate();
    m_driver->finish(CProgramRun::generousMs);
}

std::optional<QJsonValue> CWebDriver::call(const char *method, const QString &path, const QJsonObject *body,
                                           bool session)
{
    // For example, session "abc" and path "/url" give "/session/abc/url".
    const QString target = session ? "/session/" + m_session + path : path;
    const tagHttpReply reply = httpRequest(m_port, http::string_to_verb(method), target.toStdString(),
                                           body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray());
    if (!reply.error.isEmpty()) {
        m_lastError = QString("%1 %2: %3").arg(method, target, reply.error);
        return std::nullopt;
    }
    // A body that is not JSON fails even with status 200. A 200 reply without "value" returns an
    // undefined QJsonValue.
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parse);
    const QJsonValue value = document.object().value("value");
    if (parse.error != QJsonParseError::NoError || reply.status != 200) {
        // On error replies WebDriver puts error and message inside value. The message is cut to
        // 300 characters so that long stack traces do not flood test output.
        const QJsonObject error = value.toObject();
        m_lastError = QString("%1 %2: HTTP %3 %4: %5")
                          .arg(method, target)
                          .arg(reply.status)
                          .arg(error.value("error").toString(), error.value("message").toString().left(300));
        return std::nullopt;
    }
    return value;
}

bool CWebDriver::navigate(const QString &url)
{
    const QJsonObject body{{"url", url}};
    return call("POST", "/url", &body).has_value();
}

// Each match's reference is read under the W3C element key. A failed call gives an empty list,
// just like no match.
QStringList CWebDriver::find(const QString &selector)
{
    const QJsonObject body{{"using", "css selector"}, {"value", selector}};
    QStringList elements;
    if (const std::optional<QJsonValue> found = call("POST", "/elements", &body))
        for (const QJsonValue &element : found->toArray())
            elements << element.toObject().value(elementKey).toString();
    return elements;
}

// Posts to /element/<id>/<command>. click and clear send an empty object as the body.
bool CWebDriver::elementCommand(const QString &element, const char *command, const QJsonObject &body)
{
    return call("POST", "/element/" + element + "/" + command, &body).has_value();
}

bool CWebDriver::click(const QString &element)
{
    return elementCommand(element, "click", {});
}

bool CWebDriver::clear(const QString &element)
{
    return elementCommand(element, "clear", {});
}

bool CWebDriver::sendKeys(const QString &element, const QString &text)
{
    // The W3C "value" command types text into the element.
    return elementCommand(element, "value", {{"text", text}});
}

QJsonValue CWebDriver::attribute(const QString &element, const QString &name)
{
    // A failed call yields a null QJsonValue, which looks the same as an attribute that is absent.
    return call("GET", "/element/" + element + "/attribute/" + name, nullptr).value_or(QJsonValue());
}

QJsonValue CWebDriver::property(const QString &element, const QString &name)
{
    return call("GET", "/element/" + element + "/property/" + name, nullptr).value_or(QJsonValue());
}

std::optional<QString> CWebDriver::text(const QString &element)
{
    // nullopt marks a failed call, so it can be told apart from an element whose text is empty.
    const std::optional<QJsonValue> value = call("GET", "/element/" + element + "/text", nullptr);
    if (!value)
        return std::nullopt;
    return value->toString();
}

std::optional<QJsonValue> CWebDriver::execute(const QString &script)
{
    // Runs the script synchronously in the page with no arguments and returns whatever it returns.
    const QJsonObject body{{"script", script}, {"args", QJsonArray()}};
    return call("POST", "/execute/sync", &body);
}

std::optional<QJsonObject> CWebDriver::describe(const QString &selector)
{
    // The selector is passed as arguments[0], not pasted into the script. Zero or several matches
    // make the script return null, which describe turns into nullopt. data-status and value become
    // null where the element lacks them.
    const QJsonObject body{
        {"script", "const found = document.querySelectorAll(arguments[0]);"
                   "if (found.length !== 1) return null;"
                   "const e = found[0];"
                   "return {tag: e.tagName, text: e.innerText, value: e.value === undefined ? null : String(e.value),"
                   "        status: e.dataset.status === undefined ? null : e.dataset.status, disabled: !!e.disabled};"},
        {"args", QJsonArray{selector}}};
    const std::optional<QJsonValue> value = call("POST", "/execute/sync", &body);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

bool CWebDriver::screenshot(const QString &path)
{
    const std::optional<QJsonValue> image = call("GET", "/screenshot", nullptr);
    if (!image)
        return false;
    // The screenshot arrives base64 encoded. The file is written only if the decoded bytes start
    // with the PNG signature, and any failing step gives false.
    const QByteArray png = QByteArray::fromBase64(image->toString().toLatin1());
    QFile file(path);
    return png.startsWith("\x89PNG") && file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}
