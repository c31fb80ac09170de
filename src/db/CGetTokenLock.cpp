#include "db/CGetTokenLock.h"

#include <QDebug>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

bool tryLock(int fd)
{
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = CGetTokenLock::Length;
    range.l_pid = 0; // required for open-file-description locks
    int rc;
    do
        rc = ::fcntl(fd, F_OFD_SETLK, &range);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

CGetTokenLock::CGetTokenLock(const std::string &path, int retryDelayMs)
{
    // Close-on-exec: a child started while the lock is held must not keep
    // the handle, and with it the lock, alive.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        qWarning("Error creating handle to new file.");
        return;
    }

    for (int failures = 0; !tryLock(m_fd);) {
        qDebug("File lock failed. Sleep some");
        std::this_thread::sleep_for(std::chrono::milliseconds(retryDelayMs));
        if (++failures >= Tries) {
            qWarning("File lock failed. Giving up after 100 tries");
            return;
        }
    }
    m_held = true;
    qDebug("File lock secured");
}

CGetTokenLock::~CGetTokenLock()
{
    // Closing the handle releases the lock, whatever the operation's outcome.
    if (m_fd >= 0)
        ::close(m_fd);
}
