#pragma once

#include "protocol/CommandSpec.h"
#include "sounders/status/SounderStatus.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class CDBoperations;
class CGetToken;
class CMainAppUpdate;
class CMainWindowPage;
class CRelaySenders;
class CSounderStatusMap;
class CSurveyData;
class CWebServerSender;
class IClock;
class IDatagramSender;

// The parts control works on; all owned by the page interface.
struct tagControlLinks
{
    CSounderStatusMap &map;
    CRelaySenders &relays;
    CWebServerSender &web;
    // Datagrams to addresses the relays do not know (the disk report address).
    IDatagramSender &sender;
    CMainAppUpdate &mainApp;
    CMainWindowPage &page;
    CSurveyData &survey;
    CDBoperations &db;
    CGetToken &tokens;
    const IClock &clock;
};

// What control asks of the rest of the page interface. A hook left empty does
// nothing (a message without its hook is logged), so control can be built and
// tested before its neighbours exist.
struct tagControlHooks
{
    // Raises a numbered message of the catalogue with its arguments.
    std::function<void(int number, const QStringList &arguments)> raiseMessage;
    // An alert of a level whose text is the catalogue text of a message.
    std::function<void(int level, int number)> raiseMessageAlert;
    // The catalogue text of a message, for the disk notice.
    std::function<QString(int number)> messageText;
    // The raw-data location the disk monitoring moves to; absent when it has none.
    std::function<std::optional<QString>()> nextRawDataLocation;
    // Lets the disk monitoring move raw data to that location.
    std::function<void(const QString &location)> changeRawDataDisk;
    // Appends a command to the page service's queue.
    std::function<void(const tagCmdSpec &command)> queueCommand;
    // The page service's current command becomes this one.
    std::function<void(const tagCmdSpec &command)> setCurrentCommand;
    // The hub's multicast update (sentence 455) for a text built here.
    std::function<void(const QByteArray &sentence)> multicastUpdate;
    // Sends an element list to the web server as the reply to the current command.
    std::function<void(const QString &elementList)> sendPageResponse;
};

// Sounder control: starting, pinging and logging the current sounder, the
// survey line counter, water-column logging and the button locks that wait
// for the processing unit to confirm a change. Keeps the current sounder's
// record consistent with what the unit reports and tells the CCU, the
// processing-unit side and the operator GUI.
//
// Its timers only post commands: an expiry queues a command and sends
// sentence 422 to the executive's own port, and the page service runs the
// command on a later turn of the event loop. Time that decides behaviour (the
// line counter's remaining time) is read from the clock.
//
// Owned by the page interface; runs on the event-loop thread only.
class CSounderControl : public QObject
{
    Q_OBJECT

public:
    static constexpr std::uint16_t CcuPort = 4001;
    static constexpr std::uint16_t OwnInputPort = 14814;
    static constexpr int DefaultLineCountMs = 1800000;
    static constexpr int RemainingTimeIntervalMs = 2500;
    static constexpr int SwitchOnRestoreMs = 4000;
    static constexpr int MinimumPingErrors = 5;

    CSounderControl(tagControlLinks links, tagControlHooks hooks, QObject *parent = nullptr);
    ~CSounderControl() override;

    // --- Ping and logging of the current sounder; each gives its main-window page.
    // relay: the ping sentence (457/458) also goes to the processing-unit side.
    // offOnly / onOnly: a sounder already in the other state is left alone.
    QString onPing(bool relay, bool offOnly, bool onOnly);
    QString onLog(bool offOnly, bool onOnly);
    // Operator GUI command 469.
    QString toggleWcolLogging();
    // Per-sounder settings (commands 465, 466, 481): sentences 61, 62, 762.
    void setSetting465(bool on);
    void setSetting466(bool on);
    void setStaveLogging(bool on);
    bool staveLogging() const { return m_staveLogging; }

    // --- Line counter
    int fnIncrLineCnt();
    int reportRemainingLineTime();
    int setLineNumber(const QString &text);
    // Sentence 357: a new line when SVP_GENERATE_NEW_LINE is 1. Always 0.
    int generateNewLine();
    void stopLineCounter();
    // The interval the line timer runs with: MAIN_W_LINE_CNT_TIMEOUT seconds,
    // or 30 minutes when that is 0. warning names the caller in the log.
    int lineCountIntervalMs(const char *warning);
    // Shutdown: the line counter advances for every logging sounder, then the
    // survey store is saved.
    void closeLoggingLines();

    // --- Start and the processing unit's reports
    int onStartedSounders(const QByteArray &datagram);
    bool onSounderStarted(const QByteArray &datagram);
    // 0, or 39/40 when contradicting reports ran out.
    int onPUStatus(const QByteArray &datagram);
    QString applyPuPingState(int key, int puState);
    void fnPassivemodeResp(int key);
    QString restoreButtonAccess(int key);
    // The page service's command 102: the lock of the key is released, the
    // operator GUI shown the current sounder's buttons, the map saved.
    void onRestoreButtonCommand(int key);

    // --- The current and active sounder
    int activateSounder(int soundertype, int serialnumber, int flag);
    bool makeActiveSounder(int key, int &code);
    int onSounderAddressedCommand(const QByteArray &datagram);
    int onPingSentence(const QByteArray &datagram);

    // Detection's hooks.
    void rememberCurrentPinging(bool pinging) { m_currentPinging = pinging; }
    bool currentPinging() const { return m_currentPinging; }
    // Display state dropped when the current sounder changes.
    void resetDisplayState();

    // The raw-data disk must change at the next ping, logging or line change.
    void setPendingDiskSwitch(bool pending) { m_pendingDiskSwitch = pending; }
    bool pendingDiskSwitch() const { return m_pendingDiskSwitch; }
    // Some PU reports arrive while detection is in progress; until it allows
    // them again they are ignored.
    void setDetectionGateOpen(bool open) { m_detectionGateOpen = open; }
    bool detectionGateOpen() const { return m_detectionGateOpen; }

    // Sends the main-window page for the current sounder, with the status
    // text (not-ready names "," all names) unless withStatus is off.
    void sendMainWindowUpdate(const QString &page, bool withStatus = true);

    // The timers, for the owner's commands and for tests.
    const QTimer &restoreTimer() const { return m_restoreTimer; }
    int restoreKey() const { return m_restoreKey; }
    const QTimer &lineTimer() const { return m_lineTimer; }
    const QTimer &remainingTimer() const { return m_remainingTimer; }
    // The line counter's time left on the clock, 0 when it does not run.
    qint64 lineTimeLeftMs() const;
    const QString &remainingText() const { return m_remainingText; }
    int maxPingErrors() const { return m_maxPingErrors; }

public slots:
    // Expiry of the restore-button timer for its mapped key.
    void onTimoutRestoreButtonAccess();
    void onTimoutIncrLineCnt();
    void onTimoutGetRemaining();
    void timerhandling(int iIndex);

private:
    enum class EDiskStep { PingOff, PingOn, LoggingOff, LoggingOn, LineLogging, LinePinging };

    tagSESounderStat *current();
    QString pageFor(int key);
    QString sounderName() const;
    void sendToCcu(const std::string &sentence, bool logged);
    void sendNotice(int kind, const tagSEchosounderId &id, const QString &s1, const QString &s2);
    void setLoggingStatusToken();
    void alertIfInError(const tagSESounderStat &record);
    void advanceLine();
    bool hddsParametersReadable(const tagSESounderStat &record);
    // The flag as it was before the step; the step clears it when the disk moved.
    bool consumeDiskSwitch(EDiskStep step);
    void startRestoreTimer(int key, int intervalMs);
    int restoreIntervalMs(int soundertype, bool switchOn) const;
    void restartLineTimer(int intervalMs);
    void postTimerCommand(int code, const char *name, const std::string &value);
    void raiseMessage(int number, const QStringList &arguments = {});
    void saveMap();
    // A sounder other than the current one whose unit pings at the end of its
    // start-up phase: its record takes the unit's state.
    void followPingingUnit(tagSESounderStat &record);

    tagControlLinks m_links;
    tagControlHooks m_hooks;

    int m_maxPingErrors = MinimumPingErrors;
    bool m_pendingDiskSwitch = false;
    bool m_detectionGateOpen = true;
    bool m_currentPinging = false;
    bool m_staveLogging = false;
    QString m_remainingText;

    QTimer m_restoreTimer;
    int m_restoreKey = -1;
    QTimer m_lineTimer;
    qint64 m_lineDeadlineMs = 0;
    QTimer m_remainingTimer;
};

// Restore-button interval after a ping change: 4000 ms for a switch-on; for a
// switch-off the echo of the deepest water the model sounds, truncate(depth /
// 0.26 x 2.5 / 1600 + 2) s, plus 2000 ms.
int restoreButtonIntervalMs(double maxDepthMetres, bool switchOn);

// What the line counter tells the operator: the minutes left plus one ("%3u"),
// "  0" when no time is left.
QString remainingLineText(qint64 timeLeftMs);
