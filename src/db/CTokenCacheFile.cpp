/*
 * Decides whether the token cache file must be read again. read() takes the open file's stat
 * version and skips the bytes when it equals the accepted one; otherwise it reads the whole file
 * and notes the version as pending. accept() makes the pending version the accepted one, and
 * forget() drops both. All three hold the object's mutex.
 */
#include "db/CTokenCacheFile.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long long nanoseconds(const struct timespec &time)
{
    // The sum fits a signed 64-bit value; for example, 2 s and 5 ns give 2000000005.
    return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

// The stat comes from the open descriptor, not the path, so the version and the bytes come from
// the same file even if a writer renames a new one in meanwhile.
bool versionOf(int fd, CTokenCacheFile::tagVersion &version)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return false;
    version.device = status.st_dev;
    version.inode = status.st_ino;
    version.size = status.st_size;
    version.modifiedNs = nanoseconds(status.st_mtim);
    version.changedNs = nanoseconds(status.st_ctim);
    return true;
}

// A read interrupted by a signal is retried. Any other read error returns false, with bytes
// holding only what came before it.
bool readAll(int fd, long long sizeHint, QByteArray &bytes)
{
    bytes.clear();
    // A hint only: the read goes on to the end whatever the size said.
    bytes.reserve(static_cast<int>(sizeHint > 0 && sizeHint < (1 << 24) ? sizeHint : 4096));
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        bytes.append(chunk, static_cast<int>(got));
    }
}

} // namespace

bool CTokenCacheFile::read(const std::string &path, bool &unchanged, QByteArray &bytes)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    unchanged = false;
    // This is cleared first, so a failed or unchanged read leaves accept() nothing to accept.
    m_hasRead = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    tagVersion version;
    bool ok = versionOf(fd, version);
    if (ok && m_hasAccepted && version == m_accepted) {
        unchanged = true;
    } else if (ok && readAll(fd, version.size, bytes)) {
        struct timespec now = {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const long long nowNs = nanoseconds(now);
        // The version is noted only when both times are at least m_youngNs old. With the default
        // of 20,000,000 ns, a file modified 5 ms ago gives 5,000,000, so the next call reads it
        // again.
        m_hasRead = nowNs - version.modifiedNs >= m_youngNs && nowNs - version.changedNs >= m_youngNs;
        m_read = version;
    } else {
        ok = false;
    }
    ::close(fd);
    return ok;
}

void CTokenCacheFile::accept()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_hasAccepted = m_hasRead;
    m_accepted = m_read;
    m_hasRead = false;
}

void CTokenCacheFile::forget()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_hasAccepted = false;
    m_hasRead = false;
}
