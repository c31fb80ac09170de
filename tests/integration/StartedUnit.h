#pragma once
// One processing unit that reports itself started (so the hub posts sentence
// 39 for it), as the simulated CCU's --sounders file holds it, and the line
// counts the cases read from a peer's output.
#include "support/ProgramRun.h"
#include "support/TestPrograms.h"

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

// The simulated CCU announcing the started unit every 500 ms from a --sounders
// file at path, until the executive has confirmed the unit to it (13); false
// when it did not come to that.
inline bool startCcuWithStartedUnit(CProgramRun &ccu, const QString &path)
{
    return writeStartedUnit(path) && ccu.start({"ccu", "--sounders", path, "--interval", "500"})
        && ccu.waitForErr("holding the CCU role")
        && waitUntil([&] { return countLines(ccu, "4001 $ORHYX,13,2040_1187;XJ2040_1187:") > 0; },
                     CProgramRun::generousMs);
}
