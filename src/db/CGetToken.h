#pragma once

#include "db/CTokenCacheFile.h"
#include "db/TokenRecords.h"

#include <cstdio>
#include <mutex>
#include <string>

// The token store: the suite's named configuration values, kept in the cache
// file "HYXTokens.json" that all suite processes share. The cache is built
// from the system database by the first process that finds it missing; every
// lookup looks at it under the token lock (CGetTokenLock), so a value another
// process saved is seen at the next lookup, and every change writes it back.
// A cache file that is still the version last read is not parsed again.
// Changes touch the cache only, never the database rows.
//
// Tokens that are looked up and not found are appended to the missing-token
// list, so that an installation can be checked.
//
// Failures are reported as Qt debug and warning messages; none is fatal.
class CGetToken
{
public:
    // Where the store keeps its files.
    struct Files
    {
        std::string cache;    // the shared JSON cache
        std::string lock;     // the lock file guarding it
        std::string missing;  // the missing-token list
        std::string database; // the system database the cache is built from

        // The suite's own: the cache and the database in the suite data
        // folder, the lock file "token.lck" and "missingtokens.txt" in the
        // TEMP folder, as the environment names them now.
        static Files standard();
    };

    // The process-wide store on the standard files, built on first use and
    // kept until the process ends.
    static CGetToken &instance();

    // Opens nothing but its own members, then runs init, and once more when
    // that fails. lockRetryMs is the pause between two tries of the lock.
    explicit CGetToken(Files files, int lockRetryMs = 100);
    ~CGetToken();

    CGetToken(const CGetToken &) = delete;
    CGetToken &operator=(const CGetToken &) = delete;

    // Opens the missing-token list; builds the cache from the database when
    // there is none; reads the cache. 0 when that read succeeds, else -1.
    int init();

    // The integer value; 0 when the token is missing, not an integer token,
    // or the cache cannot be read.
    int getTokValueInt(const std::string &name);
    // The string value; empty in the same cases.
    std::string getTokValueStr(const std::string &name);
    // 0 and the whole record (any type), or -1.
    int get_token_value(const std::string &name, TokenValue &out);

    // Change the value of an existing integer or string token and save. 0;
    // -1 when the token is missing or of another type, or when the change
    // could not be saved.
    int setToken(const std::string &name, int value);
    int setToken(const std::string &name, const std::string &value);

    // Insert the token, or overwrite it with the new type, and save. An empty
    // description is replaced by the name. 0, or -1 when it could not be saved.
    int addToken(const std::string &name, const std::string &value, const std::string &description);
    int addToken(const std::string &name, int value, const std::string &description);

    // Write the tokens to the cache (aside, then renamed over it); false with
    // no tokens or when the lock or the file fails.
    bool saveJson();
    // Replace the tokens with the cache's; false when it cannot be read or
    // holds no token. A cache that is not a JSON object is deleted.
    bool readJson();

    // Adds every token of the database; the number of tokens afterwards.
    int loadAllTokens();
    // The description of a token in a language, through the Qt SQL
    // connection: flag 0 and the text, or flag -1 and an empty text.
    void descriptionFor(const std::string &name, int language, std::string &text, int &flag);

    // A copy of the tokens as the last read or change left them.
    TokenMap tokens() const;
    const Files &files() const { return m_files; }

private:
    bool readJsonLocked();
    bool saveJsonLocked(const TokenMap &tokens);
    bool refreshLocked();
    int changeExisting(const std::string &name, int type, const TokenValue &value, const char *missingLine);
    int store(const std::string &name, const TokenValue &value);
    void appendMissing(const std::string &line);
    void openMissingList();
    bool openDatabase();
    void closeDatabase();

    Files m_files;
    int m_lockRetryMs;
    bool m_databaseAdded = false;

    std::mutex m_missingMutex;
    std::FILE *m_missing = nullptr;

    // The lock file orders the operations on the cache; this guards the map
    // itself, which lookups of several threads replace and read.
    mutable std::mutex m_mapMutex;
    TokenMap m_tokens;
    // The version of the cache file the map was read from, while it is.
    CTokenCacheFile m_cacheFile;
};
