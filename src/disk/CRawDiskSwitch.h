#pragma once

#include "disk/DiskStat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CDiskManager;

// The GUI thread's side of disk-swap management: what a handed-over record
// means to the operator, the current raw-disk status, and the move of the
// raw-data root when sounder control asks for it. Works without a manager
// (disk-swap management off): then it never has a disk to offer.
class CRawDiskSwitch
{
public:
    struct tagHooks
    {
        std::function<void(int number, const QStringList &arguments)> raiseMessage;
        // The catalogue text of a message with its arguments.
        std::function<QString(int number, const QStringList &arguments)> messageText;
        // Sentence 755 to the disk report address.
        std::function<void(const QByteArray &sentence)> sendNotice;
        // Sounder control's pending disk-switch flag.
        std::function<void()> setPendingDiskSwitch;
        std::function<QString()> rawDataRoot;
        std::function<void(const QString &root)> setRawDataRoot;
        // The native error output.
        std::function<void(const QString &line)> errorLine;
    };

    CRawDiskSwitch(CDiskManager *manager, tagHooks hooks);

    // Sentence 758 from the hub.
    void onHandOver(const QByteArray &datagram);
    // Acts on a record taken from the manager.
    void act(const tagDiskStat &record);

    const tagDiskStat &currentStatus() const { return m_status; }
    // Sounder control's questions: the next location (absent when none) and
    // the move to it from the current status's root.
    std::optional<QString> nextRawDataLocation();
    void changeRawDataDisk(const QString &location);

    QString nextRawDisk(const tagDiskStat &status);
    void changeRawDisk(const QString &oldLocation, const QString &newLocation);
    // Start-up: moves the raw-data root to the disk the manager chooses.
    void chooseStartupDisk();

private:
    void notice(int number, const QStringList &arguments);

    CDiskManager *m_manager;
    tagHooks m_hooks;
    tagDiskStat m_status;
};
