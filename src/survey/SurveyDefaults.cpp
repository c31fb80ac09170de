// What the start-up puts in the suite data folder for the survey settings:
// the built-in SurveyInfo.ini and the projection set-up files shipped with it.

#include "survey/CSurveyData.h"

#include "platform/DataFolders.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// The resources of a static library are registered by hand, once.
static void registerSurveyResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(corvane_survey);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

const QLatin1String BuiltInSettings(":/SurveyInfo.ini");
const QLatin1String BuiltInProjections(":/survey/proj4");

// The copy is written afresh rather than copied with the resource's
// read-only mode: QFile creates a new file 0666 and leaves it to the umask, so
// that on a data root shared by a group (umask 0007) the next member can
// change it too.
bool copyWritable(const QString &source, const QString &destination)
{
    QFile from(source);
    QFile to(destination);
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray content = from.readAll();
    if (to.write(content) == content.size() && to.flush())
        return true;
    to.remove();
    return false;
}

} // namespace

int CSurveyData::installDefaultFiles()
{
    return installDefaultFiles(platform::suiteDataFolder());
}

int CSurveyData::installDefaultFiles(const QString &suiteFolder)
{
    registerSurveyResources();
    const QDir folder(suiteFolder);
    QDir().mkpath(folder.absolutePath());

    int result = 0;
    const QString settingsFile = folder.filePath(QStringLiteral("SurveyInfo.ini"));
    if (!QFileInfo::exists(settingsFile) && !copyWritable(BuiltInSettings, settingsFile)) {
        qWarning().noquote() << "No default survey settings to copy to " + settingsFile;
        result = -1;
    }

    // The shipped projections go in once, with the folder; after that the
    // folder is the operator's, and a set-up file removed stays removed.
    const QString projectionFolder = folder.filePath(QStringLiteral("proj4"));
    if (!QFileInfo::exists(projectionFolder)) {
        QDir().mkpath(projectionFolder);
        QDirIterator shipped(BuiltInProjections, QDir::Files);
        while (shipped.hasNext()) {
            const QString source = shipped.next();
            const QString destination = projectionFolder + QLatin1Char('/') + shipped.fileName();
            if (!copyWritable(source, destination))
                qWarning().noquote() << "Could not install the projection set-up " + destination;
        }
    }
    return result;
}
