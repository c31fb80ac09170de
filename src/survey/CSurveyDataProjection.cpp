// The projection set-up files of CSurveyData: small text files in the
// projection directory, each naming the geographic reference system and a
// PROJ definition, and their installation into a survey's grid folder, where
// the grid processes read "hyx_projv6.txt".

#include "survey/CSurveyData.h"

#include "platform/DataFolders.h"
#include "platform/DriveMap.h"
#include "platform/DrivePath.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QLatin1String SetupSuffix(".projsetup");
const QLatin1String InstalledName("hyx_projv6.txt");
// Only a definition in centimetres suits the grids.
const QByteArray CentimetreUnits("+units=cm");
// A set-up file is three short lines; more than this is not one.
const qint64 SetupReadLimit = 64 * 1024;

QByteArray setupText(const QByteArray &definition)
{
    return QByteArrayLiteral("<HYX_Projection>\r\nEPSG:4326\r\n") + definition + QByteArrayLiteral("\r\n");
}

// Written aside and renamed into place, so a reader never sees half a file.
bool writeWholeFile(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // flush() is where a short write shows; commit() alone would miss it.
    if (file.write(text) != text.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// A save name typed by the operator is a file name in the projection
// directory, never a path out of it.
QString asFileName(QString name)
{
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isNull())
            c = QLatin1Char('_');
    }
    return name;
}

bool isPlainFileName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar());
}

} // namespace

QStringList CSurveyData::listProjections() const
{
    // By name, as the drop-down shows them; the order the file system lists
    // them in means nothing to the operator.
    const QFileInfoList entries = QDir(m_projectionDirectory)
                                      .entryInfoList({QStringLiteral("*") + SetupSuffix},
                                                     QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList names;
    for (const QFileInfo &entry : entries) {
        QFile file(entry.absoluteFilePath());
        if (file.open(QIODevice::ReadOnly) && !file.read(SetupReadLimit).contains(CentimetreUnits))
            continue;
        const QString fileName = entry.fileName();
        names.append(fileName.left(fileName.lastIndexOf(QLatin1Char('.'))));
    }
    return names;
}

QString CSurveyData::writeProjectionSetup(int zone, bool south, bool userDefined, const QString &userText,
                                          const QString &saveName) const
{
    QString result;
    if (zone > 0 || userDefined)
        QDir().mkpath(m_projectionDirectory);

    if (zone > 0) {
        const QString hemisphere = south ? QStringLiteral("S") : QStringLiteral("N");
        const QString path = m_projectionDirectory + QStringLiteral("/UTM%1").arg(zone) + hemisphere + SetupSuffix;
        if (!QFileInfo::exists(path)) {
            const QString definition = QStringLiteral("+proj=utm +zone=%1 %2 +approx +units=cm +ellps=WGS84")
                                           .arg(zone)
                                           .arg(south ? QStringLiteral("+south") : QStringLiteral("+north"));
            writeWholeFile(path, setupText(definition.toLocal8Bit()));
        }
        result = path;
    }

    if (userDefined) {
        const QString baseName = saveName.size() < 2 ? QStringLiteral("UserDef") : asFileName(saveName);
        const QString path = m_projectionDirectory + QLatin1Char('/') + baseName + SetupSuffix;
        qDebug().noquote() << "Making userproj " + userText + " File is " + path;
        if (!writeWholeFile(path, setupText(userText.toUtf8())))
            qDebug().noquote() << "Making userproj failed";
        result = path;
    }
    return result;
}

QString CSurveyData::installProjectionFile()
{
    const QString folderText = getGridDataRoot() + QLatin1Char('/') + m_currentSurvey;
    const QString destinationText = folderText + QLatin1Char('/') + InstalledName;

    // A grid root from the settings file may climb out of its drive
    // ("C:/../x", or through a link): the survey folder would then be made
    // outside every drive. A drive folder still to be made holds no link.
    const std::optional<QString> cleaned = platform::cleanedDrivePath(folderText);
    const CDriveMap drives = CDriveMap::fromEnvironment();
    const bool throughLink = cleaned && CDriveMap::isDrivePath(*cleaned)
        && QFileInfo(drives.folderFor(cleaned->at(0))).isDir() && drives.confinedPath(*cleaned).isEmpty();
    if (!cleaned || throughLink) {
        qWarning().noquote() << "Survey folder " + folderText + " leaves its drive; no projection installed";
        return destinationText;
    }
    // Empty when the drive letter is not mapped; the drive map has said so.
    const QString folder = platform::realPath(*cleaned, drives);
    if (folder.isEmpty())
        return destinationText;
    QDir().mkpath(folder);

    const QString destination = folder + QLatin1Char('/') + InstalledName;
    const QString source = m_projectionDirectory + QLatin1Char('/') + m_projection + SetupSuffix;
    // The projection of a survey is fixed when it starts: an installed file stays.
    if (isPlainFileName(m_projection) && !QFileInfo::exists(destination) && QFileInfo(source).isFile())
        QFile::copy(source, destination);
    return destinationText;
}
