#pragma once

#include <optional>
#include <string>
#include <string_view>

// Keeps the browsers' main window true. The executive tells the web server
// only part of what changes a sounder's state (logging, line and survey
// changes go to the operator GUI alone), so the simulated web server asks for
// the main window again when it hears of a change and, while a browser shows
// it, at least once a period. One request at a time: a change heard while one
// is out asks once more after its answer, and an answer that never comes is
// given up after a while.
namespace sim {

class CMainWindowRefresh
{
public:
    static constexpr long long PeriodMs = 1000;
    static constexpr long long GiveUpMs = 3000;

    explicit CMainWindowRefresh(long long periodMs = PeriodMs, long long giveUpMs = GiveUpMs)
        : m_periodMs(periodMs)
        , m_giveUpMs(giveUpMs)
    {
    }

    // A datagram that reached the web server, at nowMs: a change of state
    // (a status sentence, a reply to anything but a main-window request, a
    // processing unit's status) calls for a request; the main-window reply
    // for the sounder asked about ends the one out.
    void onDatagram(std::string_view datagram, long long nowMs);
    // A browser connected: what it was greeted with may be old.
    void onBrowserOpened() { m_changed = true; }

    // The main-window request to send now, for the sounder whose main window
    // is shown (type and serial as the page names them; empty: none shown),
    // or none. Nothing goes out while no browser is open.
    std::optional<std::string> due(long long nowMs, bool browsersOpen, const std::string &type,
                                   const std::string &serial);

    bool inFlight() const { return m_inFlight; }

private:
    long long m_periodMs;
    long long m_giveUpMs;
    bool m_inFlight = false;
    bool m_changed = false;
    long long m_sentAtMs = 0;
    bool m_sentOnce = false;
    std::string m_askedType;
    std::string m_askedSerial;
};

// Whether a datagram the web server got tells of a sounder's state changing.
bool tellsOfStateChange(std::string_view datagram);

// The id of the alert an answer names, when the datagram is one (an operator's
// answer, command 463, relayed to the web server); absent otherwise.
std::optional<std::string> answeredAlertId(std::string_view datagram);

} // namespace sim
