#pragma once
// The real page interface on a database made by scripts/make-suite-folder.sh,
// with a survey store whose group XJ1810_5 is on line 7; every datagram goes
// into recording senders, the page answers to the web server into one of
// their own.
#include "db/DbSuiteFolder.h"
#include "support/RecordingSender.h"
#include "support/StderrCapture.h"

#include "db/CDBoperations.h"
#include "pages/CHtmlInterfForParam.h"
#include "survey/CSurveyData.h"

#include <QFile>
#include <QSettings>

#include <memory>
#include <string>

class PageInterfaceFixture : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        QFile survey(CSurveyData::defaultFilePath());
        ASSERT_TRUE(survey.open(QIODevice::WriteOnly | QIODevice::Truncate));
        survey.write("[Common]\nRawDataRoot=C:/hyxdata/raw/\n[XJ1810_5]\nCurrentSurvey=S1\nCurrLine=7\n");
        survey.close();
        m_db = std::make_unique<CDBoperations>("Corvane");
        {
            CStderrCapture quiet;
            ASSERT_EQ(m_db->connect("OHYXDB", "hyxuser", "quenby5"), 0);
        }
        m_page = std::make_unique<CHtmlInterfForParam>(nullptr, 0, nullptr, 0, m_sender, *m_db, &m_web);
    }

    void TearDown() override
    {
        m_page.reset();
        m_db.reset();
        setProcessActiveSounder({});
    }

    // A record "XJ<type>_<serial>" in the status map.
    tagSESounderStat &addSounder(int type, int serial, bool started = true)
    {
        auto r = std::make_unique<tagSESounderStat>();
        r->name = ("XJ" + std::to_string(type) + "_" + std::to_string(serial)).c_str();
        r->soundertype = type;
        r->serialnumber = serial;
        r->started = started;
        tagSESounderStat &ref = *r;
        m_page->statusMap().insert(std::move(r));
        return ref;
    }

    int storedLine() const
    {
        return QSettings(CSurveyData::defaultFilePath(), QSettings::IniFormat).value("XJ1810_5/CurrLine").toInt();
    }

    RecordingSender m_sender;
    RecordingSender m_web;
    std::unique_ptr<CDBoperations> m_db;
    std::unique_ptr<CHtmlInterfForParam> m_page;
};
