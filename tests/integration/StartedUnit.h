#pragma once
// One processing unit that reports itself started (so the hub posts sentence
// 39 for it), as the simulated CCU's --sounders file holds it, and the line
// counts the cases read from a peer's output.
#include "support/ProgramRun.h"

#include <QByteArray>
#include <QFile>
#include <QString>

inline const QByteArray StartedUnit =
    "IP=192.168.10.21~~PU_MODE=SINGLE~~NAME=XJ2040_1187~~TYPE=2040~~SYSTEM_ID=1187~~STARTED=1"
    "~~DATA_MACST_IP=239.192.10.21~~DATA_MACST_PORT=6021~~SYSTEM_DESC=CPU: 2.3.1 build 114, Atr: RS_422, "
    "System: Dual RX+Swath, SONARHEAD: TX_cnt: 1, TX: sn_4412 Shallow water;0.7deg, RX_cnt: 1, "
    "RX: sn_5120;0.7deg, MULTIPORT: OFF\n";

// Writes the unit into a --sounders file; false when it cannot.
inline bool writeStartedUnit(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(StartedUnit) == StartedUnit.size();
}

inline int countLines(const CProgramRun &run, const QByteArray &start)
{
    int n = 0;
    for (const QByteArray &line : run.lines())
        n += line.startsWith(start);
    return n;
}
