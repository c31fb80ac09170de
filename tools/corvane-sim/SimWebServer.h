#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The parameter pages for a browser: an HTTP server on loopback that serves
// the one page and, on /ws, a WebSocket per browser. What the executive sends
// the web server is rendered once and pushed to every browser; what a browser
// asks for is handed on as the sentence to send. A browser that connects late
// first gets the sounder list, the main window, the page, the survey settings
// and the open alerts the others see.
namespace sim {

class CSimWebServer
{
public:
    CSimWebServer();
    ~CSimWebServer();

    CSimWebServer(const CSimWebServer &) = delete;
    CSimWebServer &operator=(const CSimWebServer &) = delete;

    // Called on the server's thread with each sentence a browser's action
    // became. Set before start.
    void setOnSentence(std::function<void(const std::string &)> onSentence);
    // The same for the requests to the executive's JSON settings port.
    void setOnSettingsRequest(std::function<void(const std::string &)> onRequest);

    // How often the main window is asked for again while a browser is open
    // and nothing was heard of a change; one second unless set before start.
    void setRefreshPeriod(long long periodMs);

    // Listens on 127.0.0.1:port (0: a free port) on a thread of its own.
    bool start(std::uint16_t port, std::string &error);
    void stop();
    std::uint16_t port() const { return m_port; }

    // A datagram that reached the web server's UDP port; safe from any
    // thread. Page replies (as the main window and the page asked for),
    // sounder lists and alerts go to the browsers as HTML, status sentences
    // (451) as text; anything else is ignored.
    void publish(std::string_view datagram);
    // A datagram that reached the settings reply port: the settings go to the
    // browsers as their form, the outcome of a save as text, after which the
    // settings are asked for again.
    void publishSettings(std::string_view datagram);

    struct tagImpl;

private:
    std::shared_ptr<tagImpl> m_impl;
    std::uint16_t m_port = 0;
};

// The web-server role's browser side: on 127.0.0.1, port 8080 or the one
// CORVANE_SIM_WEB_PORT names ("off": none), the sentences going out through
// send and the settings requests through sendSettings. Says on stderr where
// to point a browser; a port that cannot be had is said there too and gives
// no server, the role carries on without it.
std::unique_ptr<CSimWebServer> startBrowserServer(const std::string &label,
    std::function<void(const std::string &)> send, std::function<void(const std::string &)> sendSettings);

// The page the server hands out at "/".
extern const char *const kWebPage;

} // namespace sim
