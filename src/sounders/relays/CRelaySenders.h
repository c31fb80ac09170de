#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class IDatagramSender;

// The page interface's senders towards the operator GUI, the processing-unit
// side, the CCU and the status display. Every send is one datagram through
// the shared sender; none waits for an answer.
class CRelaySenders
{
public:
    // The edge relay the operator-GUI traffic is copied to: source name, data
    // and edge type.
    using EdgeRelay = std::function<void(const QString &name, const QByteArray &data, int edgeType)>;
    // The current sounder's name, the source of those copies.
    using SourceName = std::function<QString()>;

    static constexpr std::uint16_t MainGuiPort = 25035;
    static constexpr std::uint16_t PuSidePort = 14002;
    static constexpr std::uint16_t ExternalGuiPort = 4810;
    static constexpr std::uint16_t ExternalGuiAlternativePort = 4811;
    static constexpr std::uint16_t StatusDisplayPort = 4811;

    CRelaySenders(IDatagramSender &sender, EdgeRelay edgeRelay, SourceName sourceName);

    void setVesselId(const QString &vesselId) { m_vesselId = vesselId; }
    const QString &vesselId() const { return m_vesselId; }

    // To the operator GUI; copied to the edge unless it is a processing-unit
    // list: "$GUICONF" as type 5, sentence 31 as type 4, anything else type 3.
    void sendQaMainappRT(const QString &text);
    void sendDatagramToHost(const QString &text, std::uint16_t port);
    void fnRelayToPUSide(const QString &text);
    void sendToExternalGui(const QByteArray &datagram, bool suppress, bool alternativePort);
    // "<type>_<serial>,<key>,<value>,<number>$" for the status display.
    void sendStatusItem(int soundertype, int serialnumber, const QString &key, const QString &value, int number);

    // What fnRelayToPUSide sends for a text, without sending it.
    QString puSideText(const QString &text) const;

private:
    void send(const QByteArray &bytes, const char *host, std::uint16_t port);

    IDatagramSender &m_sender;
    EdgeRelay m_edgeRelay;
    SourceName m_sourceName;
    QString m_vesselId = QStringLiteral("default");
};
