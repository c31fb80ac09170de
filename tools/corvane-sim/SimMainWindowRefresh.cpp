#include "corvane-sim/SimMainWindowRefresh.h"

#include "corvane-sim/SimPages.h"

#include "protocol/Sentence.h"

#include <vector>

namespace sim {

namespace {

bool isMainWindowPageReply(std::string_view datagram)
{
    return pageReplyKind(datagram) == PageReplyKind::Page
        && replyHeaderValue(datagram, "PAGE_DESCRIPTOR") == CWebPageClient::MainWindowPage;
}

} // namespace

bool tellsOfStateChange(std::string_view datagram)
{
    switch (protocol::sentenceId(datagram)) {
    case 5:   // a survey started
    case 20:  // logging on with a line
    case 451: // status sentences and their relays
    case 454:
    case 457:
    case 458:
    case 616: // a processing unit's ping state
        return true;
    case 401:
        // Replies to commands, the operator GUI's included, and the page
        // a start or a unit's report produced; a main-window reply is the
        // answer itself.
        return pageReplyKind(datagram) == PageReplyKind::Page && !isMainWindowPageReply(datagram);
    case 403:
        return pageReplyKind(datagram) == PageReplyKind::SounderList;
    default:
        return false;
    }
}

std::optional<std::string> answeredAlertId(std::string_view datagram)
{
    if (protocol::sentenceId(datagram) != 450)
        return std::nullopt;
    const std::vector<std::string> fields = protocol::splitFields(protocol::trimBlanks(datagram));
    if (fields.size() < 5 || fields[3] != "463" || fields[4].rfind("id=", 0) != 0 || fields[4].size() == 3)
        return std::nullopt;
    return fields[4].substr(3);
}

void CMainWindowRefresh::onDatagram(std::string_view datagram, long long nowMs)
{
    (void)nowMs;
    if (m_inFlight && isMainWindowPageReply(datagram) && replyHeaderValue(datagram, "SOUNDER_TYPE") == m_askedType
        && replyHeaderValue(datagram, "SOUNDER_SERIAL") == m_askedSerial) {
        m_inFlight = false;
        return;
    }
    if (tellsOfStateChange(datagram))
        m_changed = true;
}

std::optional<std::string> CMainWindowRefresh::due(long long nowMs, bool browsersOpen, const std::string &type,
                                                   const std::string &serial)
{
    if (m_inFlight && nowMs - m_sentAtMs < m_giveUpMs)
        return std::nullopt;
    m_inFlight = false;
    // Nobody to show it to: a browser that comes asks anew.
    if (!browsersOpen || type.empty() || serial.empty())
        return std::nullopt;
    const bool periodOver = (!m_sentOnce || nowMs - m_sentAtMs >= m_periodMs);
    if (!m_changed && !periodOver)
        return std::nullopt;
    m_changed = false;
    m_inFlight = true;
    m_sentOnce = true;
    m_sentAtMs = nowMs;
    m_askedType = type;
    m_askedSerial = serial;
    return pageRequestSentence("COMMAND=REQUEST,PAGE_DESCRIPTOR=" + std::string(CWebPageClient::MainWindowPage)
                               + ",SOUNDER_TYPE=" + type + ",SOUNDER_SERIAL=" + serial);
}

} // namespace sim
