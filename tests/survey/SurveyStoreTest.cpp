/*
 * Tests how CSurveyData handles its file. It covers installing the default SurveyInfo.ini and
 * projection files, reading absent or non-numeric keys, and the Common keys that follow from one
 * another. It also covers several objects and processes sharing one file, and a write that fails
 * partway. Values are checked both through the getters and by parsing the file again with
 * storedValue, so each check sees the disk. In these tests each setter that is checked writes at
 * once by replacing the file, and it starts from the file's current text. So keys written
 * meanwhile by another object or process survive, and a failed write leaves the old file in place.
 */
#include "survey/CSurveyData.h"
#include "platform/SettingsIniFormat.h"

#include "SurveyFixture.h"
#include "support/EnvironmentGuard.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

class SurveyStore : public SurveyFixture
{
protected:
    QVariant storedValue(const QString &key) const
    {
        return platform::parseIniSettings(settingsText()).value(key);
    }
};

TEST_F(SurveyStore, StartUpCopiesTheBuiltInDefaultWithCrLfAndTheShippedProjections)
{
    CEnvironmentGuard environment;
    // The default install folder is looked up below ProgramData. It is pointed at the test folder,
    // and the upper-case variant is removed so only this one applies.
    environment.set("ProgramData", m_dir.path().toLocal8Bit());
    environment.unset("PROGRAMDATA");

    // 0 reports success; a folder that cannot be made gives -1, as a later test shows.
    ASSERT_EQ(CSurveyData::installDefaultFiles(), 0);
    const QString suiteFolder = m_dir.path() + QStringLiteral("/Orvalen Marine/ohyx/");
    EXPECT_EQ(CSurveyData::defaultFilePath(), suiteFolder + QStringLiteral("SurveyInfo.ini"));

    // The built-in default, byte for byte, with CRLF line ends and a final empty line.
    const QByteArray expected = "[Common]\r\n"
                                "RawDataRoot=C:/hyxdata/raw/\r\n"
                                "GridDataRoot=C:/hyxdata/grids/\r\n"
                                "CommonDataPath=C:/hyxdata/common/\r\n"
                                "RawdataLocationStructure=SURVEYNAME\r\n"
                                "RawFileNameStructure=CNT _ YEAR MONTH DAY _ HOUR MIN SEC _ SHIP\r\n"
                                "VesselName=Shipname\r\n"
                                "AppendName=false\r\n"
                                "LastUsedProj=Mercator\r\n"
                                "NumGridCells=512\r\n"
                                "CellSize12=100\r\n"
                                "CellSize18=500\r\n"
                                "CellSize20=1000\r\n"
                                "CellSize70=5000\r\n"
                                "\r\n";
    EXPECT_EQ(readAll(CSurveyData::defaultFilePath()), expected);
    // The copy must be writable by its owner so the setters can replace it.
    EXPECT_TRUE(QFileInfo(CSurveyData::defaultFilePath()).permissions() & QFileDevice::WriteOwner);

    // The default store is that file, and the default projection is offered.
    CSurveyData survey;
    EXPECT_EQ(survey.getVesselName(), QStringLiteral("Shipname"));
    EXPECT_EQ(survey.projectionDirectory(), suiteFolder + QStringLiteral("proj4"));
    EXPECT_EQ(survey.listProjections(), QStringList{QStringLiteral("Mercator")});
    survey.setVesselName(QStringLiteral("Written"));
    // lastWriteOk tells whether the last write reached the disk.
    EXPECT_TRUE(survey.lastWriteOk());
}

TEST_F(SurveyStore, StartUpLeavesExistingFilesAndReportsAFileItCannotMake)
{
    writeSettingsText("[Common]\nVesselName=Mine\n");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("proj4"))));

    // An existing settings file and an existing proj4 folder are left as they are, and the call
    // still returns 0.
    EXPECT_EQ(CSurveyData::installDefaultFiles(m_dir.path()), 0);
    EXPECT_EQ(settingsText(), QByteArray("[Common]\nVesselName=Mine\n"));
    EXPECT_TRUE(QDir(path(QStringLiteral("proj4"))).isEmpty());

    // A folder below a plain file cannot exist.
    writeSettingsText("plain file");
    CMessageCapture messages;
    // Making this folder fails because SurveyInfo.ini is a plain file, so the install returns -1
    // and reports it through the captured messages.
    EXPECT_EQ(CSurveyData::installDefaultFiles(path(QStringLiteral("SurveyInfo.ini/ohyx"))), -1);
    EXPECT_TRUE(messages.contains(QStringLiteral("No default survey settings to copy to ")));
}

TEST_F(SurveyStore, TheDefaultFilesAreMadeWritableAsTheUmaskAllows)
{
    // A data root shared by a group runs with umask 0007: what one member's
    // Corvane puts there, the next member must be able to change.
    const mode_t previous = ::umask(0007);
    const int result = CSurveyData::installDefaultFiles(m_dir.path());
    ::umask(previous);
    ASSERT_EQ(result, 0);
    const QStringList projections = QDir(path(QStringLiteral("proj4"))).entryList(QDir::Files);
    ASSERT_FALSE(projections.isEmpty());
    // Checks the settings file and one projection file.
    for (const QString &file : QStringList{QStringLiteral("SurveyInfo.ini"), "proj4/" + projections.first()}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path(file)).constData(), &info), 0) << file.toStdString();
        EXPECT_EQ(info.st_mode & 0777, 0660u) << file.toStdString();
    }
}

TEST_F(SurveyStore, AbsentKeysReadAsTheirDefaultsAndNonNumbersAsZero)
{
    // No file exists, so every getter returns its built-in default without creating the file.
    CSurveyData survey(settingsFile());
    EXPECT_EQ(survey.getRawDataRoot(), QStringLiteral("C:/hyxdata/raw/"));
    EXPECT_EQ(survey.getGridDataRoot(), QStringLiteral("C:/hyxdata/grids/"));
    EXPECT_EQ(survey.getCommonDataPath(), QStringLiteral("C:/hyxdata/common/"));
    EXPECT_EQ(survey.getRawdataLocationStructure(), QStringLiteral("SURVEYNAME"));
    EXPECT_EQ(survey.getVesselName(), QStringLiteral("SURVEYNAME"));
    EXPECT_FALSE(survey.getAppendName());
    EXPECT_EQ(survey.getNumGridCellsText(), QStringLiteral("512"));
    EXPECT_EQ(survey.getRawDataPath(), QStringLiteral("C:/hyxdata/raw//"));
    EXPECT_FALSE(QFileInfo::exists(settingsFile())) << "reading made the file";

    // The same object sees the new text, because each read goes to the file. A non-number reads as
    // 0, and a comma in an unquoted value stays text.
    writeSettingsText("[Common]\nNumGridCells=many\nVesselName=North, South\n");
    EXPECT_EQ(survey.getNumGridCellsText(), QStringLiteral("0"));
    EXPECT_EQ(survey.getVesselName(), QStringLiteral("North, South"));
}

TEST_F(SurveyStore, FileNameStructureFollowsAppendNameAndTheFolderStructureIsEdited)
{
    CSurveyData survey(settingsFile());
    // AppendName true adds " _ SHIP" to the file name structure; false leaves it without that
    // part.
    survey.setAppendName(true);
    EXPECT_EQ(storedValue(QStringLiteral("Common/RawFileNameStructure")).toString(),
              QStringLiteral("CNT _ YEAR MONTH DAY _ HOUR MIN SEC _ SHIP"));
    survey.setAppendName(false);
    survey.setVesselName(QStringLiteral("Polar Star"));
    EXPECT_EQ(storedValue(QStringLiteral("Common/RawFileNameStructure")).toString(),
              QStringLiteral("CNT _ YEAR MONTH DAY _ HOUR MIN SEC"));
    EXPECT_EQ(storedValue(QStringLiteral("Common/VesselName")).toString(), QStringLiteral("Polar Star"));
    EXPECT_EQ(storedValue(QStringLiteral("Common/AppendName")).toString(), QStringLiteral("false"));

    // Each known command appends one level, and an unknown one changes nothing. clear goes back to
    // SURVEYNAME, and each result is stored in Common.
    EXPECT_EQ(survey.editRawdataLocationStructure(QStringLiteral("data_structure_year")),
              QStringLiteral("SURVEYNAME/YEAR"));
    EXPECT_EQ(survey.editRawdataLocationStructure(QStringLiteral("data_structure_serial")),
              QStringLiteral("SURVEYNAME/YEAR/SERIALNUMBER"));
    EXPECT_EQ(survey.editRawdataLocationStructure(QStringLiteral("data_structure_nothing")),
              QStringLiteral("SURVEYNAME/YEAR/SERIALNUMBER"));
    EXPECT_EQ(survey.editRawdataLocationStructure(QStringLiteral("data_structure_day")),
              QStringLiteral("SURVEYNAME/YEAR/SERIALNUMBER/DAY"));
    EXPECT_EQ(survey.editRawdataLocationStructure(QStringLiteral("clear_data_structure")),
              QStringLiteral("SURVEYNAME"));
    EXPECT_EQ(storedValue(QStringLiteral("Common/RawdataLocationStructure")).toString(), QStringLiteral("SURVEYNAME"));
}

TEST_F(SurveyStore, ObjectsAndProcessesOnOneFileSeeEachOthersWrites)
{
    const QString group = QStringLiteral("XJ2040_1187");
    CSurveyData pages(settingsFile());
    CSurveyData json(settingsFile());

    // json reads the new root without reloading, since Common values come from the file.
    pages.setRawDataRoot(QStringLiteral("D:/raw/"));
    EXPECT_EQ(json.getRawDataRoot(), QStringLiteral("D:/raw/"));

    pages.loadSounderSettings(group);
    json.loadSounderSettings(group);
    json.setCurrentSurvey(QStringLiteral("Harbour"));
    json.setCurrentLine(41);
    // Group values are read on load, so pages must reload to see json's survey and line.
    pages.loadSounderSettings(group);
    EXPECT_EQ(pages.getCurrentSurvey(), QStringLiteral("Harbour"));
    EXPECT_EQ(pages.getCurrentLine(), 41);

    // An object saving what it loaded earlier does not undo the root another
    // object set since.
    json.setRawDataRoot(QStringLiteral("E:/raw/"));
    // pages loaded before json set E:/raw/, but its save does not write back the older root.
    pages.save();
    EXPECT_EQ(storedValue(QStringLiteral("Common/RawDataRoot")).toString(), QStringLiteral("E:/raw/"));

    // Another process replaces the file: the next read sees its text, and the
    // next write keeps its keys.
    QByteArray other = settingsText();
    other.replace("E:/raw/", "F:/somewhere/raw/");
    other += "\n[Other]\nKey=from another process\n";
    writeSettingsText(other);
    EXPECT_EQ(pages.getRawDataRoot(), QStringLiteral("F:/somewhere/raw/"));
    json.setVesselName(QStringLiteral("Merged"));
    EXPECT_EQ(storedValue(QStringLiteral("Other/Key")).toString(), QStringLiteral("from another process"));
    EXPECT_EQ(storedValue(QStringLiteral("Common/VesselName")).toString(), QStringLiteral("Merged"));
}

// Lowers the largest file this process may write, as a full disk would.
class FileSizeLimit
{
public:
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process. Only the soft limit is lowered, and the destructor puts back both the limit and the
    // handler.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

TEST_F(SurveyStore, AWriteThatFailsHalfwayLeavesTheOldFileAndIsMadeGoodLater)
{
    CSurveyData survey(settingsFile());
    survey.setVesselName(QStringLiteral("Before"));
    const QByteArray before = settingsText();
    ASSERT_FALSE(before.isEmpty());

    const QString longName(4000, QLatin1Char('x'));
    {
        CMessageCapture messages;
        // The limit sits 1024 bytes above the old file, below the size of a 4000-character name,
        // so the write fails partway.
        const FileSizeLimit limit(rlim_t(before.size()) + 1024);
        survey.setVesselName(longName);
        EXPECT_FALSE(survey.lastWriteOk());
        EXPECT_TRUE(messages.contains(QStringLiteral("could not be written")));
    }
    // The old text must still be there, and neither a temporary file nor a lock file may remain.
    EXPECT_EQ(settingsText(), before);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("SurveyInfo.ini")})
        << "a temporary or lock file was left behind";

    // The failed change was kept and goes with the next write.
    survey.setAppendName(true);
    EXPECT_TRUE(survey.lastWriteOk());
    EXPECT_EQ(storedValue(QStringLiteral("Common/VesselName")).toString(), longName);
    EXPECT_EQ(storedValue(QStringLiteral("Common/AppendName")).toString(), QStringLiteral("true"));
}

} // namespace
