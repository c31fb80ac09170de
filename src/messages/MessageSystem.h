#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CDBoperations;
class CHYXProxy;
class IDatagramSender;

// The alert dispatcher: every pop-up for the operator becomes one alert
// sentence 470 for the operator GUI and the web server (and the edge
// connector when remote operation is available). Alerts come from the
// processing units and the sonar controller (499), from the database's
// arrived messages announced by sentence 32, and from Corvane's own raises.
// Alerts that wait for an answer are kept until the operator GUI answers
// (command 463); the answer is told to both peers, runs their callbacks and
// may switch the pop-up off for the user "OR user" until Corvane restarts.
// One per process (instance()); tests make their own.
class MessageSystem : public QObject
{
    Q_OBJECT

public:
    using AlertCallback = std::function<void(int answer)>;

    // What the dispatcher works with; anything left empty takes the
    // process's own.
    struct tagLinks
    {
        CDBoperations *db = nullptr;       // none: no database check, no disabling
        IDatagramSender *sender = nullptr; // none: a socket of its own
        std::function<qint64()> wallClock; // ms since the epoch, UTC
        QString guiIniPath;                // the operator GUI's settings (active sounder, vessel id)
        CHYXProxy *proxy = nullptr;        // the remote-operations facade; none: the warning
        std::function<bool()> remoteEnabled;
    };

    // Operator GUI and web server.
    static constexpr quint16 OperatorGuiPort = 25035;
    static constexpr quint16 WebServerPort = 4817;
    // Longer alert texts are cut, so that the sentence still fits a datagram.
    static constexpr int AlertTextMax = 2000;
    static constexpr const char *PopupUser = "OR user";

    static MessageSystem &instance();

    // Deletes the disabled pop-ups of "OR user" and starts the arrival stamp now.
    explicit MessageSystem(tagLinks links, QObject *parent = nullptr);
    ~MessageSystem() override;

    // Returns the alert's id: the MD5 digest of the text when none is given.
    QString raiseAlert(int level, const QString &title, const QString &text,
                       const AlertCallback &callback = {}, const QString &id = QString());

    // raiseAlert without a callback, callable from any thread: from another
    // thread than the dispatcher's the alert is queued to the dispatcher's
    // thread, where its gate hash and callbacks live.
    void postAlert(int level, const QString &title, const QString &text, const QString &id = QString());

    // Sentence 470; timeMs 0 is now. A level that waits for an answer keeps
    // the sentence in the gate hash under its id.
    QString buildAlertSentence(int level, const QString &title, const QString &text, qint64 timeMs,
                               const QString &id);

    // The notice that an alert was answered: "$ORHYX,463,id,answer\n\r". The
    // suite has no sentence of its own for it, so the web server (and any
    // other browser of alerts) would keep showing an alert the operator GUI
    // already answered; the id is the 470's, the answer as the GUI gave it.
    static QString buildAnsweredSentence(const QString &id, int answer);

    // Where the alerts leave from from now on; none: the dispatcher's own
    // socket again. The executive gives its tapped sender, so that alerts
    // count and a capture holds them, and takes it back before it goes.
    void setSender(IDatagramSender *sender);

    bool awaitsAnswer(const QString &id) const { return m_gate.contains(id); }
    bool wasAnswered(const QString &id) const { return m_answered.contains(id); }
    // Checks started and passes run since construction.
    int databaseChecks() const { return m_checks; }
    int databasePasses() const { return m_passes; }

signals:
    // Sentences 32, 470 and 499 from the executive's hub.
    void socketMessage(const QByteArray &datagram);
    void sendAlert(const QString &sentence);
    // Command 463's value split at ','.
    void alertRespons(const QStringList &fields);
    void ORHYX32checkDB();

private slots:
    void SocketReceive(const QByteArray &datagram);
    void SocketSendAlert(const QString &sentence);
    void HandleAlertResponse(const QStringList &fields);
    void onORHYX32CheckDatabase();

private:
    qint64 nowMs() const;
    void checkPass(qint64 nowMs);
    void sendToEdge(const QByteArray &sentence);
    void sendToAlertPeers(const QByteArray &sentence);

    tagLinks m_links;
    std::unique_ptr<IDatagramSender> m_ownSender;
    QHash<QString, QString> m_gate;
    QHash<QString, QString> m_answered;
    QHash<QString, std::vector<AlertCallback>> m_callbacks;
    QMutex m_counterMutex;
    int m_counter = 0;
    qint64 m_lastCheckMs = 0; // ms since the epoch of the last check's stamp
    int m_checks = 0;
    int m_passes = 0;
};
