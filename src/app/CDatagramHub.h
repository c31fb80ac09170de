#pragma once

#include "pages/IPageInterface.h"
#include "protocol/PuList.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <string>

class IClock;
class IDatagramDistStore;
class IDatagramSender;
class CHYXProxy;
namespace diag {
class CTrafficCounters;
enum class EDrop : std::uint8_t;
} // namespace diag

// The executive's switchboard: every datagram that reaches the input port
// (14814) or the CCU port (4002) is classified here and relayed, handed to the
// page interface or the message system, or acted on. Owned by the executive
// window, which forwards processTheDatagram to it; everything runs on the GUI
// thread, one datagram at a time.
class CDatagramHub : public QObject
{
    Q_OBJECT

public:
    struct tagEndpoints
    {
        QString ccuHost = QStringLiteral("127.0.0.1");
        std::uint16_t ccuPort = 4001;
        QString mainGuiHost = QStringLiteral("127.0.0.1");
        std::uint16_t mainGuiPort = 25035;
        QString selfHost = QStringLiteral("127.0.0.1");
        std::uint16_t selfPort = 14814;
    };

    // The collaborators outlive the hub. The proxy and the store may be null:
    // the hub then degrades as the remote and database paths say.
    CDatagramHub(IDatagramSender &sender, IPageInterface &page, const IClock &clock,
                 IDatagramDistStore *distStore, CHYXProxy *proxy, QObject *parent = nullptr);

    void setEndpoints(const tagEndpoints &endpoints)
    {
        m_endpoints = endpoints;
        m_ccuHostText = endpoints.ccuHost.toStdString();
    }
    // Set by the start-up once the database version was read; sentences 12 and
    // 39 are ignored while it is clear.
    void setDatabaseAvailable(bool available) { m_databaseAvailable = available; }
    bool isDatabaseAvailable() const { return m_databaseAvailable; }
    // The settings file of decimation sentence 816 (gui.ini in the suite folder).
    void setGuiIniPath(const QString &path) { m_guiIniPath = path; }
    // The trace categories the executive runs with ("-debug").
    void setDebugMask(std::uint8_t mask) { m_debugMask = mask; }
    // Where each datagram's sentence id and any drop are counted (null:
    // nowhere). The counters outlive the hub.
    void setCounters(diag::CTrafficCounters *counters) { m_counters = counters; }

    void processTheDatagram(const QByteArray &datagram, const QHostAddress &sender);

    int unchangedListCounter() const { return m_unchangedListCounter; }

signals:
    // Sentence 24: the program quits.
    void sigDie();
    // Sentences 32, 470 and 499, for the message system.
    void socketMessage(const QByteArray &datagram);
    // Sentence 1: the web interface refreshes its copy of the active sounder.
    void activeSounderChanged();
    // Sentence 751: the file-size check of the disk monitor.
    void fileSizeCheckRequested(const QByteArray &datagram);
    // Sentences 753 and 757: disk manager requests.
    void diskManagerRequest(const QByteArray &datagram);
    // Sentence 758: disk status from the disk task.
    void diskStatusReceived(const QByteArray &datagram);

private:
    void dispatchSentence(const QByteArray &datagram, const QHostAddress &sender);
    void onProcessingUnitList(const QByteArray &datagram);
    void sendPuAddresses();
    void onDistributionRequest(const QByteArray &datagram, const QHostAddress &sender);
    void onEdgeRelay(int id, const QByteArray &datagram);
    void onDecimation(const QByteArray &datagram);
    void onBinaryPuDatagram(const QByteArray &datagram);
    void onPuMessage(const QByteArray &datagram);
    void reportError(int code, std::uint8_t bits, const char *prefix);
    void count(int sentenceRow);
    void dropped(diag::EDrop reason);
    void relayToCcu(const QByteArray &datagram);
    void send(const QByteArray &bytes, const QString &host, std::uint16_t port);
    void answerDistribution(const QByteArray &answer, const QHostAddress &sender);
    void writeDecimation(const QString &key, int value);

    IDatagramSender &m_sender;
    IPageInterface &m_page;
    const IClock &m_clock;
    IDatagramDistStore *m_distStore;
    CHYXProxy *m_proxy;
    tagEndpoints m_endpoints;
    // The CCU's host as the sender takes it, made once: relays to the CCU
    // are the hot path.
    std::string m_ccuHostText = tagEndpoints().ccuHost.toStdString();
    bool m_databaseAvailable = false;
    QString m_guiIniPath;
    std::uint8_t m_debugMask = 0;
    diag::CTrafficCounters *m_counters = nullptr;

    // Last processing-unit list item by sounder name.
    std::map<std::string, protocol::tagPuListItem> m_puCurrent;
    int m_unchangedListCounter = 0;

    // Last payload relayed per name, for 812 and 813 separately, and the one
    // stopwatch both restart.
    QHash<QString, QByteArray> m_edgeMemory812;
    QHash<QString, QByteArray> m_edgeMemory813;
    qint64 m_edgeStopwatchStart = 0;
};
