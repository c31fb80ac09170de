/*
 * Decides whether a live process id still belongs to the suite by matching its lower-cased image
 * name against a fixed word list, so a reused id is not mistaken for a suite process.
 */
#include "platform/TaskHlp.h"

#include "platform/ProcessTable.h"

const QStringList &CTaskHlp::staleProcessWords()
{
    // Built once on the first call and shared by every later caller.
    static const QStringList words{
        QStringLiteral("ccu"),       QStringLiteral("hdds"),      QStringLiteral("dds"),
        QStringLiteral("ssv"),       QStringLiteral("ath"),       QStringLiteral("srhlogger"),
        QStringLiteral("rstoudp"),   QStringLiteral("perl"),      QStringLiteral("geodimeter")};
    return words;
}

bool CTaskHlp::isSuiteProcess(qint64 pid)
{
    if (!platform::isProcessAlive(pid))
        return false;
    const QString name = platform::imageName(pid).toLower();
    if (name.isEmpty())
        return false;
    // This is a plain substring match, so an image name counts when a listed word appears anywhere
    // inside it.
    for (const QString &word : staleProcessWords()) {
        if (name.contains(word))
            return true;
    }
    return false;
}
