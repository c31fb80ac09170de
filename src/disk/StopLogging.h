#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class CSounderStatusMap;

namespace disk {

// A full data disk ends logging of every started, logging sounder: sentence
// 457 with its name goes to the processing-unit side, and the CCU is told to
// go on pinging without logging (21), so that nothing more is written to the
// disk. The sounder's record says so. How many sounders stopped.
int stopLogging(CSounderStatusMap &map, const std::function<void(const QString &text)> &relayToPuSide,
                const std::function<void(const QByteArray &sentence)> &sendToCcu);

} // namespace disk
