#pragma once

#include <QByteArray>

#include <mutex>
#include <string>

// Tells whether the token cache file is still the version whose tokens the
// store holds, so that an unchanged cache is not read and parsed again on
// every lookup, while another process's save is still seen at the next one.
//
// A version is named by its device, inode, size and modification and change
// times. Writers replace the cache by rename, so a new version is a new
// inode; should the inode number of a freed version come back, the new file's
// change time is later than the old one's. That holds as long as a version is
// trusted only once it is older than the file clock's resolution: a version
// read younger than that is read again next time, so that a rewrite within
// the same tick, in place or on a reused inode, is never missed.
//
// Callers hold the token lock; the object guards itself as well, because a
// change of the store's map forgets the version even when the lock failed.
class CTokenCacheFile
{
public:
    // File times come from the kernel's coarse clock, which lags the fine one
    // by up to a tick (10 ms at the slowest common rate); twice that leaves no
    // doubt that a later write gets a later time.
    static constexpr long long YoungNs = 20'000'000;

    explicit CTokenCacheFile(long long youngNs = YoungNs) : m_youngNs(youngNs) {}

    // False when the file cannot be opened or read. Otherwise true; unchanged
    // when it is the accepted version, else bytes hold the whole file.
    bool read(const std::string &path, bool &unchanged, QByteArray &bytes);
    // The store now holds the tokens of the bytes the last read gave.
    void accept();
    // The store's tokens no longer match any version of the file.
    void forget();

    struct tagVersion
    {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = 0;
        long long modifiedNs = 0;
        long long changedNs = 0;

        bool operator==(const tagVersion &other) const
        {
            return device == other.device && inode == other.inode && size == other.size
                && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
        }
    };

private:
    const long long m_youngNs;
    std::mutex m_mutex;
    bool m_hasAccepted = false;
    tagVersion m_accepted;
    bool m_hasRead = false;
    tagVersion m_read;
};
