/*
 * Builds a CMainAppUpdate under test from the base fixture's status map, relays, database and
 * token store, plus a survey store read from the test folder. The fixture records what the update
 * does outward: sentences through the recording sender, folder calls on the remote file collector,
 * and the keys it asks the multicast lookup. SetUp installs the collector on proxy instance 0, and
 * TearDown removes it before destroying the update and then the survey store. make() must run
 * before update() or updater(), because m_update stays null until then. Each call to make()
 * replaces the previous update.
 */
#pragma once

// The main-window update against a real database made by
// scripts/make-suite-folder.sh, the real token store, status map, relays and
// survey store, a recording sender for the network, a manual clock, and a
// recording remote file collector behind the real facade.

#include "SounderPartsFixture.h"

#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "remote/CHYXProxy.h"
#include "remote/CSkyvaneConnector.h"
#include "sounders/relays/CMainAppUpdate.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/status/CSounderStatusMap.h"
#include "survey/CSurveyData.h"
#include "support/ManualClock.h"
#include "support/RecordingSender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Records only the folder registration calls, as readable strings. Vessel id, terrain interval,
// decimation defaults and sendData are ignored, so edge traffic never shows up in calls.
class RecordingCollector : public CSkyvaneConnector
{
public:
    std::vector<QString> calls; // "set 1 path", "remove 4 path", "terrain path"

    void setVesselId(const QString &) override {}
    void setFolder(int type, const QString &path) override { calls.push_back(QStringLiteral("set %1 ").arg(type) + path); }
    void removeFolder(int type, const QString &path) override
    {
        calls.push_back(QStringLiteral("remove %1 ").arg(type) + path);
    }
    void setTerrainFolder(const QString &path) override { calls.push_back(QStringLiteral("terrain ") + path); }
    void setTerrainInterval(int) override {}
    void writeDecimationDefaults() override {}
    void sendData(const QString &, const QString &, const QByteArray &, remote::EdgeClass) override {}
};

class GuiRelayTest : public SounderPartsTest
{
protected:
    // The port on which the operator GUI's sentences are checked. sentToGui() and lastGuiConf()
    // filter the sender by it.
    static constexpr std::uint16_t OperatorGui = 25035;
    // The ping-status delay given to every update under test. passDelay() goes 1 ms past it,
    // because the delay ends only after strictly more than its length.
    static constexpr qint64 DelayMs = 10000;

    void SetUp() override
    {
        SounderPartsTest::SetUp();
        // When the base fixture failed fatally, its members may not exist, so nothing more is set
        // up.
        if (HasFatalFailure())
            return;
        m_survey = std::make_unique<CSurveyData>(m_dir.filePath("SurveyInfo.ini"));
        CHYXProxy::instance(0)->setSkyvaneConnector(collector);
    }

    void TearDown() override
    {
        // The collector is removed first. The update is destroyed before the survey store, because
        // the update holds a reference to the store through its links.
        CHYXProxy::instance(0)->setSkyvaneConnector({});
        m_update.reset();
        m_survey.reset();
        SounderPartsTest::TearDown();
    }

    CMainAppUpdate &make(int remoteMode = 0, CHYXProxy *proxy = CHYXProxy::instance(0))
    {
        // The multicast lookup records every key it is asked for in askedKeys. It answers from the
        // mcast map, or with nullopt when the key is absent.
        tagMainAppUpdateLinks links{*m_map, *m_relays, *m_db, *m_tokens, *m_survey, clock, proxy,
                                    [this](const QString &key) -> std::optional<CMcastCache::tagEntry> {
                                        askedKeys.push_back(key);
                                        const auto it = mcast.find(key);
                                        if (it == mcast.end())
                                            return std::nullopt;
                                        return it->second;
                                    }};
        m_update = std::make_unique<CMainAppUpdate>(std::move(links), remoteMode, guiIni(), DelayMs);
        return *m_update;
    }

    // Runs out the ping-status delay the update starts with.
    void passDelay()
    {
        clock.advance(DelayMs + 1);
        // An update with an empty page after the clock has passed the delay lets the update see
        // the delay as expired. The sender is cleared so tests see only their own sentences.
        update(0, 0, QStringLiteral("{}"), QString());
        sender.clear();
    }

    bool update(int type, int serial, const QString &page, const QString &status)
    {
        // fnUpdateQaMainappRT takes its page, status and error texts by non-const reference, so
        // local copies are passed. The error text is discarded.
        QString p = page, s = status, e;
        return m_update->fnUpdateQaMainappRT(type, serial, p, s, e);
    }

    tagSESounderStat &addSounder(const char *name, int type, int serial, const char *ip)
    {
        // The record is built on the heap and handed to the map. The returned reference stays
        // valid while the map still holds it.
        auto r = std::make_unique<tagSESounderStat>();
        r->name = name;
        r->soundertype = type;
        r->serialnumber = serial;
        r->ip = ip;
        tagSESounderStat &ref = *r;
        m_map->insert(std::move(r));
        return ref;
    }

    std::vector<std::string> sentToGui() const { return sender.sentTo(OperatorGui); }
    std::string lastGuiConf() const
    {
        const std::vector<std::string> sent = sentToGui();
        // Gives an empty string when nothing has reached the operator GUI port.
        return sent.empty() ? std::string() : sent.back();
    }

    QString guiIni() const { return m_dir.filePath("gui.ini"); }
    void writeFile(const QString &name, const QByteArray &text)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Page elements as the page builders write them.
    static QString button(const char *id, const char *enabled, const char *show, const char *status,
                          const char *msg = "")
    {
        // The element ends with a trailing comma, as in a list of elements. The status and msg
        // keys are added only when they are non-empty.
        QString text = QStringLiteral("{\"id\":\"%1\",\"label\":\"L\",\"enabled\":\"%2\",\"show\":\"%3\"")
                           .arg(id, enabled, show);
        if (*status)
            text += QStringLiteral(",\"status\":\"%1\"").arg(status);
        if (*msg)
            text += QStringLiteral(",\"msg\":\"%1\"").arg(msg);
        return text + QStringLiteral(",\"type\":\"button\"},");
    }
    static QString textField(const char *id, const char *enabled, const QString &value)
    {
        // A text field is always shown ("show":"1"). Only its enabled flag and value vary.
        return QStringLiteral("{\"id\":\"%1\",\"label\":\"L\",\"enabled\":\"%2\",\"show\":\"1\",\"type\":\"text\","
                              "\"value\":\"%3\"},")
            .arg(id, enabled, value);
    }

    CGetToken &tokens() { return *m_tokens; }
    CSurveyData &survey() { return *m_survey; }
    CRelaySenders &relays() { return *m_relays; }
    CMainAppUpdate &updater() { return *m_update; }

    std::shared_ptr<RecordingCollector> collector = std::make_shared<RecordingCollector>();
    std::map<QString, CMcastCache::tagEntry> mcast;
    std::vector<QString> askedKeys;

private:
    std::unique_ptr<CSurveyData> m_survey;
    std::unique_ptr<CMainAppUpdate> m_update;
};
