#include "sounders/relays/CWebServerSender.h"

#include "logging/CFxLogTrace.h"
#include "logging/TraceCategories.h"
#include "protocol/DatagramSender.h"

#include <QByteArray>
#include <QDebug>

#include <string_view>

namespace {

constexpr int WebEdgeType = 8;

} // namespace

CWebServerSender::CWebServerSender(IDatagramSender &sender, CRelaySenders::EdgeRelay edgeRelay,
                                   CRelaySenders::SourceName sourceName, std::uint16_t port)
    : m_sender(sender)
    , m_edgeRelay(std::move(edgeRelay))
    , m_sourceName(std::move(sourceName))
    , m_port(port != 0 ? port : QByteArray(WebServerPortText).toUShort())
{
    qDebug().noquote() << QStringLiteral("Sending to HTTP port: %1:%2").arg(QLatin1String(WebServerHost)).arg(m_port);
}

void CWebServerSender::sendToWebServer(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    // A text longer than one datagram would only fail on the send thread,
    // counted there and reported with some later send: it is refused here,
    // with its size, at once.
    if (bytes.size() > MaxDatagram) {
        qWarning().noquote() << QStringLiteral("Datagram to the web server of %1 bytes is larger than one datagram; "
                                               "not sent")
                                    .arg(bytes.size());
        return;
    }
    if (CFxLogTrace *t = traceFor(TraceHtml))
        *t << "Datagram sent " << text << traceEnd;
    m_sender.sendDatagram(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                          WebServerHost, m_port);
    if (m_edgeRelay)
        m_edgeRelay(m_sourceName ? m_sourceName() : QString(), bytes, WebEdgeType);
}
