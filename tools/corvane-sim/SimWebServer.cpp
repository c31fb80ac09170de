/*
 * Serves the browser pages on loopback: plain HTTP for the page and a WebSocket at /ws for live
 * updates. Datagrams handed to publish and publishSettings are posted onto the server's
 * io_context. tagImpl turns them into tab-prefixed messages broadcast to every session, and keeps
 * the latest of each kind so that greet can bring a newly connected browser into the same state.
 * Browser messages travel back through the onSentence and onSettingsRequest callbacks. A 200 ms
 * timer asks CMainWindowRefresh whether the main window should be requested again. The setters
 * write tagImpl from the calling thread, so they belong before start.
 */
#include "corvane-sim/SimWebServer.h"

#include "corvane-sim/SimAlerts.h"
#include "corvane-sim/SimHtml.h"
#include "corvane-sim/SimHttpSession.h"
#include "corvane-sim/SimLabels.h"
#include "corvane-sim/SimMainWindowRefresh.h"
#include "corvane-sim/SimPages.h"
#include "corvane-sim/SimSettings.h"
#include "corvane-sim/SimShownPages.h"

#include "protocol/Sentence.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace sim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// A page request's head and a browser message are small; anything larger is
// no browser of ours.
constexpr std::size_t MaxRequestBytes = 16 * 1024;
// A larger message fails the read, and the session then leaves the set.
constexpr std::size_t MaxMessageBytes = 16 * 1024;
// A browser that stops reading loses its connection rather than holding the
// others' memory.
constexpr std::size_t MaxQueuedMessages = 256;
// How often the refresh looks whether the main window is due again: well
// under its period, so a change shows within a fraction of a second.
constexpr std::chrono::milliseconds RefreshTick(200);

// Steady clock, so a change of the wall clock cannot move the refresh timing.
long long steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class CSocketSession;

} // namespace

// Lives on the server's thread only: everything below is touched from
// handlers running on its io_context.
struct CSimWebServer::tagImpl
{
    asio::io_context ioc;
    tcp::acceptor acceptor {ioc};
    std::thread thread;
    std::function<void(const std::string &)> onSentence;
    std::function<void(const std::string &)> onSettingsRequest;
    // The set keeps each session alive between its pending operations; erasing a session drops the
    // set's reference.
    std::set<std::shared_ptr<CSocketSession>> sessions;
    // What a browser connecting now must see to be in the same state.
    std::string sounders;
    std::string sounderList; // the 403 it came from
    // Keyed by "type_serial"; the state is derived from the main window's elements.
    SounderStates sounderStates;
    CShownPages pages;
    std::string settings;
    // Only alerts that can be answered are kept, until some answer closes them.
    std::map<std::string, std::string> openAlerts; // id -> message
    // Saves sent whose outcome has not come back.
    int savesAwaited = 0;
    CMainWindowRefresh refresh;
    // Each expiry checks the refresh once and arms the timer again; a cancelled wait ends the
    // chain.
    asio::steady_timer refreshTimer {ioc};

    void closeAlert(const std::string &id);
    void refreshMainWindow();
    void scheduleRefresh();

    void broadcast(const std::string &message);
    void onBrowserMessage(const std::shared_ptr<CSocketSession> &from, const std::string &message);
    void take(const std::string &datagram);
    void takeSettings(const std::string &datagram);
};

namespace {

class CSocketSession : public std::enable_shared_from_this<CSocketSession>
{
public:
    CSocketSession(tcp::socket socket, CSimWebServer::tagImpl &impl)
        : m_ws(std::move(socket))
        , m_impl(impl)
    {
    }

    // Takes part from now on: what the others are shown queues up from here,
    // after the present state, and goes out once the handshake is done.
    void accept(http::request<http::string_body> request)
    {
        m_ws.read_message_max(MaxMessageBytes);
        // Greeting before the handshake puts the present state first in the queue. Anything
        // broadcast meanwhile queues behind it, and send writes nothing until m_open is set.
        m_impl.sessions.insert(shared_from_this());
        greet();
        m_impl.refresh.onBrowserOpened();
        m_ws.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            // A failed handshake drops the session and whatever it had queued.
            if (error) {
                self->m_impl.sessions.erase(self);
                return;
            }
            self->m_open = true;
            if (!self->m_queue.empty())
                self->writeNext();
            self->read();
        });
    }

    void send(const std::string &message)
    {
        // At 256 queued messages the session closes instead of queueing another.
        if (m_queue.size() >= MaxQueuedMessages) {
            close();
            return;
        }
        m_queue.push_back(message);
        // A write starts only for the sole queued message; otherwise the running write's handler
        // starts the next, so only one write is ever in flight.
        if (m_open && m_queue.size() == 1)
            writeNext();
    }

    void close()
    {
        // Errors are ignored, since the session is being dropped anyway. Closing the socket makes
        // its pending read and write end with an error.
        m_impl.sessions.erase(shared_from_this());
        beast::error_code ignored;
        beast::get_lowest_layer(m_ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(m_ws).socket().close(ignored);
    }

private:
    void greet()
    {
        // New browsers are greeted in this order: sounder list, main window, page, settings, then
        // open alerts.
        if (!m_impl.sounders.empty())
            send(m_impl.sounders);
        if (const std::string html = m_impl.pages.mainWindowHtml(); !html.empty())
            send("main\t" + html);
        if (const std::string html = m_impl.pages.pageHtml(); !html.empty())
            send("page\t" + html);
        if (!m_impl.settings.empty())
            send(m_impl.settings);
        for (const auto &[id, alert] : m_impl.openAlerts)
            send(alert);
    }

    void read()
    {
        m_ws.async_read(m_buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                self->m_impl.sessions.erase(self);
                return;
            }
            const std::string message = beast::buffers_to_string(self->m_buffer.data());
            // The buffer is cleared before the next read, so each message arrives alone.
            self->m_buffer.consume(self->m_buffer.size());
            // The next read starts only after this message is handled, so one browser's messages
            // are handled in order.
            self->m_impl.onBrowserMessage(self, message);
            self->read();
        });
    }

    void writeNext()
    {
        m_ws.text(true);
        // The message stays at the front of the deque until its write completes. push_back on a
        // deque keeps references to existing elements valid, so the buffer stays valid.
        m_ws.async_write(
            asio::buffer(m_queue.front()), [self = shared_from_this()](beast::error_code error, std::size_t) {
                if (error) {
                    self->close();
                    return;
                }
                self->m_queue.pop_front();
                if (!self->m_queue.empty())
                    self->writeNext();
            });
    }

    websocket::stream<beast::tcp_stream> m_ws;
    CSimWebServer::tagImpl &m_impl;
    beast::flat_buffer m_buffer;
    std::deque<std::string> m_queue;
    bool m_open = false;
};

class CPageSession : public CHttpSession<CPageSession>
{
public:
    CPageSession(tcp::socket socket, CSimWebServer::tagImpl &impl)
        : CHttpSession(std::move(socket), MaxRequestBytes, MaxRequestBytes)
        , m_impl(impl)
    {
    }

    void onRequest(Request request)
    {
        // The socket moves to the WebSocket session, and this HTTP session ends with nothing more
        // to do.
        if (request.target() == "/ws" && websocket::is_upgrade(request)) {
            std::make_shared<CSocketSession>(std::move(m_socket), m_impl)->accept(std::move(request));
            return;
        }
        // Only GET on "/" or "/index.html" serves the page; every other request gets a plain 404.
        const bool isPage
            = request.method() == http::verb::get && (request.target() == "/" || request.target() == "/index.html");
        Response response(isPage ? http::status::ok : http::status::not_found, request.version());
        response.set(http::field::content_type, isPage ? "text/html; charset=utf-8" : "text/plain");
        // no-store makes the browser fetch the page fresh on every load.
        response.set(http::field::cache_control, "no-store");
        response.body() = isPage ? std::string(kWebPage) : std::string("not found\n");
        response.keep_alive(request.keep_alive());
        respond(std::move(response));
    }

private:
    CSimWebServer::tagImpl &m_impl;
};

} // namespace

void CSimWebServer::tagImpl::broadcast(const std::string &message)
{
    // A session that fails while sending leaves the set: walk a copy.
    const std::vector<std::shared_ptr<CSocketSession>> all(sessions.begin(), sessions.end());
    for (const auto &session : all)
        session->send(message);
}

void CSimWebServer::tagImpl::onBrowserMessage(const std::shared_ptr<CSocketSession> &from, const std::string &message)
{
    // Settings requests are handled apart from other messages: their sentence goes out first, then
    // the request itself.
    if (const std::optional<tagSettingsRequest> request = browserSettingsRequest(message)) {
        if (!request->sentence.empty() && onSentence)
            onSentence(request->sentence);
        // Saves are counted so that takeSettings can read the settings back when each outcome
        // arrives.
        if (isSettingsSave(request->request))
            ++savesAwaited;
        if (onSettingsRequest)
            onSettingsRequest(request->request);
        return;
    }
    const std::optional<std::string> sentence = browserActionSentence(message);
    if (!sentence) {
        // The refusal goes only to the sender, with the message escaped as HTML text.
        from->send("refused\t" + htmlText(message));
        return;
    }
    // An answered alert is gone for every browser.
    if (message.rfind("answer\t", 0) == 0)
        closeAlert(message.substr(7, message.find('\t', 7) - 7));
    const std::vector<std::string_view> fields = browserMessageFields(message);
    // Recording the request makes the reply to it rebuild the page panel instead of merging into
    // it.
    if (fields[0] == "open")
        pages.expect(std::string(fields[1]), std::string(fields[2]), std::string(fields[3]));
    // Without a callback, the alert is still closed and the request still recorded; only the
    // sentence goes nowhere.
    if (!onSentence)
        return;
    onSentence(*sentence);
    if (const std::optional<std::string> next = browserFollowUpSentence(message))
        onSentence(*next);
}

void CSimWebServer::tagImpl::closeAlert(const std::string &id)
{
    // Only an alert that was open is announced, so a second close of the same id stays silent.
    if (openAlerts.erase(id) > 0)
        broadcast("closed\t" + htmlText(id));
}

void CSimWebServer::tagImpl::refreshMainWindow()
{
    const std::string type = pages.mainWindowType();
    const std::string serial = pages.mainWindowSerial();
    // With no main window shown, the type and serial are empty.
    const std::optional<std::string> request = refresh.due(steadyMs(), !sessions.empty(), type, serial);
    if (!request || !onSentence)
        return;
    // The request is recorded before the sentence goes out, so that its reply rebuilds the main
    // window.
    pages.expect("MAIN_WINDOW", type, serial);
    onSentence(*request);
}

void CSimWebServer::tagImpl::scheduleRefresh()
{
    refreshTimer.expires_after(RefreshTick);
    // The timer captures this as a plain pointer; it belongs to the impl whose io_context runs it.
    refreshTimer.async_wait([this](beast::error_code error) {
        if (error)
            return;
        refreshMainWindow();
        scheduleRefresh();
    });
}

void CSimWebServer::tagImpl::take(const std::string &datagram)
{
    // Every datagram reaches the refresh first, whatever else it turns out to be.
    refresh.onDatagram(datagram, steadyMs());
    // Answered elsewhere (the operator GUI's answer, relayed): gone here too.
    if (const std::optional<std::string> answered = answeredAlertId(datagram))
        closeAlert(*answered);
    // The executive's notice of an answer, from the operator GUI or a browser.
    if (const std::optional<tagAnsweredAlert> answered = answeredAlertOf(datagram))
        closeAlert(answered->id);
    if (pageReplyKind(datagram) == PageReplyKind::SounderList) {
        // The raw list is kept so it can be rendered again when a sounder's state changes.
        sounderList = datagram;
        sounders = "sounders\t" + sounderListHtml(sounderList, sounderStates);
        broadcast(sounders);
    } else if (pageReplyKind(datagram) == PageReplyKind::Page) {
        const CShownPages::tagChanged changed = pages.take(datagram);
        if (changed.mainWindow)
            broadcast("main\t" + pages.mainWindowHtml());
        // The list says how the sounder of the main window is doing.
        const std::string key = pages.mainWindowType() + "_" + pages.mainWindowSerial();
        // The list is broadcast again only when the main window changed and its state differs from
        // the one stored. operator[] inserts an empty state for a new key, so a first empty state
        // changes nothing.
        const std::string state = sounderStateText(pages.mainWindowElements());
        if (changed.mainWindow && !sounderList.empty() && sounderStates[key] != state) {
            sounderStates[key] = state;
            sounders = "sounders\t" + sounderListHtml(sounderList, sounderStates);
            broadcast(sounders);
        }
        if (changed.page)
            broadcast("page\t" + pages.pageHtml());
    } else if (const std::optional<std::string> html = alertHtml(datagram)) {
        const std::string message = "alert\t" + *html;
        const std::optional<tagShownAlert> alert = alertOf(datagram);
        // Alerts that cannot be answered are broadcast once and are not shown to browsers that
        // connect later.
        if (alert && alert->answerable)
            openAlerts[alert->id] = message;
        broadcast(message);
    } else if (protocol::sentenceId(datagram) == 451) {
        // Sentence 451 is broadcast as status text, trimmed and escaped.
        broadcast("status\t" + htmlText(protocol::trimBlanks(datagram)));
    }
    // A change is asked about at once rather than on the next tick.
    refreshMainWindow();
}

void CSimWebServer::tagImpl::takeSettings(const std::string &datagram)
{
    const std::optional<tagSettingsReply> reply = settingsReply(datagram);
    if (!reply)
        return;
    // A form replaces the stored settings; any other reply is an outcome, shown as status and not
    // kept.
    if (reply->isForm) {
        settings = "settings\t" + reply->html;
        broadcast(settings);
        return;
    }
    broadcast("status\t" + reply->html);
    // What a refused save left applied, and what the executive made of the
    // rest, shows in the settings it reads back.
    if (savesAwaited > 0) {
        --savesAwaited;
        if (onSettingsRequest)
            onSettingsRequest(surveySettingsGet());
    }
}

CSimWebServer::CSimWebServer()
    : m_impl(std::make_shared<tagImpl>())
{
}

CSimWebServer::~CSimWebServer()
{
    stop();
}

void CSimWebServer::setOnSentence(std::function<void(const std::string &)> onSentence)
{
    m_impl->onSentence = std::move(onSentence);
}

void CSimWebServer::setRefreshPeriod(long long periodMs)
{
    // This replaces the refresh together with whatever it had tracked; it belongs before start.
    m_impl->refresh = CMainWindowRefresh(periodMs);
}

void CSimWebServer::setOnSettingsRequest(std::function<void(const std::string &)> onRequest)
{
    m_impl->onSettingsRequest = std::move(onRequest);
}

bool CSimWebServer::start(std::uint16_t port, std::string &error)
{
    // On success m_port holds the port; on failure error says why.
    if (!serveOnLoopback<CPageSession>(*m_impl, port, m_port, error))
        return false;
    // The first timer is armed on the server's own thread.
    asio::post(m_impl->ioc, [impl = m_impl.get()] { impl->scheduleRefresh(); });
    return true;
}

void CSimWebServer::stop()
{
    // Sessions are released only when stopServing reports that it stopped something.
    if (stopServing(*m_impl))
        m_impl->sessions.clear();
}

std::unique_ptr<CSimWebServer> startBrowserServer(const std::string &label,
    std::function<void(const std::string &)> send, std::function<void(const std::string &)> sendSettings)
{
    // Unset means 8080, and "off" means no browser pages.
    const char *setting = std::getenv("CORVANE_SIM_WEB_PORT");
    const std::string wanted = setting ? setting : "8080";
    if (wanted == "off")
        return nullptr;
    char *end = nullptr;
    const unsigned long port = std::strtoul(wanted.c_str(), &end, 10);
    // The empty case is tested apart because strtoul reads it as 0 with end at the start. "80x"
    // leaves end at "x" and is refused.
    if (wanted.empty() || *end != '\0' || port > 65535) {
        std::fprintf(
            stderr, "%s: CORVANE_SIM_WEB_PORT \"%s\" is no port; no browser pages\n", label.c_str(), wanted.c_str());
        return nullptr;
    }
    // The labels of the suite's own pages, from the suite's database.
    if (const std::string db = suiteDatabasePath(); !db.empty())
        useTokenDescriptions(readTokenDescriptions(db));
    auto server = std::make_unique<CSimWebServer>();
    server->setOnSentence(std::move(send));
    server->setOnSettingsRequest(std::move(sendSettings));
    std::string error;
    if (!server->start(static_cast<std::uint16_t>(port), error)) {
        std::fprintf(stderr, "%s: %s; no browser pages\n", label.c_str(), error.c_str());
        return nullptr;
    }
    // port() is printed rather than the port asked for.
    std::fprintf(stderr, "%s: parameter pages at http://127.0.0.1:%u/\n", label.c_str(), unsigned(server->port()));
    return server;
}

void CSimWebServer::publish(std::string_view datagram)
{
    // A plain pointer: a handler still queued when the server stops is
    // destroyed with the io_context inside impl, and one holding impl would
    // keep both alive for ever.
    asio::post(m_impl->ioc, [impl = m_impl.get(), text = std::string(datagram)] { impl->take(text); });
}

void CSimWebServer::publishSettings(std::string_view datagram)
{
    // Settings are posted to the same io_context as publish, so both kinds are handled on the
    // server's thread.
    asio::post(m_impl->ioc, [impl = m_impl.get(), text = std::string(datagram)] { impl->takeSettings(text); });
}

} // namespace sim
