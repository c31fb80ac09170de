#include "platform/DriveMap.h"

#include "platform/Separators.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace {

const char *const driveMapVariable = "CORVANE_DRIVE_MAP";

QString withoutTrailingSlashes(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

bool isDriveLetter(QChar c)
{
    const ushort u = c.toUpper().unicode();
    return u >= 'A' && u <= 'Z';
}

} // namespace

CDriveMap::CDriveMap()
{
    setDrive(QLatin1Char('C'), QStringLiteral("/"));
}

void CDriveMap::setDrive(QChar letter, const QString &folder)
{
    m_folders.insert(letter.toUpper(), withoutTrailingSlashes(folder));
}

CDriveMap CDriveMap::fromText(const QString &text)
{
    CDriveMap result;
    const QStringList entries = text.split(QLatin1Char(';'));
    for (const QString &rawEntry : entries) {
        const QString entry = rawEntry.trimmed();
        if (entry.isEmpty())
            continue;
        const int eq = entry.indexOf(QLatin1Char('='));
        QString letter = eq < 0 ? QString() : entry.left(eq).trimmed();
        if (letter.endsWith(QLatin1Char(':')))
            letter.chop(1);
        const QString folder = eq < 0 ? QString() : platform::toSlashes(entry.mid(eq + 1).trimmed());
        if (letter.size() != 1 || !isDriveLetter(letter.at(0))) {
            qWarning("Drive map: entry \"%s\" is not LETTER=/folder; skipped",
                     qPrintable(entry));
            continue;
        }
        if (!folder.startsWith(QLatin1Char('/'))) {
            qWarning("Drive map: entry \"%s\" does not name an absolute folder; skipped",
                     qPrintable(entry));
            continue;
        }
        result.setDrive(letter.at(0), folder);
    }
    return result;
}

CDriveMap CDriveMap::fromEnvironment()
{
    // Parsed again only when the variable changes, so a bad entry is reported
    // once and not on every file the program touches.
    static QMutex mutex;
    static bool parsed = false;
    static QString parsedText;
    static CDriveMap parsedMap;

    const QString text = qEnvironmentVariable(driveMapVariable);
    QMutexLocker locker(&mutex);
    if (!parsed || text != parsedText) {
        parsedMap = fromText(text);
        parsedText = text;
        parsed = true;
    }
    return parsedMap;
}

bool CDriveMap::hasDrive(QChar letter) const
{
    return m_folders.contains(letter.toUpper());
}

QString CDriveMap::folderFor(QChar letter) const
{
    return m_folders.value(letter.toUpper());
}

QList<QChar> CDriveMap::letters() const
{
    return m_folders.keys();
}

bool CDriveMap::isDrivePath(const QString &path)
{
    return path.size() >= 2 && isDriveLetter(path.at(0)) && path.at(1) == QLatin1Char(':');
}

QString CDriveMap::map(const QString &path) const
{
    const QString slashed = platform::toSlashes(path);
    if (!isDrivePath(slashed))
        return slashed;

    const QChar letter = slashed.at(0).toUpper();
    if (!hasDrive(letter)) {
        qWarning("Drive map: no folder for drive %c: (path \"%s\"); set %s",
                 char(letter.unicode()), qPrintable(path), driveMapVariable);
        return QString();
    }

    QString rest = slashed.mid(2);
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    const QString folder = folderFor(letter);
    if (rest.isEmpty())
        return slashed.size() > 2 && folder != QLatin1String("/") ? folder + QLatin1Char('/') : folder;
    return folder == QLatin1String("/") ? folder + rest : folder + QLatin1Char('/') + rest;
}
