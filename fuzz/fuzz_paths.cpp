// Paths taken from outside: a data root of the template page or a JSON POST,
// and a folder the directory page is asked to enter. Whatever the text, the
// drive map never gives a native path that leaves the folder of the path's
// drive, and the browse directory never leaves the mapped drives nor lists a
// folder name the page would show as two choices. The input is the path, then
// after a zero byte a second one to browse into from there.
#include "FuzzSupport.h"

#include "pages/survey/CSurveyBrowseDirectory.h"
#include "platform/DriveMap.h"
#include "platform/DrivePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// One small tree per process: drive C: with a folder whose name holds the
// listing's separator and a link that leads out of the drive; drive E: beside it.
const QString &tree()
{
    static const QString root = [] {
        const QString base = scratchFile("paths");
        QDir().mkpath(base + "/c/a,b");
        QDir().mkpath(base + "/c/plain/deep");
        QDir().mkpath(base + "/e/data");
        QDir().mkpath(base + "/outside");
        QFile::link(base + "/outside", base + "/c/link");
        return base;
    }();
    return root;
}

bool isInside(const QString &native, const QString &folder)
{
    return platform::isInsideFolder(QDir::cleanPath(native), QDir::cleanPath(folder));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const auto [first, second] = splitAtZero(fuzzBytes(data, size));
    const QString path = QString::fromUtf8(first.data(), int(first.size()));
    const QString next = QString::fromUtf8(second.data(), int(second.size()));

    const QString base = tree();
    const CDriveMap drives = CDriveMap::fromText("C=" + base + "/c;E=" + base + "/e");

    // The cleaned text climbs nowhere, and the drive map agrees with it.
    const std::optional<QString> cleaned = platform::cleanedDrivePath(path);
    if (CDriveMap::isDrivePath(path)) {
        FUZZ_CHECK(!cleaned || !cleaned->split(QLatin1Char('/')).contains(QStringLiteral("..")));
        const QString mapped = drives.map(path);
        FUZZ_CHECK(!cleaned == mapped.isEmpty() || !drives.hasDrive(path.at(0)));
        if (!mapped.isEmpty())
            FUZZ_CHECK(isInside(mapped, drives.folderFor(path.at(0))));
        const QString confined = drives.confinedPath(path);
        FUZZ_CHECK(confined.isEmpty() || confined == mapped);
    } else {
        FUZZ_CHECK(cleaned.has_value());
    }

    // Browsing: wherever the two steps lead, the folder is on a mapped drive
    // and every listed name is one choice of the page.
    CSurveyBrowseDirectory browse([drives] { return drives; });
    browse.cd(path);
    browse.cd(next);
    const QString where = drives.map(browse.absolutePath());
    FUZZ_CHECK(!where.isEmpty());
    const QString resolved = QFileInfo(where).canonicalFilePath();
    FUZZ_CHECK(isInside(resolved, QFileInfo(base + "/c").canonicalFilePath())
               || isInside(resolved, QFileInfo(base + "/e").canonicalFilePath()));
    for (const QString &entry : browse.listing().split(QLatin1Char(',')))
        FUZZ_CHECK(entry != QLatin1String("a") && entry != QLatin1String("b/") && !entry.contains(QLatin1Char('"')));
    return 0;
}
