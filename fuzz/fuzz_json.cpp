// The JSON files the program reads: the token cache every lookup decodes,
// PUVer.json and the edge connector's settings, all through the one reader
// that refuses repeated keys.
#include "FuzzSupport.h"

#include "db/CGetTokenJson.h"
#include "platform/JsonReader.h"
#include "remote/EdgeSettings.h"
#include "sounders/detection/PuSoftwareCheck.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>



namespace {

void checkReader(const QByteArray &bytes)
{
    const QJsonDocument document = platform::readJsonDocument(bytes);
    if (platform::repeatsJsonKey(bytes))
        FUZZ_CHECK(document.isNull());
    if (document.isNull())
        return;
    // Written out and read again, a document holds the same. (Compared as
    // variants: Qt 5 may order keys holding zero characters differently
    // after a second parse, which its own == counts as a difference.)
    const QByteArray written = document.toJson(QJsonDocument::Compact);
    FUZZ_CHECK(!platform::repeatsJsonKey(written));
    FUZZ_CHECK(platform::readJsonDocument(written).toVariant() == document.toVariant());
}

void checkTokenCache(const QByteArray &bytes)
{
    TokenMap first;
    if (!tokencache::decode(bytes, first))
        return;
    // A decoded cache written and read back keeps every token; a second
    // round changes nothing (the first may shorten floats to six digits).
    const QDateTime savedAt(QDate(2024, 1, 2), QTime(3, 4, 5));
    TokenMap second;
    FUZZ_CHECK(tokencache::decode(tokencache::encode(first, savedAt), second));
    FUZZ_CHECK(second.size() == first.size());
    for (const auto &[name, token] : first) {
        const auto it = second.find(name);
        FUZZ_CHECK(it != second.end());
        FUZZ_CHECK(it->second.type == token.type && it->second.description == token.description);
        FUZZ_CHECK(it->second.intValue == token.intValue && it->second.stringValue == token.stringValue);
    }
    TokenMap third;
    FUZZ_CHECK(tokencache::decode(tokencache::encode(second, savedAt), third));
    FUZZ_CHECK(third == second);
}

void checkFiles(const QByteArray &bytes)
{
    QFile file(scratchFile("file.json"));
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
    file.close();
    (void)readPuVerOverride(scratchFile("file.json"), QStringLiteral("XJ2040"));
    (void)remote::readVesselTopicId(scratchFile("file.json"));
    (void)remote::readAppSetting(QStringLiteral("EdgeConnector"), QStringLiteral("Host"), scratchFile("file.json"));
    QFile::remove(scratchFile("file.json"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    checkReader(bytes);
    checkTokenCache(bytes);
    // The file readers only add the file around the same reader.
    if (size > 0 && data[0] == '{')
        checkFiles(bytes);
    return 0;
}
