// The survey line counter: new lines for every logging sounder, the line set
// by the operator, the time left on a line on the manual clock, the interval
// from the token store, and the last line counted at shutdown.
#include "ControlFixture.h"

#include <QSettings>

namespace {

TEST_F(ControlTest, SettingTheLineNumberStartsTheRequestedLine)
{
    const struct
    {
        const char *legend;
        bool logging;
        const char *text;
        int storedAfter;
        std::vector<std::string> toCcu;
    } rows[] = {
        {"the current line starts the next", true, "7", 8, {"$ORHYX,20,1810_5:0008,0\n\r"}},
        {"an empty text starts the next", true, "", 8, {"$ORHYX,20,1810_5:0008,0\n\r"}},
        {"12 while logging", true, "12", 12, {"$ORHYX,20,1810_5:0012,0\n\r"}},
        {"0 while logging", true, "0", 0, {"$ORHYX,20,1810_5:0000,0\n\r"}},
        {"leading digits only", true, "12A", 12, {"$ORHYX,20,1810_5:0012,0\n\r"}},
        {"no digits reads 0", true, "A12", 0, {"$ORHYX,20,1810_5:0000,0\n\r"}},
        // 10000 is stored as 0, and the new line is the one after.
        {"10001 while logging", true, "10001", 1, {"$ORHYX,20,1810_5:0001,0\n\r"}},
        {"12 while idle is only stored", false, "12", 12, {}},
        // A line number has no sign: negatives change nothing, whatever their size.
        {"a negative number while logging", true, "-5", 7, {}},
        {"a negative number while idle", false, "-5", 7, {}},
        {"-1 is no request for the next line", true, "-1", 7, {}},
        {"the lowest int", true, "-2147483648", 7, {}},
        {"a negative after blanks", true, " \t-12", 7, {}},
        {"a number beyond int is 0 in the store", true, "99999999999999999999", 1, {"$ORHYX,20,1810_5:0001,0\n\r"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.legend);
        writeSurvey("[Common]\nRawDataRoot=C:/hyxdata/raw/\n[XJ1810_5]\nCurrentSurvey=S1\nCurrLine=7\n");
        clearSounders();
        tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
        // Pinging and logging are both taken from the row. An idle row therefore only stores the
        // number and sends nothing to the CCU.
        r.pinging = row.logging;
        r.logging = row.logging;
        sender.clear();
        // setLineNumber returns 1 in every row, including the rows whose text changes nothing.
        EXPECT_EQ(control().setLineNumber(QString::fromLatin1(row.text)), 1);
        EXPECT_EQ(storedLine("XJ1810_5"), row.storedAfter);
        // The line goes out as sentence 20: type_serial from the sounder, the line padded to four
        // digits, and disk flag 0.
        EXPECT_EQ(ccu(), row.toCcu);
    }
}

TEST_F(ControlTest, TheLineIsKeptInTheGroupOfTheSounderMadeCurrentBeforeTheOperatorGuiHeardOfIt)
{
    // The file holds a line per group and no ungrouped CurrLine key.
    writeSurvey("[XJ1810_5]\nCurrLine=7\n[XJ3020_7]\nCurrLine=3\n");
    addSounder("XJ1810_5", Type1500, 5);
    addSounder("XJ3020_7", WcolType, 7);
    // As detection and the pages' sounder check make a sounder current.
    ASSERT_TRUE(m_map->selectActiveSounder(WcolType, 7));

    EXPECT_EQ(control().setLineNumber(QStringLiteral("12")), 1);

    // 12 lands in XJ3020_7, the group of the sounder the map selected, not the first sounder
    // added, whose line stays 7. No ungrouped key is created either.
    EXPECT_EQ(storedLine("XJ3020_7"), 12);
    EXPECT_EQ(storedLine("XJ1810_5"), 7);
    EXPECT_FALSE(QSettings(surveyFile(), QSettings::IniFormat).contains("CurrLine"));
}

TEST_F(ControlTest, ANewLineAdvancesEveryLoggingSounderOnTheCurrentGroup)
{
    tagSESounderStat &first = addSounder("XJ1810_5", Type1500, 5);
    tagSESounderStat &second = addSounder("XJ3020_7", WcolType, 7);
    // A third sounder pings without logging and has a model the table does not know. It shows how
    // a non-logging sounder is treated on a new line.
    tagSESounderStat &pinging = addSounder("S", UnknownType, 9);
    first.logging = first.pinging = true;
    second.logging = second.pinging = true;
    pinging.pinging = true;
    sender.clear();

    EXPECT_EQ(control().fnIncrLineCnt(), 1);

    // The counter starts from 7 and advances once per logging sounder, so the first gets 0008 and
    // the second 0009. The pinging-only sounder gets ping-only sentence 21, whose line field is
    // always 9999.
    EXPECT_EQ(ccu(), (std::vector<std::string>{"$ORHYX,20,1810_5:0008,0\n\r", "$ORHYX,20,3020_7:0009,0\n\r",
                                               "$ORHYX,21,5555_9:9999,0\n\r"}));
    // The last value, 9, is stored in the group of the current sounder.
    EXPECT_EQ(storedLine("XJ1810_5"), 9);
    std::vector<std::string> lineNotices;
    // Only the line notices (451,457) are kept from the operator GUI traffic. They go only to
    // logging sounders, one each, with the same padded line and a trailing 1.
    for (const std::string &s : sender.sentTo(OperatorGui))
        if (s.rfind("$ORHYX,451,457,", 0) == 0)
            lineNotices.push_back(s);
    EXPECT_EQ(lineNotices, (std::vector<std::string>{"$ORHYX,451,457,default:XJ1810_5,0008,1\n\r",
                                                     "$ORHYX,451,457,default:XJ3020_7,0009,1\n\r"}));
    EXPECT_TRUE(control().lineTimer().isActive());
}

TEST_F(ControlTest, TheLineIntervalComesFromTheTokenStoreOrIsHalfAnHour)
{
    addSounder("XJ1810_5", Type1500, 5);
    const struct
    {
        int seconds;
        int expectedMs;
    } rows[] = {{60, 60000}, {0, 1800000}, {-5, 1800000}};
    // The control is not remade between rows. The interval therefore has to be read from the token
    // store at each new line. Zero and negative seconds fall back to 1800000 ms.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.seconds);
        ASSERT_EQ(m_tokens->setToken("MAIN_W_LINE_CNT_TIMEOUT", row.seconds), 0);
        control().fnIncrLineCnt();
        EXPECT_EQ(control().lineTimer().interval(), row.expectedMs);
    }
}

TEST_F(ControlTest, TheTimeLeftOnALineIsToldOnceForEveryChange)
{
    // With 150 s per line, minutes are shown as whole minutes left plus one, right-aligned in
    // three places. At the start 150000 ms shows 3, after 1 s it is still 3, and after 61 s 89000
    // ms shows 2.
    ASSERT_EQ(m_tokens->setToken("MAIN_W_LINE_CNT_TIMEOUT", 150), 0);
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    const auto notices = [&] {
        std::vector<std::string> out;
        for (const std::string &s : sender.sentTo(OperatorGui))
            if (s.rfind("$ORHYX,451,459,", 0) == 0)
                out.push_back(s);
        return out;
    };

    // Not logging: nothing to tell, and nothing was told before.
    control().onPing(true, false, false);
    sender.clear();
    control().reportRemainingLineTime();
    EXPECT_TRUE(notices().empty());

    control().onLog(false, false);
    EXPECT_TRUE(r.logging);
    sender.clear();
    control().reportRemainingLineTime();
    // This 3 repeats the last value, so no second notice may appear.
    clock.advance(1000);
    control().reportRemainingLineTime();
    clock.advance(60000);
    control().reportRemainingLineTime();
    // After 151 s the line is past its end and the notice shows 0.
    clock.advance(90000);
    control().reportRemainingLineTime();
    EXPECT_EQ(notices(), (std::vector<std::string>{"$ORHYX,451,459,default:XJ1810_5,  3,1\n\r",
                                                   "$ORHYX,451,459,default:XJ1810_5,  2,1\n\r",
                                                   "$ORHYX,451,459,default:XJ1810_5,  0,1\n\r"}));
    // Reporting does not write the minutes into the updater's configuration.
    EXPECT_EQ(updater().config().lineCountMinutes, 0);
    // The boundaries of the rounding: 59999 ms is still in the first minute and shows 1, while
    // exactly 60000 ms shows 2.
    EXPECT_EQ(remainingLineText(59999), "  1");
    EXPECT_EQ(remainingLineText(60000), "  2");
}

TEST_F(ControlTest, ANewSoundSpeedProfileStartsALineOnlyWhenTheTokenSaysSo)
{
    tagSESounderStat &r = addSounder("XJ1810_5", Type1500, 5);
    r.logging = r.pinging = true;
    sender.clear();
    // generateNewLine returns 0 whether or not it starts a line. Only the CCU traffic shows the
    // difference the token makes.
    EXPECT_EQ(control().generateNewLine(), 0);
    EXPECT_TRUE(ccu().empty());

    ASSERT_EQ(m_tokens->setToken("SVP_GENERATE_NEW_LINE", 1), 0);
    EXPECT_EQ(control().generateNewLine(), 0);
    EXPECT_EQ(ccu(), std::vector<std::string>{"$ORHYX,20,1810_5:0008,0\n\r"});
}

TEST_F(ControlTest, AtShutdownEveryLoggingSounderCountsItsLastLine)
{
    tagSESounderStat &first = addSounder("XJ1810_5", Type1500, 5);
    tagSESounderStat &second = addSounder("XJ3020_7", WcolType, 7);
    addSounder("S", UnknownType, 9);
    first.logging = true;
    second.logging = true;
    // The two logging sounders each count one line, taking the counter from 7 to 9 in the current
    // group. The third sounder does not log and does not count.
    control().closeLoggingLines();
    EXPECT_EQ(storedLine("XJ1810_5"), 9);
}

} // namespace
