#pragma once

#include "db/CatalogueRecords.h"
#include "sounders/detection/McastCache.h"
#include "sounders/status/SounderStatus.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDBoperations;
class CGetToken;
class CRelaySenders;
class CSounderStatusMap;

// What detection asks of the rest of the page interface: messages, alerts,
// the main window and the sounder control. Any hook left empty does nothing
// (a numbered message without its hook is logged), so detection runs before
// all of them exist.
struct tagDetectionHooks
{
    // Raises a numbered message of the catalogue with its parameters, if any.
    std::function<void(int number, const QStringList &arguments)> raiseMessage;
    // The catalogue text of a numbered message with its parameters.
    std::function<QString(int number, const QStringList &arguments)> messageText;
    // An alert for the operator at a level.
    std::function<void(int level, const QString &text)> raiseAlert;
    // A request handled exactly as if the external GUI had sent it; auto-start
    // hands the start of a new sounder over this way.
    std::function<void(const QByteArray &request)> externalGuiRequest;
    // The main-window page text of a sounder.
    std::function<QString(const tagSEchosounderId &sounder)> buildMainWindowPage;
    // fnUpdateQaMainappRT: tells the operator GUI the page and the status text.
    std::function<bool(int soundertype, int serialnumber, const QString &page, const QString &status,
                       const QString &extra)>
        updateMainApp;
    // The sounder control remembers whether the current sounder pings.
    std::function<void(bool pinging)> rememberCurrentPinging;
    // The raw-data disk must change at the next ping change.
    std::function<bool()> pendingDiskSwitch;
    // Stops the line-counter timer when no sounder pings any more.
    std::function<void()> stopLineCounter;
    // Queues a page command for the current sounder.
    std::function<void(int code, const QString &name)> queueCommand;
    // A modal critical box; asked for only on a real display.
    std::function<void(const QString &title, const QString &text)> criticalBox;
};

// Sounder detection: turns the processing units' descriptor lists into the
// status map, registers sounders seen for the first time, announces sounders
// that appear and go, keeps the units' multicast settings, and owns the
// operator's rescan and the periodic status report to the operator GUI.
//
// Owned by the page interface; runs on the event-loop thread only.
class CSounderDetection : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *DdsTemplateName = "DDS_GENERIC_XJ";
    static constexpr std::uint16_t CcuPort = 4001;
    static constexpr std::uint16_t OwnInputPort = 14814;
    static constexpr int RescanTimeoutMs = 20000;
    static constexpr int DefaultGuiReportSeconds = 10;
    static constexpr int RescanTimeoutCommand = 103;

    CSounderDetection(CSounderStatusMap &map, CRelaySenders &relays, CDBoperations &db, CGetToken &tokens,
                      tagDetectionHooks hooks, QObject *parent = nullptr);
    ~CSounderDetection() override;

    // Rebuilds the status map from a processing-unit list (sentence 12). The
    // hub's not-empty flag is accepted for its call; an empty datagram is an
    // empty list. Always 1.
    int onDetectedSounders(const QByteArray &datagram, bool notEmpty);

    // Sentence 455 (name or address, group, port): stores the group of the
    // sounder in the database and tells the CCU, unless the cache already
    // holds it and the update is not forced. True when the database row was
    // replaced.
    bool updateMcastInfo(const QByteArray &datagram, bool force);

    // Operator GUI command 455: clears failed starts, stops their pinging,
    // announces the rescan and asks the CCU for a new list. The main-window
    // page text of the current sounder.
    QString rescanSounders();
    bool rescanPending() const { return m_rescanPending; }
    // Page command 103 after the rescan time-out.
    void clearRescanPending() { m_rescanPending = false; }

    // Decodes one descriptor with the software check that reports an
    // unsupported unit (box on a real display, warning, trace line).
    std::unique_ptr<tagSESounderStat> fnDecodeDetectedNewFmt(std::string_view descriptor) const;

    // Auto-start as the last detection found it.
    bool autoStartOn() const { return m_autoStart; }
    const CMcastCache &mcastCache() const { return m_mcastCache; }
    const QTimer &rescanTimer() const { return m_rescanTimer; }
    const QTimer &guiReportTimer() const { return m_guiReportTimer; }

public slots:
    void onTimoutRescan();
    // Sends the main-window page and the status text of the current sounder again.
    void onTimoutGuiReport();

private:
    // The steps of onDetectedSounders.
    void readAutoStart();
    void startDetection(SounderStatusRecords &old);
    // A unit of the list as detection will take it.
    struct tagDetectedUnit
    {
        std::unique_ptr<tagSESounderStat> record;
        int kind = 0; // EDetectedClass
    };
    std::vector<tagDetectedUnit> planUnits(const std::vector<std::string> &descriptors,
                                           const std::vector<tagSounderProcess> &configured);
    // Whether a unit not met before in the list enters the map, and how.
    bool takesUnit(const tagSESounderStat &record, const std::vector<tagSounderProcess> &configured, int &kind);
    void registerNewUnits(const std::vector<tagDetectedUnit> &units);
    void applyUnit(tagDetectedUnit &unit, const SounderStatusRecords &old);
    tagSESounderStat *addKnown(std::unique_ptr<tagSESounderStat> record, const SounderStatusRecords &old);
    tagSESounderStat *addNew(std::unique_ptr<tagSESounderStat> record);
    void replaceDetectedRow(const tagSESounderStat &record);
    void autoStartCheck(const tagSESounderStat &record);
    void reportGone(const SounderStatusRecords &old);
    void chooseCurrentSounder(const SounderStatusRecords &old);
    void sendMainWindowUpdate();
    void startGuiReportTimer();
    void finishDetection();

    void runMcastUpdate(const tagSESounderStat &record, bool force);
    void sendGoneSentence(int soundertype, int serialnumber);
    void sendToCcu(const QString &sentence);
    bool reportUnsupported(int soundertype, int serialnumber, const std::string &cpuVersion) const;
    void raiseMessage(int number, const QStringList &arguments = {}) const;
    QString messageText(int number, const QStringList &arguments = {}) const;

    CSounderStatusMap &m_map;
    CRelaySenders &m_relays;
    CDBoperations &m_db;
    CGetToken &m_tokens;
    tagDetectionHooks m_hooks;

    CMcastCache m_mcastCache;
    QTimer m_rescanTimer;
    QTimer m_guiReportTimer;
    bool m_rescanPending = false;
    bool m_autoStart = false;
    int m_initialWcolLogging = 0;
};
