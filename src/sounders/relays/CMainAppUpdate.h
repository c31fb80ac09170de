#pragma once

#include "sounders/relays/CGuiConfig.h"
#include "sounders/relays/CMainAppUpdatePingDelay.h"
#include "sounders/detection/McastCache.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

class CDBoperations;
class CGetToken;
class CHYXProxy;
class CRelaySenders;
class CSounderStatusMap;
class CSurveyData;
class IClock;
struct tagSESounderStat;
struct tagSEchosounderId;

namespace protocol {
struct tagPageElement;
}

// What the main-window update reads and sends through; all owned by the page
// interface.
struct tagMainAppUpdateLinks
{
    // The last multicast group announced for a sounder, by cache key.
    using McastLookup = std::function<std::optional<CMcastCache::tagEntry>(const QString &key)>;

    CSounderStatusMap &map;
    CRelaySenders &relays;
    CDBoperations &db;
    CGetToken &tokens;
    CSurveyData &survey;
    const IClock &clock;
    CHYXProxy *proxy;        // the remote-operations facade, may be null
    McastLookup mcastLookup; // may be empty: then the database is asked
};

// Tells the operator GUI's real-time application what the sounders are doing:
// the status sentences of the main window's buttons and fields, and after
// every update the configuration sentence "$GUICONF" built from the record it
// keeps. On a vessel set up for remote operation it also registers the
// current survey's folders with the remote file collector.
//
// Runs on the event-loop thread only.
class CMainAppUpdate
{
public:
    // remoteMode 2 is remote operation. The vessel id and the line-count
    // minutes of the record are taken here; the vessel id is also given to
    // the relays, which strip it from what goes to the processing-unit side.
    CMainAppUpdate(tagMainAppUpdateLinks links, int remoteMode, QString guiIniPath, qint64 pingDelayMs);

    // Called after every change with the main-window page text, the status
    // text (not-ready names "," all names) and an extra text, any of them
    // empty. Consumes the three texts: they are empty afterwards. False when
    // the sounder is not in the map or, on a remote vessel, there is no
    // remote-operations facade; then no "$GUICONF" is sent.
    bool fnUpdateQaMainappRT(int soundertype, int serialnumber, QString &page, QString &status, QString &extra);

    const tagGuiConfig &config() const { return m_config; }
    // The vessel's id once the remote set-up has learnt it; the relays name it too.
    void setVesselId(const QString &vesselId);
    QString guiConf() const { return buildGuiConf(m_config); }
    // The main-window page names the sounder it was built for.
    void setCurrentSounderName(const QString &name) { m_config.currentSounderName = name; }
    // The line counter's remaining minutes.
    void setLineCountMinutes(int minutes);

    // The operator GUI asked for a start (its command 452): the next update
    // reports the START button as the start's status.
    void setStartRequested(bool requested) { m_startRequested = requested; }
    bool startRequested() const { return m_startRequested; }

    // Restarted by a new start unless one is already pending for the type.
    CPingStatusDelay &pingStatusDelay() { return m_pingStatusDelay; }

    const QString &guiIniPath() const { return m_guiIniPath; }
    // A value of gui.ini; empty when missing.
    QString readGuiSetting(const QString &group, const QString &key) const;

private:
    struct tagSurveyFolders
    {
        QString survey;
        QString rawData;
        QString tracks;
    };

    void fillNameLists(const QString &status);
    void takeSounder(const tagSESounderStat &record);
    QString multicastText(const tagSESounderStat &record) const;
    bool readPage(const tagSEchosounderId &id, std::string_view page, bool statusGiven);
    void reportStart(const tagSEchosounderId &id, const protocol::tagPageElement &start);
    void reportButtons(const tagSEchosounderId &id, std::string_view page, bool statusGiven);
    void reportLine(const tagSEchosounderId &id, std::string_view page, bool statusGiven);
    bool reportSurvey(const tagSEchosounderId &id, const protocol::tagPageElement &survey, bool statusGiven);
    bool registerSurveyFolders(const tagSurveyFolders &folders, const QString &gridFolder);
    void send(const std::string &sentence);

    tagMainAppUpdateLinks m_links;
    int m_remoteMode;
    QString m_guiIniPath;
    tagGuiConfig m_config;
    CPingStatusDelay m_pingStatusDelay;
    bool m_startRequested = false;
    std::optional<int> m_tailId; // TAIL_ID, read at the first update
    std::optional<tagSurveyFolders> m_lastRegistration;
};
