#pragma once

#include <QList>
#include <QString>

// A process of this namespace that still runs (zombies are left out), as the
// integration tests look for what a program left behind.
struct tagLiveProcess
{
    qint64 pid = 0;
    qint64 parent = 0;
    QString exe; // empty when it cannot be read
};

QList<tagLiveProcess> liveProcesses();
