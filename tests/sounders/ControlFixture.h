#pragma once

// Sounder control on real parts: a database made by scripts/make-suite-folder.sh
// (tokens, labels), the real status map, relays, survey store on a file of the
// case's own, main-window page and update, a recording sender for the
// network, a manual clock, and hooks that record what control asks of its
// neighbours.

#include "SounderPartsFixture.h"

#include "protocol/CommandSpec.h"
#include "sounders/control/CMainWindowPage.h"
#include "sounders/control/CSounderControl.h"
#include "sounders/relays/CMainAppUpdate.h"
#include "sounders/relays/CWebServerSender.h"
#include "survey/CSurveyData.h"

#include <QFile>
#include <QSettings>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ControlTest : public SounderPartsTest
{
protected:
    static constexpr std::uint16_t Ccu = 4001;
    static constexpr std::uint16_t OperatorGui = 25035;
    static constexpr std::uint16_t PuSide = 14002;
    static constexpr std::uint16_t WebServer = 4817;
    static constexpr std::uint16_t OwnPort = 14814;
    // A model of 1500 m, one the model table does not know (12000 m), and one
    // that logs the water column.
    static constexpr int Type1500 = 1810;
    static constexpr int UnknownType = 5555;
    static constexpr int WcolType = 3020;

    struct tagMessage
    {
        int number;
        QStringList arguments;
    };

    void SetUp() override
    {
        SounderPartsTest::SetUp();
        if (HasFatalFailure())
            return;
        writeSurvey("[Common]\nRawDataRoot=C:/hyxdata/raw/\n"
                    "[XJ1810_5]\nCurrentSurvey=S1\nCurrLine=7\n");
        m_survey = std::make_unique<CSurveyData>(surveyFile());
        m_update = std::make_unique<CMainAppUpdate>(
            tagMainAppUpdateLinks{*m_map, *m_relays, *m_db, *m_tokens, *m_survey, clock, nullptr, {}}, 0,
            m_dir.filePath("gui.ini"), 10000);
        m_page = std::make_unique<CMainWindowPage>(*m_map, *m_relays, *m_survey, *m_update, *m_db);
        m_web = std::make_unique<CWebServerSender>(sender, nullptr, nullptr);
        makeControl();
    }

    void TearDown() override
    {
        m_control.reset();
        m_web.reset();
        m_page.reset();
        m_update.reset();
        m_survey.reset();
        SounderPartsTest::TearDown();
    }

    // Made again after a token changed that control reads when it is made.
    void makeControl()
    {
        m_control.reset();
        tagControlHooks hooks;
        hooks.raiseMessage = [this](int number, const QStringList &arguments) {
            messages.push_back({number, arguments});
        };
        hooks.raiseMessageAlert = [this](int level, int number) { alerts.push_back({level, number}); };
        hooks.messageText = [](int number) { return QStringLiteral("text of %1").arg(number); };
        hooks.nextRawDataLocation = [this] { return rawDataLocation; };
        hooks.changeRawDataDisk = [this](const QString &location) { changedDisk = location; };
        hooks.queueCommand = [this](const tagCmdSpec &command) { queued.push_back(command); };
        hooks.setCurrentCommand = [this](const tagCmdSpec &command) { currentCommand = command; };
        hooks.sendPageResponse = [this](const QString &elements) { pageResponses.push_back(elements.toStdString()); };
        m_control = std::make_unique<CSounderControl>(
            tagControlLinks{*m_map, *m_relays, *m_web, sender, *m_update, *m_page, *m_survey, *m_db, *m_tokens, clock},
            std::move(hooks));
    }

    // An empty map without a current sounder, for the next row of a table.
    void clearSounders()
    {
        m_map->clear();
        m_map->clearCurrentSounder();
        keys.clear();
    }

    // A started, idle sounder; the first one added becomes current.
    tagSESounderStat &addSounder(const char *name, int type, int serial)
    {
        auto r = std::make_unique<tagSESounderStat>();
        r->name = name;
        r->soundertype = type;
        r->serialnumber = serial;
        r->started = true;
        tagSESounderStat &ref = *r;
        const int key = m_map->insert(std::move(r));
        keys.push_back(key);
        if (m_map->currentKey() < 0) {
            m_map->selectActiveSounder(type, serial);
            m_page->buildMainWindowPage(key);
        }
        return ref;
    }

    void writeSurvey(const QByteArray &text)
    {
        QFile file(surveyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QString surveyFile() const { return m_dir.filePath("SurveyInfo.ini"); }
    // The line counter as the file holds it.
    int storedLine(const char *group) const
    {
        return QSettings(surveyFile(), QSettings::IniFormat).value(QString(group) + "/CurrLine").toInt();
    }

    std::vector<std::string> ccu() const { return sender.sentTo(Ccu); }

    CSounderControl &control() { return *m_control; }
    CSurveyData &survey() { return *m_survey; }
    CMainAppUpdate &updater() { return *m_update; }

    std::vector<int> keys;
    std::vector<tagMessage> messages;
    std::vector<std::pair<int, int>> alerts;
    std::vector<tagCmdSpec> queued;
    std::optional<tagCmdSpec> currentCommand;
    std::vector<std::string> pageResponses;
    std::optional<QString> rawDataLocation;
    std::optional<QString> changedDisk;

private:
    std::unique_ptr<CSurveyData> m_survey;
    std::unique_ptr<CMainAppUpdate> m_update;
    std::unique_ptr<CMainWindowPage> m_page;
    std::unique_ptr<CWebServerSender> m_web;
    std::unique_ptr<CSounderControl> m_control;
};
