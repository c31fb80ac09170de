#pragma once

// A query object and a message list on a fresh database made by
// scripts/make-suite-folder.sh, on a clock the case sets. Sentence 32 and
// alerts go to a recording sender; the tokens the messages read come from
// the case.

#include "db/DbSuiteFolder.h"
#include "support/RecordingSender.h"
#include "support/StderrCapture.h"

#include "db/CDBoperations.h"
#include "messages/CMessages.h"

#include <QDateTime>

#include <map>
#include <memory>
#include <string>

class MessagesTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        connectTo("OHYXDB");
    }

    void connectTo(const char *dataSource)
    {
        m_ops = std::make_unique<CDBoperations>("Corvane");
        CStderrCapture quiet;
        ASSERT_EQ(m_ops->connect(dataSource, "hyxuser", "quenby5"), 0);
        m_ops->setMessageTokenReader([this](const std::string &name) -> std::optional<int> {
            const auto found = m_tokens.find(name);
            if (found == m_tokens.end())
                return std::nullopt;
            return found->second;
        });
        m_messages = std::make_unique<CMessages>();
        m_messages->setDatabase(m_ops.get());
        m_messages->setNotifyAddress(QStringLiteral("127.0.0.1:4002"));
        m_messages->setSender(&m_sender);
        m_messages->setWallClock([this] { return m_nowMs; });
    }

    // 12 December 2026, h:m:s.ms UTC.
    static qint64 at(int h, int m, int s, int ms)
    {
        return QDateTime(QDate(2026, 12, 12), QTime(h, m, s, ms), Qt::UTC).toMSecsSinceEpoch();
    }

    // "time number" of each arrival, in order.
    static std::vector<std::string> arrivals()
    {
        return columnOnFile(dbFile(), "SELECT millisecSinceMidnight || ' ' || number FROM arrivedMessages "
                                      "ORDER BY dateYYYYMMDD, millisecSinceMidnight");
    }

    std::size_t notifications() const { return m_sender.sentTo(4002).size(); }

    std::map<std::string, int> m_tokens{{"pelmar_lang", 3}, {"MAIN_W_LOGGING_STATUS_ON_OFF", 0}};
    qint64 m_nowMs = at(10, 0, 0, 0);
    RecordingSender m_sender;
    std::unique_ptr<CDBoperations> m_ops;
    std::unique_ptr<CMessages> m_messages;
};
