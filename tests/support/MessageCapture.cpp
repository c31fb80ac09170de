/*
 * Installs a process-wide Qt message handler that appends each message text to a mutex-guarded
 * list, and puts the previous handler back on destruction. The list is file-static, so a new
 * capture clears whatever an earlier one collected.
 */
#include "support/MessageCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex capturedMutex;
QStringList captured;

// Every message type is kept alike; type and context are ignored.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker locker(&capturedMutex);
    captured.append(message);
}

} // namespace

CMessageCapture::CMessageCapture()
{
    {
        QMutexLocker locker(&capturedMutex);
        captured.clear();
    }
    m_previous = qInstallMessageHandler(capture);
}

CMessageCapture::~CMessageCapture()
{
    qInstallMessageHandler(m_previous);
}

QStringList CMessageCapture::messages() const
{
    QMutexLocker locker(&capturedMutex);
    return captured;
}

bool CMessageCapture::contains(const QString &text) const
{
    // Takes a copy under the lock, then searches the copy without holding it.
    const QStringList all = messages();
    for (const QString &message : all) {
        if (message.contains(text))
            return true;
    }
    return false;
}
