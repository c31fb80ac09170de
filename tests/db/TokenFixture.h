#pragma once

#include "DbSuiteFolder.h"

#include "db/CGetToken.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

// A test of the token store: a fresh database, no token cache yet, an empty
// TEMP folder (so no lock file and no missing-token list).
class TokenTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The cache lives beside the database, which the suite folder's reset
        // leaves alone; so do the aside files of saves that never finished.
        QDir folder = cacheFolder();
        for (const QString &name : cacheFiles())
            folder.remove(name);
    }

    static CGetToken::Files files() { return CGetToken::Files::standard(); }
    static std::string cacheFile() { return files().cache; }
    static std::string missingList() { return fileText(files().missing); }
    static QDir cacheFolder() { return QFileInfo(QString::fromStdString(cacheFile())).dir(); }
    // The cache and whatever saves left beside it.
    static QStringList cacheFiles()
    {
        return cacheFolder().entryList({QStringLiteral("HYXTokens.json*")}, QDir::Files | QDir::Hidden);
    }

    static std::unique_ptr<CGetToken> makeStore(int lockRetryMs = 100)
    {
        return std::make_unique<CGetToken>(files(), lockRetryMs);
    }

    static QJsonObject cacheDocument()
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(fileText(cacheFile()))).object();
    }

    static void writeCache(const std::string &bytes)
    {
        QFile file(QString::fromStdString(cacheFile()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }
};
