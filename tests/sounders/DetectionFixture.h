#pragma once

// Detection against a real database made by scripts/make-suite-folder.sh, the
// real token store on it, the real status map and relay senders, and a
// recording sender in place of the network. The hooks of the rest of the page
// interface record what they are asked.

#include "SounderPartsFixture.h"

#include "corvane-sim/SimSentences.h"
#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/detection/CSounderDetection.h"
#include "sounders/status/CSounderStatusMap.h"
#include "support/EnvironmentGuard.h"
#include "support/RecordingSender.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>
#include <string>
#include <vector>

class DetectionTest : public SounderPartsTest
{
protected:
    static constexpr std::uint16_t Ccu = 4001;
    static constexpr std::uint16_t OperatorGui = 25035;
    static constexpr std::uint16_t PuSide = 14002;

    struct Update
    {
        int type;
        int serial;
        QString page;
        QString status;
    };

    void SetUp() override
    {
        application();
        env.set("QT_QPA_PLATFORM", "offscreen");
        for (const char *name : {"SKIPPUTST", "GUIREPORT", "userdomain"})
            env.unset(name);
        SounderPartsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_db->hasDirectHandle());
        m_detection = std::make_unique<CSounderDetection>(*m_map, *m_relays, *m_db, *m_tokens, recordingHooks());
    }

    void TearDown() override
    {
        m_detection.reset();
        SounderPartsTest::TearDown();
    }

    // Timers need an application object, though none fires in these tests.
    static void application()
    {
        static int argc = 1;
        static char name[] = "sounders_detection_tests";
        static char *argv[] = {name, nullptr};
        static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
        (void)app;
    }

    tagDetectionHooks recordingHooks()
    {
        tagDetectionHooks hooks;
        hooks.raiseMessage = [this](int number, const QStringList &arguments) {
            messages.push_back(QString::number(number) + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        };
        hooks.messageText = [](int number, const QStringList &arguments) {
            return QStringLiteral("text %1 %2").arg(number).arg(arguments.join(QLatin1Char(' ')));
        };
        hooks.raiseAlert = [this](int level, const QString &text) {
            alerts.push_back(QString::number(level) + QLatin1Char(' ') + text);
        };
        hooks.externalGuiRequest = [this](const QByteArray &request) { requests.push_back(request.toStdString()); };
        hooks.buildMainWindowPage = [](const tagSEchosounderId &id) {
            return QStringLiteral("PAGE ") + QString::fromStdString(sounderIdText(id));
        };
        hooks.updateMainApp = [this](int type, int serial, const QString &page, const QString &status,
                                     const QString &) {
            updates.push_back({type, serial, page, status});
            return true;
        };
        hooks.rememberCurrentPinging = [this](bool pinging) { rememberedPinging.push_back(pinging); };
        hooks.pendingDiskSwitch = [this] { return diskSwitch; };
        hooks.stopLineCounter = [this] { ++lineCounterStops; };
        hooks.queueCommand = [this](int code, const QString &name) {
            queued.push_back(QString::number(code) + QLatin1Char(' ') + name);
        };
        hooks.criticalBox = [this](const QString &title, const QString &text) { boxes.push_back(title + ": " + text); };
        return hooks;
    }

    // A processing-unit list as the CCU sends it; registration writes to the
    // standard error stream, kept out of the test output.
    void detect(const std::vector<std::string> &items)
    {
        const std::string sentence = sim::puListSentence(items);
        CStderrCapture quiet;
        EXPECT_EQ(detection().onDetectedSounders(QByteArray::fromStdString(sentence), !sentence.empty()), 1);
    }

    // The demo units of the suite simulator: XJ2040_1187 (started, multiport
    // on) and XJ1830_305 (idle, multiport off).
    static std::string modular() { return sim::demoSounderItems().at(0); }
    static std::string compact() { return sim::demoSounderItems().at(1); }

    static std::vector<std::string> column(const std::string &sql) { return columnOnFile(dbFile(), sql); }

    // The stored map of "OR user", as "name type serial started logging".
    static std::vector<std::string> storedMap()
    {
        return column("SELECT m.name || ' ' || m.soundertype || ' ' || m.serialnumber || ' ' || m.started || ' ' "
                      "|| m.logging FROM sounder_status_map m, users u WHERE u.name = 'OR user' AND u.id = m.id "
                      "ORDER BY m.rowid");
    }

    // Changes a record of the live map and stores the map, as sounder control does.
    void changeAndSave(int type, int serial, const std::function<void(tagSESounderStat &)> &change)
    {
        tagSESounderStat *r = map().record(tagSEchosounderId{type, serial});
        ASSERT_NE(r, nullptr);
        change(*r);
        ASSERT_EQ(map().saveESStausMap(), 0);
    }

    CSounderDetection &detection() { return *m_detection; }
    CSounderStatusMap &map() { return *m_map; }
    CGetToken &tokens() { return *m_tokens; }
    CDBoperations &db() { return *m_db; }

    CEnvironmentGuard env;
    std::vector<QString> messages;
    std::vector<QString> alerts;
    std::vector<std::string> requests;
    std::vector<Update> updates;
    std::vector<bool> rememberedPinging;
    std::vector<QString> queued;
    std::vector<QString> boxes;
    bool diskSwitch = false;
    int lineCounterStops = 0;

private:
    std::unique_ptr<CSounderDetection> m_detection;
};
