/*
 * Decides whether a processing unit's CPU version meets the minimum for its type. isSupportedPU
 * takes the built-in minimum and its PUVer.json key from the model table. It lets
 * readPuVerOverride replace that minimum with the file's entry for the key, then compares the
 * parsed version against it. The file is opened again on every call.
 */
#include "sounders/detection/PuSoftwareCheck.h"

#include "platform/DataFolders.h"
#include "platform/JsonReader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QtGlobal>

#include <charconv>

namespace {

// PUVer.json is a short list written by an installer; anything far larger is
// not that file and is not read into memory.
constexpr qint64 kPuVerFileMax = 1024 * 1024;

int partOrZero(std::string_view part)
{
    int value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Example: "3b" gives 3, while "x" or an empty part gives 0.
    return error == std::errc() && end != part.data() ? value : 0;
}

} // namespace

tagPuVersion parsePuVersion(std::string_view text)
{
    int parts[3] = {0, 0, 0};
    for (int &part : parts) {
        const std::size_t dot = text.find('.');
        part = partOrZero(text.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return {parts[0], parts[1], parts[2]};
}

std::optional<tagPuVersion> readPuVerOverride(const QString &path, const QString &modelKey)
{
    // An empty key matches no entry, so the file is not opened.
    if (modelKey.isEmpty())
        return std::nullopt;
    QFile file(path);
    // A file that cannot be opened, or one over a mebibyte, gives absent.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kPuVerFileMax)
        return std::nullopt;
    const QJsonDocument document = platform::readJsonDocument(file.read(kPuVerFileMax));
    if (!document.isObject())
        return std::nullopt;
    const QJsonArray entries = document.object().value(QStringLiteral("PUVer")).toArray();
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        const QJsonValue model = object.value(QStringLiteral("Model"));
        const QJsonValue version = object.value(QStringLiteral("CPUVer"));
        // Entries whose Model or CPUVer is not a string are passed over, and the first match wins.
        if (model.isString() && model.toString() == modelKey && version.isString())
            return parsePuVersion(version.toString().toStdString());
    }
    return std::nullopt;
}

QString puVerPath()
{
    return platform::suiteDataFolder() + QStringLiteral("PUVer.json");
}

bool isSupportedPU(int soundertype, std::string_view cpuVersion, const QString &puVerFile)
{
    // Only presence is tested, so an empty SKIPPUTST also skips the check.
    if (qEnvironmentVariableIsSet("SKIPPUTST"))
        return true;
    const std::optional<tagMinimumPuVersion> builtIn = minimumPuVersion(soundertype);
    if (!builtIn)
        return false;
    // Example: a table minimum of 2.2.0 for key XJ2042, lowered to 2.1.0 in the file, lets CPU
    // version 2.1.5 pass.
    const tagPuVersion minimum = readPuVerOverride(puVerFile, builtIn->puVerKey).value_or(builtIn->version);
    // A version equal to the minimum passes.
    return !(parsePuVersion(cpuVersion) < minimum);
}

bool isSupportedPU(int soundertype, std::string_view cpuVersion)
{
    return isSupportedPU(soundertype, cpuVersion, puVerPath());
}
