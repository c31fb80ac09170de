#include "platform/RoleLock.h"

#include "platform/DataFolders.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace {

// Bound on waiting for another starter's "already exists" test: it takes a few
// system calls, so running into this bound means that starter hangs.
const int guardWaitMs = 5000;

// O_CLOEXEC: children the executive starts must never carry a role on.
int openLockFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES) {
        // A file made by another user; a lock needs no write access.
        do {
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
    }
    return fd;
}

int lockFile(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

bool takeGuard(int fd)
{
    for (int waited = 0;; waited += 10) {
        if (lockFile(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK || waited >= guardWaitMs)
            return false;
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

CRoleLock::CRoleLock(ERole role)
    : m_role(role)
{
    create(platform::locksFolder());
}

CRoleLock::CRoleLock(ERole role, const QString &locksFolder)
    : m_role(role)
{
    create(locksFolder);
}

CRoleLock::~CRoleLock()
{
    // Closing drops the shared lock; the file stays, since removing a file that
    // another process may be about to lock would split the role in two.
    if (m_fd >= 0)
        ::close(m_fd);
}

QString CRoleLock::guidOf(ERole role)
{
    switch (role) {
    case ERole::Instance:
        return QStringLiteral("{6B1E3C52-9A0D-4F7E-8C21-3D5A7B90E114}");
    case ERole::Ccu:
        return QStringLiteral("{A3F0C7D9-2E48-4B61-9F35-71C0D8E2B402}");
    case ERole::WebServer:
        return QStringLiteral("{5D92E8A1-C4B7-4E03-A6F8-0B3C19D74817}");
    case ERole::Executive:
        return QStringLiteral("{E07B4A36-1F92-4D8C-B5E1-62A9F0C3D811}");
    case ERole::Suite:
        return QStringLiteral("{2C8D5F70-B3A1-47E6-9D04-8F1E6A2B5C33}");
    }
    return QString();
}

QString CRoleLock::guardFileName()
{
    return QStringLiteral(".guard");
}

void CRoleLock::create(const QString &locksFolder)
{
    const QString guid = guidOf(m_role);
    if (!QDir().mkpath(locksFolder)) {
        qWarning("Role lock %s: cannot create the folder \"%s\"; the role counts as not running",
                 qPrintable(guid), qPrintable(locksFolder));
        return;
    }

    // Two starters must not both see the role free: the test and the downgrade
    // to shared happen under one exclusive guard.
    const QString guardPath = locksFolder + QLatin1Char('/') + guardFileName();
    const int guard = openLockFile(guardPath);
    if (guard < 0) {
        qWarning("Role lock %s: cannot open \"%s\": %s; the role counts as not running",
                 qPrintable(guid), qPrintable(guardPath), std::strerror(errno));
        return;
    }
    if (!takeGuard(guard))
        qWarning("Role lock %s: the guard \"%s\" stays locked; testing without it",
                 qPrintable(guid), qPrintable(guardPath));

    const QString rolePath = locksFolder + QLatin1Char('/') + guid;
    const int fd = openLockFile(rolePath);
    if (fd < 0) {
        qWarning("Role lock %s: cannot open \"%s\": %s; the role counts as not running",
                 qPrintable(guid), qPrintable(rolePath), std::strerror(errno));
    } else if (lockFile(fd, LOCK_EX | LOCK_NB) == 0) {
        m_alreadyExisted = false;
        m_fd = fd;
    } else if (errno == EWOULDBLOCK) {
        m_alreadyExisted = true;
        m_fd = fd;
    } else {
        qWarning("Role lock %s: cannot lock \"%s\": %s; the role counts as not running",
                 qPrintable(guid), qPrintable(rolePath), std::strerror(errno));
        ::close(fd);
    }

    // Shared from here on, as every holder of the role: the next starter's
    // exclusive test fails for as long as this object lives.
    if (m_fd >= 0 && lockFile(m_fd, LOCK_SH | LOCK_NB) != 0) {
        qWarning("Role lock %s: cannot hold \"%s\": %s", qPrintable(guid), qPrintable(rolePath),
                 std::strerror(errno));
        ::close(m_fd);
        m_fd = -1;
    }

    lockFile(guard, LOCK_UN);
    ::close(guard);
}
