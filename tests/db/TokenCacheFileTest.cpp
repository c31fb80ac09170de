// Whether the token cache is still the version the store read: every kind of
// change another process can make must be seen, and only a version that is
// really unchanged may be skipped.
#include "TokenFixture.h"

#include "db/CTokenCacheFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// As the suite's writers save: aside, then renamed over the file.
bool replaceFile(const QString &path, const QByteArray &bytes)
{
    const QString aside = path + QStringLiteral(".new");
    return writeFile(aside, bytes) && std::rename(QFile::encodeName(aside), QFile::encodeName(path)) == 0;
}

struct tagReading
{
    bool ok = false;
    bool unchanged = false;
    QByteArray bytes;
};

tagReading readOnce(CTokenCacheFile &cache, const QString &path)
{
    tagReading reading;
    reading.ok = cache.read(QFile::encodeName(path).toStdString(), reading.unchanged, reading.bytes);
    return reading;
}

} // namespace

TEST(TokenCacheFile, OnlyTheAcceptedVersionIsSkipped)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("HYXTokens.json"));

    // Old enough the moment it is read: every version can be trusted.
    CTokenCacheFile cache(0);
    EXPECT_FALSE(readOnce(cache, path).ok) << "no file yet";

    ASSERT_TRUE(writeFile(path, "version one"));
    tagReading first = readOnce(cache, path);
    ASSERT_TRUE(first.ok);
    EXPECT_FALSE(first.unchanged);
    EXPECT_EQ(first.bytes, "version one");
    // Read but not accepted (the parse failed, say): read again.
    EXPECT_FALSE(readOnce(cache, path).unchanged);
    cache.accept();
    EXPECT_TRUE(readOnce(cache, path).unchanged);
    EXPECT_TRUE(readOnce(cache, path).unchanged);

    struct Change
    {
        const char *what;
        QByteArray bytes;
        bool (*apply)(const QString &, const QByteArray &);
    };
    const Change changes[] = {
        {"replaced by rename, same size", "version two", replaceFile},
        {"rewritten in place, other size", "version three!", writeFile},
        {"deleted and written anew", "version 4",
         [](const QString &p, const QByteArray &b) { return QFile::remove(p) && writeFile(p, b); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(change.apply(path, change.bytes));
        const tagReading reading = readOnce(cache, path);
        ASSERT_TRUE(reading.ok);
        EXPECT_FALSE(reading.unchanged);
        EXPECT_EQ(reading.bytes, change.bytes);
        cache.accept();
        EXPECT_TRUE(readOnce(cache, path).unchanged);
    }

    // The store's map changed: no version matches it any more.
    cache.forget();
    EXPECT_FALSE(readOnce(cache, path).unchanged);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(readOnce(cache, path).ok);
}

// The store sees a same-size rewrite in place made right after its lookup, as
// it did when it parsed the cache on every lookup: the inode alone does not
// name a version. (Where file times are coarse, only the rule that a young
// version is read again keeps this true.)
TEST_F(TokenTest, ARewriteRightAfterALookupIsSeen)
{
    auto store = makeStore();
    ASSERT_EQ(store->getTokValueStr("DISK_VOLUME_LABEL_BASIC_NAME"), "RAW");
    std::string bytes = fileText(cacheFile());
    const std::string from = R"("Value": "RAW")";
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << bytes;
    bytes.replace(at, from.size(), R"("Value": "XYZ")");
    writeCache(bytes);
    EXPECT_EQ(store->getTokValueStr("DISK_VOLUME_LABEL_BASIC_NAME"), "XYZ");
}
