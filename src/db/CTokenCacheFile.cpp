#include "db/CTokenCacheFile.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long long nanoseconds(const struct timespec &time)
{
    return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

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

bool readAll(int fd, long long sizeHint, QByteArray &bytes)
{
    bytes.clear();
    bytes.reserve(static_cast<int>(sizeHint > 0 ? sizeHint : 4096));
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

CTokenCacheFile::~CTokenCacheFile()
{
    closeHandle(m_acceptedFd);
    closeHandle(m_readFd);
}

void CTokenCacheFile::closeHandle(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool CTokenCacheFile::read(const std::string &path, bool &unchanged, QByteArray &bytes)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    unchanged = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    tagVersion version;
    if (!versionOf(fd, version)) {
        ::close(fd);
        return false;
    }
    if (m_acceptedFd >= 0 && version == m_accepted) {
        ::close(fd);
        unchanged = true;
        return true;
    }
    if (!readAll(fd, version.size, bytes)) {
        ::close(fd);
        return false;
    }
    closeHandle(m_readFd);
    m_readFd = fd;
    m_read = version;
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long nowNs = nanoseconds(now);
    m_readTrusted = nowNs - version.modifiedNs >= m_youngNs && nowNs - version.changedNs >= m_youngNs;
    return true;
}

void CTokenCacheFile::accept()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    closeHandle(m_acceptedFd);
    if (m_readFd >= 0 && m_readTrusted) {
        m_acceptedFd = m_readFd;
        m_accepted = m_read;
        m_readFd = -1;
    }
    closeHandle(m_readFd);
}

void CTokenCacheFile::forget()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    closeHandle(m_acceptedFd);
    closeHandle(m_readFd);
}
