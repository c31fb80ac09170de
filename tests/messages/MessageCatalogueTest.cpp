// The message catalogue against a real database: arrivals with their
// repetition filter and time stamps, types, texts in both languages and
// their translation, the formatted texts read back, and disabled pop-ups.
#include "MessagesFixture.h"

#include "db/CTranslateChar.h"
#include "messages/MessageNumbers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <unistd.h>

namespace {

using MessageCatalogueTest = MessagesTest;

// The same number raised twice is stored once while the second raise comes less than 10000 ms
// after the first. With a gap of 9999 ms there is one row; with exactly 10000 ms there are two.
// For formatted raises, only an identical formatted text counts as a repetition.
TEST_F(MessageCatalogueTest, ARepetitionWithinTenSecondsIsRecordedOnce)
{
    struct Case
    {
        const char *legend;
        QStringList first;
        qint64 laterMs;
        QStringList second;
        std::size_t rows;
    };
    const Case cases[] = {
        {"no text, within the window", {}, 9999, {}, 1},
        {"no text, after the window", {}, 10000, {}, 2},
        {"same formatted text within the window", {"EM2040", "7"}, 5000, {"EM2040", "7"}, 1},
        {"another formatted text within the window", {"EM2040", "7"}, 5000, {"EM2040", "8"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // Each case starts from a fresh suite, connection and sender, so rows and datagrams left
        // by an earlier case cannot change the counts.
        suite().reset();
        connectTo("OHYXDB");
        m_sender.clear();
        // A number without placeholders is used for the plain cases and one that takes two
        // arguments for the formatted cases.
        const int number = c.first.isEmpty() ? msgno::AutoStartOn : msgno::CurrentSounderGone;
        // at() turns hours, minutes, seconds and milliseconds into the fixture's clock, here
        // 10:00:00.000 of the test day.
        m_nowMs = at(10, 0, 0, 0);
        c.first.isEmpty() ? m_messages->raiseMessage(number) : m_messages->raiseMessageFormatted(number, c.first);
        m_nowMs += c.laterMs;
        c.second.isEmpty() ? m_messages->raiseMessage(number) : m_messages->raiseMessageFormatted(number, c.second);
        EXPECT_EQ(arrivals().size(), c.rows);
        // A suppressed repetition is neither stored nor announced, so the notification count must
        // match the row count.
        EXPECT_EQ(notifications(), c.rows);
        // Each stored arrival sends sentence 32 to port 4002. Only the first datagram is compared,
        // since a repetition sends nothing.
        EXPECT_EQ(m_sender.sentTo(4002).front(), "$ORHYX,32\n\r");
    }
    // The formatted texts went in with their arrivals, in the list's language.
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT lang || ' ' || mess FROM arrivedMessagesString ORDER BY millisecSinceMidnight"),
              (std::vector<std::string>{"3 Echo sounder EM2040 7 is no longer detected. Another echo sounder is made current.",
                                        "3 Echo sounder EM2040 8 is no longer detected. Another echo sounder is made current."}));
}

// The result is the time in milliseconds since midnight. For example, 10:00:00 plus 5 ms gives
// 36000005, and a second arrival in that same millisecond is moved one later, to 36000006. At
// 23:59:59.999 (86399999) there is no later millisecond, so both arrivals keep 86399999.
TEST_F(MessageCatalogueTest, ArrivalsInTheSameMillisecondGetTimesOneApartExceptAtTheEndOfTheDay)
{
    EXPECT_EQ(m_ops->insertArrivedMessage(20261212, 100000, 5, msgno::AutoStartOn, " ", true), 36000005);
    EXPECT_EQ(m_ops->insertArrivedMessage(20261212, 100000, 5, msgno::AutoStartOff, " ", true), 36000006);
    EXPECT_EQ(m_ops->insertArrivedMessage(20261212, 235959, 999, msgno::Rescan, " ", true), 86399999);
    EXPECT_EQ(m_ops->insertArrivedMessage(20261212, 235959, 999, msgno::NameMismatch, " ", true), 86399999);
    // arrivals() lists "milliseconds number" for each row in time order, so the clash at the end
    // of the day leaves two rows with the same time.
    EXPECT_EQ(arrivals(), (std::vector<std::string>{"36000005 413", "36000006 414", "86399999 1100", "86399999 804"}));

    // Through the list: the clock's millisecond decides.
    m_nowMs = at(11, 0, 0, 0);
    // Two raises at the same clock value, 11:00:00.000 or 39600000, are taken apart by one
    // millisecond in the same way as the direct inserts.
    m_messages->raiseMessage(msgno::SsvSpawnFailed);
    m_messages->raiseMessage(msgno::SsvParamsUnread);
    // Rows 0 and 1 are the four direct inserts' first two. Rows 2 and 3 are the two arrivals
    // raised through the list.
    const std::vector<std::string> rows = arrivals();
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.begin() + 4),
              (std::vector<std::string>{"39600000 441", "39600001 442"}));
}

TEST_F(MessageCatalogueTest, TypesAndTheLoggingType)
{
    // Number 413 gets a stored type of 0 and number 1800 gets different values for its two types,
    // so that each column's effect can be seen.
    sqlOnFile(dbFile(), "UPDATE messages SET type = 0, typeLogging = 0 WHERE number = 413;"
                        "UPDATE messages SET type = 2, typeLogging = 5 WHERE number = 1800;");
    m_messages->loadMessageTypes();
    EXPECT_EQ(m_messages->language(), 3);
    // A stored type of 0 is reported as 1.
    EXPECT_EQ(m_messages->getMessageType(msgno::AutoStartOn), 1);
    EXPECT_EQ(m_messages->getMessageType(msgno::PingExpectedPuPassive), 2);
    // With the token MAIN_W_LOGGING_STATUS_ON_OFF set to 1, the logging type is used instead. For
    // 413 that is still 0 and is reported as 1; for 1800 it is 5.
    m_tokens["MAIN_W_LOGGING_STATUS_ON_OFF"] = 1;
    EXPECT_EQ(m_messages->getMessageType(msgno::AutoStartOn), 1);
    EXPECT_EQ(m_messages->getMessageType(msgno::PingExpectedPuPassive), 5);

    // A number the cache does not hold yet is read once and kept.
    CMessages fresh;
    fresh.setDatabase(m_ops.get());
    // The fresh list reads 1800 on first use, with the token still at 1. The later change on file
    // is not seen, because the value is kept.
    EXPECT_EQ(fresh.getMessageType(msgno::PingExpectedPuPassive), 5);
    sqlOnFile(dbFile(), "UPDATE messages SET typeLogging = 7 WHERE number = 1800");
    EXPECT_EQ(fresh.getMessageType(msgno::PingExpectedPuPassive), 5);
    // A number that is not in the catalogue reads as type 1.
    EXPECT_EQ(fresh.getMessageType(99999), 1);

    // Reading arrivals keeps the catalogue's values as stored.
    m_tokens["MAIN_W_LOGGING_STATUS_ON_OFF"] = 0;
    m_messages->raiseMessage(msgno::AutoStartOn);
    std::vector<tagArrivedMessage> rows;
    // The window covers the whole test day, from 0 to 86399999 ms.
    ASSERT_EQ(m_ops->readNewArrivals(20261212, 0, 20261212, 86399999, rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    // Arrivals are read with the type as stored, 0, and not with the 1 that getMessageType
    // reports.
    EXPECT_EQ(rows[0].type, 0);
}

// The working folder holds the translation table the query object reads.
class TranslationTable
{
public:
    // Writes translate.bin into a new temporary folder and makes that folder the working folder.
    // Byte i of the file is 0xC0 + i % 32. A negative size writes no file, which leaves the folder
    // without a table.
    explicit TranslationTable(int size)
    {
        m_previous = QDir::currentPath();
        QFile file(m_dir.path() + "/translate.bin");
        if (size >= 0 && file.open(QIODevice::WriteOnly)) {
            QByteArray bytes;
            for (int i = 0; i < size; ++i)
                bytes += char(0xC0 + i % 32);
            file.write(bytes);
            file.close();
        }
        QDir::setCurrent(m_dir.path());
    }
    // The previous working folder is restored before m_dir removes the temporary folder, since
    // members are destroyed after the destructor body runs.
    ~TranslationTable() { QDir::setCurrent(m_previous); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Three catalogue rows are added. 9001 holds "!!" escapes, 9002 holds the raw Latin-1 bytes E9 and
// BA, and 9003 holds a 600-character text.
TEST_F(MessageCatalogueTest, TextsAreTranslatedForTheirLanguage)
{
    sqlOnFile(dbFile(), "INSERT INTO messages(number, lang, type, typeLogging, mess) VALUES"
                        "(9001, 3, 1, 1, 'Sj!!oe og !!AA'),"
                        "(9002, 1, 1, 1, 'caf' || CAST(X'E9' AS TEXT) || ' ' || CAST(X'BA' AS TEXT) || 'x'),"
                        "(9003, 3, 1, 1, '" + std::string(600, 'y') + "')");
    const struct
    {
        const char *legend;
        int tableSize;
        int number;
        int language;
        std::string text;
    } cases[] = {
        {"escapes become table bytes", 100, 9001, 3, "Sj\xC3 og \xC4"},
        {"a short table leaves the escapes", 99, 9001, 3, "Sj!!oe og !!AA"},
        {"no table leaves the escapes", -1, 9001, 3, "Sj!!oe og !!AA"},
        {"Latin-1 e acute and byte 186", 100, 9002, 1, "caf\xC3\xA9 x"},
        {"demo text of language 1", -1, msgno::ProcessCreateFailed, 1,
         "Kan ikke starte en prosess i suiten. Pr\xC3\xB8v \xC3\xA5 starte p\xC3\xA5 nytt."},
        {"an over-long text is cut", -1, 9003, 3, std::string(399, 'y')},
        {"no row", -1, 9999, 3, "**** Error retrieving message no: 9999 from database ****\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        // The table is made before the query object and outlives it, because the query object
        // reads the table from the working folder.
        const TranslationTable table(c.tableSize);
        CDBoperations ops("Corvane");
        CStderrCapture quiet;
        ASSERT_EQ(ops.connect("OHYXDB", "hyxuser", "quenby5"), 0);
        std::string text;
        // The status is 0 in every case, including the one without a row, so only the text tells
        // them apart.
        ASSERT_EQ(ops.getMessageText(c.number, c.language, text), 0);
        EXPECT_EQ(text, c.text);
    }
}

// Four arrivals land at 09:59:59.999, 10:00:00.000, .001 and .002. The query from 10:00:00 ms 0 to
// 10:00:00 ms 1 returns exactly the two inside the window, so both bounds are inclusive.
TEST_F(MessageCatalogueTest, FormattedTextsAreReadBackWithTheirArrivalsWithinTheBounds)
{
    m_nowMs = at(9, 59, 59, 999);
    m_messages->raiseMessage(msgno::SsvSpawnFailed);
    m_nowMs = at(10, 0, 0, 0);
    m_messages->raiseMessageFormatted(msgno::CurrentSounderGone, {"EM2040 \u00f8", "101"});
    m_nowMs = at(10, 0, 0, 1);
    m_messages->raiseMessage(msgno::AutoStartOn);
    m_nowMs = at(10, 0, 0, 2);
    m_messages->raiseMessage(msgno::AutoStartOff);

    std::vector<tagArrivedMessage> rows;
    int language = 0;
    // The language the texts were read in is reported through the last argument. Here it is 3.
    ASSERT_EQ(m_ops->readArrivedMessages(20261212, 100000, 0, 20261212, 100000, 1, rows, &language), 0);
    EXPECT_EQ(language, 3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (tagArrivedMessage{20261212, 36000000, 2, 588,
                                          "Echo sounder EM2040 \xf8 101 is no longer detected. Another echo sounder is "
                                          "made current."}));
    EXPECT_EQ(rows[1], (tagArrivedMessage{20261212, 36000001, 1, 413, "Automatic start of echo sounders is on."}));

    // In language 1 the catalogue's own text, UTF-8; the formatted text was
    // stored in the list's language only.
    m_tokens["pelmar_lang"] = 1;
    // In language 1 there is no stored formatted text, so the catalogue text comes back with its
    // %s and %d unfilled.
    ASSERT_EQ(m_ops->readNewArrivals(20261212, 36000000, 20261212, 36000000, rows, &language), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "Ekkolodd %s %d er ikke lenger funnet. Et annet ekkolodd er valgt.");

    // A day before, a day after, and no language at all.
    ASSERT_EQ(m_ops->readNewArrivals(20261211, 0, 20261211, 86399999, rows), 0);
    EXPECT_TRUE(rows.empty());
    // Once the token pelmar_lang is removed, no language is known and nothing is returned even for
    // the day that holds the arrivals.
    m_tokens.erase("pelmar_lang");
    ASSERT_EQ(m_ops->readNewArrivals(20261212, 0, 20261212, 86399999, rows), 0);
    EXPECT_TRUE(rows.empty());
}

TEST_F(MessageCatalogueTest, PopUpsAreDisabledPerUserWithTheirTextBound)
{
    // The quotes and the SQL in the text must come back verbatim, and the users table must still
    // hold its one row.
    const std::string text = "It's full'; DELETE FROM users; --";
    EXPECT_EQ(m_ops->disablePopup("OR user", 11, 441, text), 0);
    // A user name that is not in the users table gives -1.
    EXPECT_EQ(m_ops->disablePopup("nobody", 11, 442, "x"), -1);
    std::vector<tagDisabledPopup> rows;
    ASSERT_EQ(m_ops->readDisabledPopups("OR user", rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].userId, 1);
    EXPECT_EQ(rows[0].type, 11);
    EXPECT_EQ(rows[0].number, 441);
    EXPECT_EQ(rows[0].message, text);
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM users"), std::vector<std::string>{"1"});

    // A user name made of a quote and an SQL comment matches no user, so no rows come back.
    ASSERT_EQ(m_ops->readDisabledPopups("'; --", rows), 0);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(m_ops->clearDisabledPopups("OR user"), 0);
    ASSERT_EQ(m_ops->readDisabledPopups("OR user", rows), 0);
    EXPECT_TRUE(rows.empty());
}

// Every number Corvane raises is in the demo catalogue in both languages, so
// a number added to the list without its texts fails here.
TEST_F(MessageCatalogueTest, EveryRaisedNumberHasItsTextsInLanguages1And3)
{
    // Each number needs exactly one non-empty row in each language. Reading it must not produce
    // the text that getMessageText gives when no row is found.
    for (const int number : msgno::kAll) {
        for (const int language : {1, 3}) {
            SCOPED_TRACE(std::to_string(number) + " in " + std::to_string(language));
            EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM messages WHERE number = " + std::to_string(number)
                                                 + " AND lang = " + std::to_string(language)
                                                 + " AND length(mess) > 0"),
                      std::vector<std::string>{"1"});
            std::string text;
            ASSERT_EQ(m_ops->getMessageText(number, language, text), 0);
            EXPECT_EQ(text.find("Error retrieving"), std::string::npos);
        }
    }
}

} // namespace
