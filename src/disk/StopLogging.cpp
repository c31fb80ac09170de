/*
 * Each record is visited once. A record this call has stopped no longer counts as logging, so
 * calling again stops nothing and returns 0.
 */
#include "disk/StopLogging.h"

#include "protocol/ControlSentences.h"
#include "sounders/status/CSounderStatusMap.h"

namespace disk {

int stopLogging(CSounderStatusMap &map, const std::function<void(const QString &text)> &relayToPuSide,
                const std::function<void(const QByteArray &sentence)> &sendToCcu)
{
    int stopped = 0;
    for (const auto &entry : map.records()) {
        tagSESounderStat &r = *entry.second;
        if (!r.started || !r.logging)
            continue;
        // The name is taken as Latin-1; the sentence ends with a line feed and then a carriage
        // return.
        relayToPuSide(QStringLiteral("$ORHYX,457,") + QString::fromLatin1(r.name.c_str()) + QStringLiteral(",\n\r"));
        r.logging = false;
        r.pinging = true;
        sendToCcu(QByteArray::fromStdString(protocol::pingOnlySentence({r.soundertype, r.serialnumber}, false)));
        ++stopped;
    }
    return stopped;
}

} // namespace disk
