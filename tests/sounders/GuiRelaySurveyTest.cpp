// The survey field of the main window: its status sentences, the grid folder
// of the record, and the folders registered with the remote file collector.
#include "GuiRelayFixture.h"

#include "support/MessageCapture.h"

namespace {

class GuiRelaySurvey : public GuiRelayTest
{
protected:
    void SetUp() override
    {
        GuiRelayTest::SetUp();
        if (HasFatalFailure())
            return;
        // The roots are written with forward slashes and a trailing slash. The sentences below
        // expect backslash paths, so "C:/hyxdata/grids/" with SurveyA becomes
        // "C:\hyxdata\grids\SurveyA".
        writeFile("SurveyInfo.ini", "[Common]\nRawDataRoot=C:/hyxdata/raw/\nGridDataRoot=C:/hyxdata/grids/\n"
                                    "[XJ2040_1187]\nCurrentSurvey=SurveyA\n");
        addSounder("XJ2040_1187", 2040, 1187, "10.0.0.5");
    }

    // The survey field, after a status text has made the sounder current.
    bool showSurvey(const QString &value)
    {
        // The status text ",XJ2040_1187" makes the sounder current. The sender is then cleared, so
        // only what the survey page produces is counted.
        update(2040, 1187, QString(), QStringLiteral(",XJ2040_1187"));
        sender.clear();
        return update(2040, 1187, textField("SURVEY_NAME_TEXT", "1", value), QString());
    }
};

TEST_F(GuiRelaySurvey, SentencesNameTheSurveysAndTheGridFolder)
{
    make();
    EXPECT_TRUE(showSurvey("SurveyA,Old1:Old2"));
    const std::vector<std::string> sent = sentToGui();
    // Three sentences are expected: the survey list, with the comma-separated value colon-joined;
    // the current survey with its grid folder; and the GUI configuration carrying that grid
    // folder.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "$ORHYX,451,460,default:XJ2040_1187,SurveyA:Old1:Old2,1\n\r");
    EXPECT_EQ(sent[1], "$ORHYX,451,461,default:XJ2040_1187,SurveyA,C:\\hyxdata\\grids\\SurveyA,1\n\r");
    EXPECT_NE(sent[2].find(",C:\\hyxdata\\grids\\SurveyA,"), std::string::npos) << sent[2];
    // Not a remote vessel: nothing is registered.
    EXPECT_TRUE(collector->calls.empty());

    EXPECT_TRUE(showSurvey("SurveyA"));
    EXPECT_EQ(sentToGui().at(0), "$ORHYX,451,460,default:XJ2040_1187,SurveyA,1\n\r");

    // Without a value there is no grid folder.
    EXPECT_TRUE(showSurvey(""));
    EXPECT_EQ(sentToGui().at(1), "$ORHYX,451,461,default:XJ2040_1187,,,1\n\r");
    // With no survey, the grid folder field right after the 30 line-count minutes and the empty
    // extra list is also empty.
    EXPECT_NE(lastGuiConf().find(",30,,,"), std::string::npos) << lastGuiConf();
}

TEST_F(GuiRelaySurvey, RemoteVesselRegistersTheFoldersAndWithdrawsTheOldOnes)
{
    // Remote mode 2 with CreateXYZ true registers raw data types 1 and 2, the tracks folder as
    // type 4, the terrain folder, and the lower-case xyz folder as type 6.
    writeFile("gui.ini", "[REMOTESETTINGS]\nCreateXYZ=true\n");
    make(2);
    EXPECT_TRUE(showSurvey("SurveyA"));
    EXPECT_EQ(collector->calls, (std::vector<QString>{
                                    "set 1 C:\\hyxdata\\raw\\SurveyA",
                                    "set 2 C:\\hyxdata\\raw\\SurveyA",
                                    "set 4 C:\\hyxdata\\grids\\SurveyA/tracks",
                                    "terrain C:\\hyxdata\\grids\\SurveyA",
                                    "set 6 c:\\hyxdata\\xyz\\SurveyA",
                                }));

    // Another survey: everything of the old one is withdrawn first.
    collector->calls.clear();
    // CreateXYZ is now false, so no type 6 folder is set. The withdrawals for SurveyA come before
    // the registrations for SurveyB.
    writeFile("gui.ini", "[REMOTESETTINGS]\nCreateXYZ=false\n");
    // The sounder's settings are reloaded so the store picks up the changed survey before SurveyB
    // is made current.
    survey().loadSounderSettings("XJ2040_1187");
    survey().setCurrentSurvey("SurveyB");
    EXPECT_TRUE(showSurvey("SurveyB"));
    EXPECT_EQ(collector->calls, (std::vector<QString>{
                                    "remove 1 C:\\hyxdata\\raw\\SurveyA",
                                    "remove 2 C:\\hyxdata\\raw\\SurveyA",
                                    "remove 4 C:\\hyxdata\\grids\\SurveyA/tracks",
                                    "set 1 C:\\hyxdata\\raw\\SurveyB",
                                    "set 2 C:\\hyxdata\\raw\\SurveyB",
                                    "set 4 C:\\hyxdata\\grids\\SurveyB/tracks",
                                    "terrain C:\\hyxdata\\grids\\SurveyB",
                                }));

    // Same survey, raw data elsewhere: only the raw data folders move.
    collector->calls.clear();
    // The C++ literal is D:\\raw//. Doubled and trailing separators collapse, giving
    // "D:\raw\SurveyB". Only types 1 and 2 are withdrawn, while tracks and terrain are set again
    // without a removal.
    survey().setRawDataRoot("D:\\\\raw//");
    EXPECT_TRUE(showSurvey("SurveyB"));
    EXPECT_EQ(collector->calls, (std::vector<QString>{
                                    "remove 1 C:\\hyxdata\\raw\\SurveyB",
                                    "remove 2 C:\\hyxdata\\raw\\SurveyB",
                                    "set 1 D:\\raw\\SurveyB",
                                    "set 2 D:\\raw\\SurveyB",
                                    "set 4 C:\\hyxdata\\grids\\SurveyB/tracks",
                                    "terrain C:\\hyxdata\\grids\\SurveyB",
                                }));
}

TEST_F(GuiRelaySurvey, RemoteVesselWithoutFacadeSendsNoConfiguration)
{
    // Remote mode with no proxy makes the update return false and send nothing to the GUI. It logs
    // the missing facade instead.
    make(2, nullptr);
    CMessageCapture messages;
    EXPECT_FALSE(showSurvey("SurveyA"));
    EXPECT_TRUE(sentToGui().empty());
    EXPECT_TRUE(messages.contains("CHtmlInterfForParam::fnUpdateQaMainappRT(): No instance for CHYXProxy"));
}

} // namespace
