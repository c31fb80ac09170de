#pragma once

// The real parts the sounder side works on: a database made by
// scripts/make-suite-folder.sh with the executive's query object connected,
// the real token store, status map and relay senders (sending into a
// recording sender), a manual clock and a folder of the case's own.

#include "db/DbSuiteFolder.h"
#include "support/StderrCapture.h"

#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/status/CSounderStatusMap.h"
#include "support/ManualClock.h"
#include "support/RecordingSender.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

class SounderPartsTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        // Each case starts from the database's tokens, not an earlier case's cache.
        const QFileInfo cache(QString::fromStdString(CGetToken::Files::standard().cache));
        for (const QString &name : cache.dir().entryList({cache.fileName() + QLatin1Char('*')}, QDir::Files))
            cache.dir().remove(name);
        m_db = std::make_unique<CDBoperations>("Corvane");
        {
            CStderrCapture quiet;
            ASSERT_EQ(m_db->connect("OHYXDB", "hyxuser", "quenby5"), 0);
        }
        m_tokens = std::make_unique<CGetToken>(CGetToken::Files::standard());
        m_map = std::make_unique<CSounderStatusMap>(*m_db);
        m_relays = std::make_unique<CRelaySenders>(sender, nullptr, nullptr);
    }

    void TearDown() override
    {
        m_relays.reset();
        m_map.reset();
        m_tokens.reset();
        m_db.reset();
        setProcessActiveSounder({});
    }

    RecordingSender sender;
    ManualClock clock;

    QTemporaryDir m_dir;
    std::unique_ptr<CDBoperations> m_db;
    std::unique_ptr<CGetToken> m_tokens;
    std::unique_ptr<CSounderStatusMap> m_map;
    std::unique_ptr<CRelaySenders> m_relays;
};
