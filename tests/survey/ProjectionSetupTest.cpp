#include "survey/CSurveyData.h"

#include "SurveyFixture.h"
#include "support/EnvironmentGuard.h"
#include "support/MessageCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A centimetre Mercator set-up in the expected layout: a header line, an EPSG line and a proj
// string, each ended by CRLF.
const QByteArray MercatorText =
    "<HYX_Projection>\r\nEPSG:4326\r\n+proj=merc +lon_0=0 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +units=cm\r\n";

class ProjectionSetup : public SurveyFixture
{
protected:
    QString projectionFile(const QString &name) const { return path(QStringLiteral("proj4/") + name); }

    // ASSERT_TRUE in a void helper only returns from the helper, so the calling test goes on after
    // a failed open.
    void writeFile(const QString &filePath, const QByteArray &text) const
    {
        QDir().mkpath(QFileInfo(filePath).absolutePath());
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Each test gets a fresh survey object on the fixture's settings file.
    CSurveyData m_survey{settingsFile()};
};

TEST_F(ProjectionSetup, AUtmFileIsWrittenOnceAndNeverOverwritten)
{
    const QString expectedPath = projectionFile(QStringLiteral("UTM32N.projsetup"));
    // Zone 32, northern, with no user projection: the answer is the UTM file named from zone and
    // hemisphere, UTM32N.
    EXPECT_EQ(m_survey.writeProjectionSetup(32, false, false, QString(), QString()), expectedPath);
    EXPECT_EQ(readAll(expectedPath),
              QByteArray("<HYX_Projection>\r\nEPSG:4326\r\n+proj=utm +zone=32 +north +approx +units=cm +ellps=WGS84\r\n"));

    // Replacing the text shows that a second call keeps an existing file untouched.
    writeFile(expectedPath, "edited by the operator");
    EXPECT_EQ(m_survey.writeProjectionSetup(32, false, false, QString(), QString()), expectedPath);
    EXPECT_EQ(readAll(expectedPath), QByteArray("edited by the operator"));

    const QString south = projectionFile(QStringLiteral("UTM7S.projsetup"));
    // The second argument picks the southern hemisphere, giving the S suffix in the name and
    // +south in the text.
    EXPECT_EQ(m_survey.writeProjectionSetup(7, true, false, QString(), QString()), south);
    EXPECT_TRUE(readAll(south).contains("+proj=utm +zone=7 +south +approx"));
}

TEST_F(ProjectionSetup, AUserProjectionIsWrittenUnderItsSaveNameInsideTheProjectionDirectory)
{
    const QString userText = QStringLiteral("+proj=stere +lat_0=90 +units=cm +ellps=WGS84");
    struct Case
    {
        const char *saveName;
        const char *fileName;
    };
    // Save names of one character or none fall back to UserDef, and slashes become underscores so
    // the name stays a single file inside proj4.
    const Case cases[] = {
        {"A", "UserDef.projsetup"},
        {"", "UserDef.projsetup"},
        {"Harbour", "Harbour.projsetup"},
        {"../../escape", ".._.._escape.projsetup"},
    };
    for (const Case &c : cases) {
        // A fresh capture for each case, since constructing one clears what earlier cases logged.
        CMessageCapture messages;
        const QString expectedPath = projectionFile(QLatin1String(c.fileName));
        EXPECT_EQ(m_survey.writeProjectionSetup(0, false, true, userText, QLatin1String(c.saveName)), expectedPath)
            << c.saveName;
        EXPECT_EQ(readAll(expectedPath), "<HYX_Projection>\r\nEPSG:4326\r\n" + userText.toUtf8() + "\r\n")
            << c.saveName;
        EXPECT_TRUE(messages.contains(QStringLiteral("Making userproj ") + userText + QStringLiteral(" File is ")
                                      + expectedPath));
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escape.projsetup"))));

    // Both at once: the user file is the answer, and both are written.
    EXPECT_EQ(m_survey.writeProjectionSetup(33, false, true, userText, QStringLiteral("Both")),
              projectionFile(QStringLiteral("Both.projsetup")));
    EXPECT_TRUE(QFileInfo::exists(projectionFile(QStringLiteral("UTM33N.projsetup"))));
}

TEST_F(ProjectionSetup, NothingToWriteGivesAnEmptyPathAndAFailedWriteIsLogged)
{
    // Zone 0 with no user projection asks for nothing, so not even the proj4 directory is created.
    EXPECT_EQ(m_survey.writeProjectionSetup(0, true, false, QStringLiteral("+proj=x"), QStringLiteral("Name")),
              QString());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("proj4"))));

    // A directory where the file should go.
    ASSERT_TRUE(QDir().mkpath(projectionFile(QStringLiteral("Blocked.projsetup"))));
    CMessageCapture messages;
    // The path is returned even though the write failed; only the log shows the failure.
    EXPECT_EQ(m_survey.writeProjectionSetup(0, false, true, QStringLiteral("+proj=x"), QStringLiteral("Blocked")),
              projectionFile(QStringLiteral("Blocked.projsetup")));
    EXPECT_TRUE(messages.contains(QStringLiteral("Making userproj failed")));
}

TEST_F(ProjectionSetup, OnlyCentimetreSetupsAreListed)
{
    // Only .projsetup files whose text has +units=cm are listed, by base name in the order shown,
    // capitals first. Metres has +units=m, notes.txt has another suffix, the directory is skipped,
    // and dotted.name keeps its inner dot.
    writeFile(projectionFile(QStringLiteral("Mercator.projsetup")), MercatorText);
    writeFile(projectionFile(QStringLiteral("UTM32N.projsetup")), "x\r\ny\r\n+proj=utm +zone=32 +units=cm\r\n");
    writeFile(projectionFile(QStringLiteral("Metres.projsetup")), "x\r\ny\r\n+proj=utm +zone=32 +units=m\r\n");
    writeFile(projectionFile(QStringLiteral("dotted.name.projsetup")), "+units=cm");
    writeFile(projectionFile(QStringLiteral("notes.txt")), "+units=cm");
    ASSERT_TRUE(QDir().mkpath(projectionFile(QStringLiteral("Folder.projsetup"))));
    // A file that cannot be opened is offered all the same.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), projectionFile(QStringLiteral("Broken.projsetup"))));

    EXPECT_EQ(m_survey.listProjections(),
              (QStringList{QStringLiteral("Broken"), QStringLiteral("Mercator"), QStringLiteral("UTM32N"),
                           QStringLiteral("dotted.name")}));
}

TEST_F(ProjectionSetup, TheProjectionOfASurveyIsInstalledInItsGridFolderOnce)
{
    // The guard restores the drive map when the test ends.
    CEnvironmentGuard environment;
    // Maps drive letter D to a folder under the fixture, so D:/grids/ paths land in drive/grids.
    environment.set("CORVANE_DRIVE_MAP", ("D=" + path(QStringLiteral("drive"))).toLocal8Bit());
    writeFile(projectionFile(QStringLiteral("Mercator.projsetup")), MercatorText);
    writeFile(projectionFile(QStringLiteral("UTM32N.projsetup")), "utm");

    m_survey.setGridDataRoot(QStringLiteral("D:/grids/"));
    m_survey.loadSounderSettings(QStringLiteral("XJ2040_1187"));
    m_survey.setCurrentSurvey(QStringLiteral("Bay"));
    m_survey.setProjection(QStringLiteral("Mercator"));

    const QString installed = path(QStringLiteral("drive/grids/Bay/hyx_projv6.txt"));
    // The answer keeps the drive form, with a doubled slash from the root's trailing slash, while
    // the file itself is written through the mapping.
    EXPECT_EQ(m_survey.installProjectionFile(), QStringLiteral("D:/grids//Bay/hyx_projv6.txt"));
    EXPECT_EQ(readAll(installed), MercatorText);

    // Starting the survey again after the projection changed keeps the first.
    m_survey.setProjection(QStringLiteral("UTM32N"));
    // Only the kept content is checked here, not the returned path.
    m_survey.installProjectionFile();
    EXPECT_EQ(readAll(installed), MercatorText);

    // Without its set-up file the folder is still made and nothing copied; a
    // name that is a path reaches no file outside the projection directory.
    const struct
    {
        const char *survey;
        const char *projection;
    } missing[] = {{"Cove", "Nowhere"}, {"Reef", "../Outside"}};
    // A real file beside proj4, where ../Outside would reach it if the projection name were taken
    // as a path.
    writeFile(path(QStringLiteral("Outside.projsetup")), MercatorText);
    for (const auto &m : missing) {
        m_survey.setCurrentSurvey(QLatin1String(m.survey));
        m_survey.setProjection(QLatin1String(m.projection));
        const QString folder = path(QStringLiteral("drive/grids/") + QLatin1String(m.survey));
        // The path is returned even though nothing was copied.
        EXPECT_EQ(m_survey.installProjectionFile(),
                  QStringLiteral("D:/grids//") + QLatin1String(m.survey) + QStringLiteral("/hyx_projv6.txt"));
        EXPECT_TRUE(QFileInfo(folder).isDir()) << m.survey;
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/hyx_projv6.txt"))) << m.projection;
    }
}

} // namespace
