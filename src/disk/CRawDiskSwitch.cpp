/*
 * Acts on the GUI thread's side of disk swaps. A 758 datagram goes to the manager's
 * takeHandedOver, and the record it returns goes to act. act raises the message chosen by
 * handOverAction, sends it as a notice, stores the record as the current status and sets the
 * pending switch flag. Sounder control then asks for the next location based on that status and
 * moves the raw-data root through the hooks. Each hook may be empty, and without a manager no disk
 * is ever offered.
 */
#include "disk/CRawDiskSwitch.h"

#include "disk/CDiskManager.h"
#include "disk/DiskTable.h"
#include "messages/MessageNumbers.h"
#include "protocol/ControlSentences.h"

CRawDiskSwitch::CRawDiskSwitch(CDiskManager *manager, tagHooks hooks)
    : m_manager(manager)
    , m_hooks(std::move(hooks))
{
}

void CRawDiskSwitch::notice(int number, const QStringList &arguments)
{
    if (!m_hooks.sendNotice)
        return;
    // Without messageText, the notice carries only the message number. The text is sent as
    // Latin-1.
    const QString text = m_hooks.messageText ? m_hooks.messageText(number, arguments) : QString::number(number);
    m_hooks.sendNotice(QByteArray::fromStdString(protocol::diskNoticeSentence(text.toLatin1().toStdString())));
}

void CRawDiskSwitch::onHandOver(const QByteArray &datagram)
{
    if (!m_manager)
        return;
    if (const std::optional<tagDiskStat> record = m_manager->takeHandedOver(datagram))
        act(*record);
}

void CRawDiskSwitch::act(const tagDiskStat &record)
{
    const std::optional<disk::tagHandOverAction> action = disk::handOverAction(record);
    // When there is no action, the status and the pending flag are left as they are.
    if (!action)
        return;
    // Number 0 means no message, but the record is still stored and the flag is still set.
    if (action->number != 0) {
        if (m_hooks.raiseMessage)
            m_hooks.raiseMessage(action->number, action->arguments);
        notice(action->number, action->arguments);
    }
    m_status = record;
    if (m_hooks.setPendingDiskSwitch)
        m_hooks.setPendingDiskSwitch();
}

QString CRawDiskSwitch::nextRawDisk(const tagDiskStat &status)
{
    return m_manager ? m_manager->nextRawDisk(status) : QString();
}

std::optional<QString> CRawDiskSwitch::nextRawDataLocation()
{
    const QString root = nextRawDisk(m_status);
    return root.isEmpty() ? std::nullopt : std::optional<QString>(root);
}

void CRawDiskSwitch::changeRawDataDisk(const QString &location)
{
    changeRawDisk(m_status.root, location);
}

void CRawDiskSwitch::changeRawDisk(const QString &oldLocation, const QString &newLocation)
{
    const QString root = m_hooks.rawDataRoot ? m_hooks.rawDataRoot() : QString();
    bool noDrive = false;
    const std::optional<QString> moved = disk::movedRawRoot(root, oldLocation, newLocation, &noDrive);
    // The error line is written only when movedRawRoot reports that no current location was found.
    // When no moved root is given, the root stays as it is.
    if (noDrive && m_hooks.errorLine)
        m_hooks.errorLine(QStringLiteral("\n#####Changing raw data disk error. A current location was not found\n"));
    if (moved && m_hooks.setRawDataRoot)
        m_hooks.setRawDataRoot(*moved);
}

void CRawDiskSwitch::chooseStartupDisk()
{
    if (!m_manager || !m_hooks.rawDataRoot)
        return;
    const QString drive = disk::drivePart(m_hooks.rawDataRoot());
    const QString answer = m_manager->rawDiskFor(drive);
    // contains is case-sensitive. For drive "D:" and answer "D:", nothing moves and no message is
    // raised.
    if (drive.contains(answer))
        return;
    changeRawDisk(drive, answer);
    // The root moved at start-up, not after a hand-over, so the old status no longer applies.
    m_status = tagDiskStat();
    const QStringList arguments{answer};
    if (m_hooks.raiseMessage)
        m_hooks.raiseMessage(msgno::RawDiskMoved, arguments);
    notice(msgno::RawDiskMoved, arguments);
}
