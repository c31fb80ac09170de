/*
 * Keeps the process's map of named tokens in step with one shared JSON cache file. Each operation
 * on the file runs under the cross-process CGetTokenLock, while m_mapMutex guards the map inside
 * the process. init builds the cache from the database only when the file is absent, then reads
 * it. Every lookup re-reads the cache, and m_cacheFile skips the parse when the version matches
 * the one the map came from. A change first refreshes the map from the file under the same lock,
 * then edits it, takes a snapshot, forgets the version and saves the snapshot. Failed lookups are
 * appended to the missing-token list.
 */
#include "db/CGetToken.h"

#include "db/CGetTokenJson.h"
#include "db/CGetTokenLock.h"
#include "platform/DataFolders.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

namespace {

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

} // namespace

CGetToken::Files CGetToken::Files::standard()
{
    const QString suite = platform::suiteDataFolder();
    const QString temp = platform::tempFolder();
    Files files;
    // The cache and database names are appended directly to the suite folder, whereas the
    // temp-folder names carry their own leading "/".
    files.cache = QFile::encodeName(suite + QStringLiteral("HYXTokens.json")).toStdString();
    files.lock = QFile::encodeName(temp + QStringLiteral("/token.lck")).toStdString();
    files.missing = QFile::encodeName(temp + QStringLiteral("/missingtokens.txt")).toStdString();
    files.database = QFile::encodeName(suite + QStringLiteral("ohyx.db")).toStdString();
    return files;
}

CGetToken &CGetToken::instance()
{
    // Never destroyed: lookups may come from any thread until the very end
    // of the process, and the Qt SQL connection must not outlive Qt's own
    // registry of connections.
    static CGetToken *const store = new CGetToken(Files::standard());
    return *store;
}

CGetToken::CGetToken(Files files, int lockRetryMs) : m_files(std::move(files)), m_lockRetryMs(lockRetryMs)
{
    // A second attempt covers a first init that failed, for example when the lock timed out or the
    // cache did not parse; the result of the second attempt is not checked.
    if (init() == -1)
        init();
}

CGetToken::~CGetToken()
{
    // Only the store that added the Qt SQL connection removes it, which closeDatabase checks
    // through m_databaseAdded.
    closeDatabase();
    if (m_missing)
        std::fclose(m_missing);
}

void CGetToken::openMissingList()
{
    std::lock_guard<std::mutex> guard(m_missingMutex);
    if (m_missing)
        std::fclose(m_missing);
    // Append mode keeps lines from earlier runs. When fopen fails, m_missing stays null and
    // appendMissing silently drops lines.
    m_missing = std::fopen(m_files.missing.c_str(), "a");
}

void CGetToken::appendMissing(const std::string &line)
{
    std::lock_guard<std::mutex> guard(m_missingMutex);
    if (!m_missing)
        return;
    std::fputs(line.c_str(), m_missing);
    // Each line is flushed at once, so it is on disk even if the process ends without running the
    // destructor, as the singleton never does.
    std::fflush(m_missing);
}

int CGetToken::init()
{
    openMissingList();

    // The database is opened only when there is no cache file at all; an existing but unreadable
    // cache goes straight to readJson.
    if (!QFileInfo::exists(QFile::decodeName(m_files.cache.c_str()))) {
        if (!openDatabase())
            return -1;
        bool empty;
        {
            std::lock_guard<std::mutex> guard(m_mapMutex);
            empty = m_tokens.empty();
        }
        // The map can already hold tokens when init runs a second time, and in that case neither
        // loading nor saving happens.
        if (empty) {
            qDebug("Init tokens. Empty list");
            if (loadAllTokens() == 0) {
                qWarning("No tokens in database");
                return -1;
            }
            // The save result is ignored here, because the readJson that follows reports whether a
            // usable cache exists.
            saveJson();
        }
    }
    return readJson() ? 0 : -1;
}

TokenMap CGetToken::tokens() const
{
    std::lock_guard<std::mutex> guard(m_mapMutex);
    // Returned as a copy under the mutex, so callers can iterate it while other threads replace
    // the map.
    return m_tokens;
}

bool CGetToken::readJson()
{
    // Waiting for the lock can take up to about Tries × lockRetryMs, 10 s with the defaults. When
    // the lock is not obtained, every lookup fails and returns its default value.
    CGetTokenLock lock(m_files.lock, m_lockRetryMs);
    if (!lock.held())
        return false;
    return readJsonLocked();
}

bool CGetToken::readJsonLocked()
{
    qDebug("Read json file");
    try {
        bool unchanged = false;
        QByteArray bytes;
        if (!m_cacheFile.read(m_files.cache, unchanged, bytes)) {
            qWarning("Couldn't open file.");
            return false;
        }
        if (unchanged) {
            // The version whose tokens the map holds: only a read that left
            // tokens is accepted, and every other change of the map forgets
            // the version, so there is nothing to parse.
            qDebug("CGetToken - read OK");
            return true;
        }

        TokenMap found;
        // The undecodable cache is deleted so that the next init, finding no file, rebuilds it
        // from the database.
        if (!tokencache::decode(bytes, found)) {
            qWarning("CGetToken - isObject is false");
            m_cacheFile.forget();
            QFile::remove(QFile::decodeName(m_files.cache.c_str()));
            return false;
        }
        bool empty;
        {
            std::lock_guard<std::mutex> guard(m_mapMutex);
            // The map is replaced before the emptiness check, so a cache with no tokens leaves the
            // map empty and readJson false.
            m_tokens = std::move(found);
            empty = m_tokens.empty();
        }
        if (empty) {
            m_cacheFile.forget();
            qDebug("token size is 0");
            return false;
        }
        // Only a read that leaves tokens records the version; this is what lets a later unchanged
        // read return true without parsing.
        m_cacheFile.accept();
        qDebug("CGetToken - read OK");
        return true;
    } catch (const std::exception &error) {
        qDebug("%s", error.what());
    } catch (...) {
        qDebug("Unknown exception");
    }
    // Reached only through an exception, after which the version is forgotten so the next read
    // parses the file afresh.
    m_cacheFile.forget();
    return false;
}

bool CGetToken::saveJson()
{
    CGetTokenLock lock(m_files.lock, m_lockRetryMs);
    if (!lock.held())
        return false;
    // The snapshot is taken before writing, so m_mapMutex is not held during file I/O.
    return saveJsonLocked(tokens());
}

bool CGetToken::saveJsonLocked(const TokenMap &tokens)
{
    qDebug("saveJson");
    // Nothing to write: the cache keeps what it has rather than becoming a
    // file that every reader would reject.
    if (tokens.empty())
        return false;

    // Written aside and renamed over the cache: a process that reads it, or
    // a crash half-way, never meets a short or empty file.
    QSaveFile file(QFile::decodeName(m_files.cache.c_str()));
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Couldn't open save file.");
        return false;
    }
    // The write result is not checked separately; QSaveFile's commit fails when an earlier write
    // failed, leaving the old cache in place.
    file.write(tokencache::encode(tokens, QDateTime::currentDateTime()));
    if (!file.commit()) {
        qWarning().noquote() << QStringLiteral("Couldn't save file. ") + file.errorString();
        return false;
    }
    return true;
}

// Takes in what other processes saved since this process last read the cache,
// so that a change saves on top of their values instead of over them. An
// unreadable cache leaves the map as it is.
bool CGetToken::refreshLocked()
{
    // The file is read directly rather than through m_cacheFile, and the version is forgotten
    // afterwards, so the next readJson parses the file again.
    QFile file(QFile::decodeName(m_files.cache.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    TokenMap found;
    if (!tokencache::decode(file.readAll(), found) || found.empty())
        return false;
    std::lock_guard<std::mutex> guard(m_mapMutex);
    m_tokens = std::move(found);
    m_cacheFile.forget();
    return true;
}

int CGetToken::getTokValueInt(const std::string &name)
{
    qDebug().noquote() << QStringLiteral("Get token ") + text(name);
    if (!readJson())
        return 0;
    {
        std::lock_guard<std::mutex> guard(m_mapMutex);
        const auto found = m_tokens.find(name);
        // A token of another type is treated as missing, and is logged and listed as missing.
        if (found != m_tokens.end() && found->second.type == TokenInteger)
            return found->second.intValue;
    }
    qWarning().noquote() << QStringLiteral("CGetToken - Not found ") + text(name);
    appendMissing("getTokValueInt missing token " + name + "\n");
    return 0;
}

std::string CGetToken::getTokValueStr(const std::string &name)
{
    qDebug().noquote() << QStringLiteral("Get token ") + text(name);
    if (!readJson()) {
        qWarning("CGetToken - read failed");
        return std::string();
    }
    {
        std::lock_guard<std::mutex> guard(m_mapMutex);
        const auto found = m_tokens.find(name);
        if (found != m_tokens.end() && found->second.type == TokenString)
            return found->second.stringValue;
    }
    qWarning().noquote() << QStringLiteral("CGetToken - Not found ") + text(name);
    appendMissing("getTokValueStr missing token " + name + "\n");
    return std::string();
}

int CGetToken::get_token_value(const std::string &name, TokenValue &out)
{
    if (!readJson())
        return -1;
    {
        std::lock_guard<std::mutex> guard(m_mapMutex);
        const auto found = m_tokens.find(name);
        if (found != m_tokens.end()) {
            out = found->second;
            return 0;
        }
    }
    qWarning().noquote() << QStringLiteral("get_token_value - Not found ") + text(name);
    appendMissing("get_token_value missing token " + name + "\n");
    return -1;
}

int CGetToken::changeExisting(const std::string &name, int type, const TokenValue &value, const char *missingLine)
{
    qDebug().noquote() << QStringLiteral("set token ") + text(name);
    CGetTokenLock lock(m_files.lock, m_lockRetryMs);
    // Without the lock there is no refresh, but the change is still made to the map below.
    if (lock.held())
        refreshLocked();

    bool found = false;
    TokenMap changed;
    {
        std::lock_guard<std::mutex> guard(m_mapMutex);
        const auto token = m_tokens.find(name);
        // Only intValue and stringValue are copied, so the token's type and description stay as
        // they were.
        if (token != m_tokens.end() && token->second.type == type) {
            token->second.intValue = value.intValue;
            token->second.stringValue = value.stringValue;
            // The snapshot is taken inside the mutex, so the saved map is exactly the one this
            // change produced.
            changed = m_tokens;
            m_cacheFile.forget();
            found = true;
        }
    }
    if (!found) {
        qWarning().noquote() << QStringLiteral("setToken - Not found  ") + text(name);
        appendMissing(missingLine + name + "\n");
        return -1;
    }
    // Here the map keeps the change while the file does not, until a later save or read.
    if (!lock.held())
        return -1; // the lock has said why
    return saveJsonLocked(changed) ? 0 : -1;
}

int CGetToken::setToken(const std::string &name, int value)
{
    TokenValue wanted;
    wanted.intValue = value;
    return changeExisting(name, TokenInteger, wanted, "setToken int missing token ");
}

int CGetToken::setToken(const std::string &name, const std::string &value)
{
    TokenValue wanted;
    wanted.stringValue = value;
    return changeExisting(name, TokenString, wanted, "setToken string missing token ");
}

int CGetToken::store(const std::string &name, const TokenValue &value)
{
    CGetTokenLock lock(m_files.lock, m_lockRetryMs);
    if (lock.held())
        refreshLocked();
    TokenMap changed;
    {
        std::lock_guard<std::mutex> guard(m_mapMutex);
        // Inserts a new token or overwrites an existing one whatever its earlier type, which is
        // unlike changeExisting.
        m_tokens[name] = value;
        changed = m_tokens;
        m_cacheFile.forget();
    }
    qDebug().noquote() << QStringLiteral("Add token ") + text(name);
    if (!lock.held())
        return -1; // the lock has said why
    return saveJsonLocked(changed) ? 0 : -1;
}

int CGetToken::addToken(const std::string &name, const std::string &value, const std::string &description)
{
    TokenValue token;
    token.type = TokenString;
    token.stringValue = value;
    // For example addToken("A", 5, "") stores the description "A".
    token.description = description.empty() ? name : description;
    return store(name, token);
}

int CGetToken::addToken(const std::string &name, int value, const std::string &description)
{
    TokenValue token;
    token.type = TokenInteger;
    token.intValue = value;
    token.description = description.empty() ? name : description;
    return store(name, token);
}
