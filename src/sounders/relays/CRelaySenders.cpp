/*
 * Turns page-interface texts into single datagrams through the shared IDatagramSender, each sent
 * to a fixed port on 127.0.0.1. Operator-GUI and external-GUI traffic is also copied to the edge
 * relay, named by the source-name function when one is set. Texts for the processing-unit side are
 * first rewritten by puSideText: compact dual short names, ",450," removed, "\n\r" appended and
 * vessel-id fields dropped. The vessel id is "default" until setVesselId.
 */
#include "sounders/relays/CRelaySenders.h"

#include "logging/CFxLogTrace.h"
#include "logging/TraceCategories.h"
#include "protocol/DatagramSender.h"
#include "sounders/model/ModelTable.h"

#include <QDebug>
#include <QStringList>

#include <string_view>

namespace {

constexpr const char *LocalHost = "127.0.0.1";

// The processing-unit side does not know vessels: every field that is this
// vessel's id goes, with its comma. Only whole fields: the id "51" must not
// eat the "51" of sentence 451. The last field has no comma behind it and
// stays, as it always has.
QString withoutVesselIdFields(const QString &text, const QString &vesselId)
{
    if (vesselId.isEmpty())
        return text;
    // With id "V1", "$X,V1,5,V1" splits into four fields; the middle "V1" is dropped and the last
    // kept, giving "$X,5,V1".
    const QStringList fields = text.split(QLatin1Char(','));
    QStringList kept;
    kept.reserve(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        if (i + 1 < fields.size() && fields[i] == vesselId)
            continue;
        kept.append(fields[i]);
    }
    return kept.join(QLatin1Char(','));
}

} // namespace

CRelaySenders::CRelaySenders(IDatagramSender &sender, EdgeRelay edgeRelay, SourceName sourceName)
    : m_sender(sender)
    , m_edgeRelay(std::move(edgeRelay))
    , m_sourceName(std::move(sourceName))
{
}

void CRelaySenders::send(const QByteArray &bytes, const char *host, std::uint16_t port)
{
    m_sender.sendDatagram(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), host, port);
}

void CRelaySenders::sendQaMainappRT(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    send(bytes, LocalHost, MainGuiPort);
    // Texts containing "$ORHYX,12," still go to the GUI but are not copied. The edge type is
    // chosen by the first match, with "$GUICONF" checked before "$ORHYX,31,".
    if (!text.contains(QLatin1String("$ORHYX,12,")) && m_edgeRelay) {
        int edgeType = 3;
        if (text.contains(QLatin1String("$GUICONF")))
            edgeType = 5;
        else if (text.contains(QLatin1String("$ORHYX,31,")))
            edgeType = 4;
        // With no source-name function the copy carries an empty name.
        m_edgeRelay(m_sourceName ? m_sourceName() : QString(), bytes, edgeType);
    }
    // Concatenated, not formatted: a "%1" in the sentence must stay as it came.
    const QString line = QStringLiteral("Datagram sent to QaMainappRT: ") + text + QStringLiteral(" bytes sent:")
                         + QString::number(bytes.size()) + QStringLiteral(" ip: ") + QLatin1String(LocalHost);
    if (CFxLogTrace *t = traceFor(TraceExternalGui))
        *t << line << traceEnd;
    qDebug().noquote() << line + QStringLiteral(" port: ") + QString::number(MainGuiPort);
}

void CRelaySenders::sendDatagramToHost(const QString &text, std::uint16_t port)
{
    send(text.toLatin1(), LocalHost, port);
    if (CFxLogTrace *t = traceFor(TraceHtml))
        *t << "Datagram sent " << text << traceEnd;
    qDebug().noquote() << "Datagram sent " + text;
}

QString CRelaySenders::puSideText(const QString &text) const
{
    QString out = withCompactDualShortName(text);
    // Every ",450," becomes one comma, so "$ORHYX,450,7" becomes "$ORHYX,7".
    out.replace(QLatin1String(",450,"), QLatin1String(","));
    out += QLatin1String("\n\r");
    return withoutVesselIdFields(out, m_vesselId);
}

void CRelaySenders::fnRelayToPUSide(const QString &text)
{
    const QString out = puSideText(text);
    send(out.toLatin1(), LocalHost, PuSidePort);
    if (CFxLogTrace *t = traceFor(TraceExternalGui))
        *t << "Datagram sent to PU side: " << out << traceEnd;
    qDebug().noquote() << "Datagram sent to PU side: " + out;
}

void CRelaySenders::sendToExternalGui(const QByteArray &datagram, bool suppress, bool alternativePort)
{
    // An empty or suppressed datagram is neither sent nor copied to the edge.
    if (datagram.isEmpty() || suppress)
        return;
    // The external GUI's address is never configured; it listens locally.
    send(datagram, LocalHost, alternativePort ? ExternalGuiAlternativePort : ExternalGuiPort);
    if (m_edgeRelay)
        m_edgeRelay(m_sourceName ? m_sourceName() : QString(), datagram, 1);
}

void CRelaySenders::sendStatusItem(int soundertype, int serialnumber, const QString &key, const QString &value,
                                   int number)
{
    // Type 12, serial 345, key K, value V and number 2 give "12_345,K,V,2$".
    const QString text = QStringLiteral("%1_%2,").arg(soundertype).arg(serialnumber) + key + QLatin1Char(',')
                         + value + QLatin1Char(',') + QString::number(number) + QLatin1Char('$');
    send(text.toLatin1(), LocalHost, StatusDisplayPort);
}
