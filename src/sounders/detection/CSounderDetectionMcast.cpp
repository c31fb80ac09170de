// The processing units' data multicast groups: cache, database row and the
// CCU's copy.
#include "sounders/detection/CSounderDetection.h"

#include "db/CDBoperations.h"
#include "logging/CFxLogTrace.h"
#include "logging/TraceCategories.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/status/CSounderStatusMap.h"

#include <QDebug>

#include <limits>

namespace {

// The distribution settings keep at most this many characters of the group.
constexpr int kMcastAddressMax = 49;

} // namespace

void CSounderDetection::runMcastUpdate(const tagSESounderStat &r, bool force)
{
    // Builds the same sentence an incoming 455 carries, from the unit's name and mcast_log text.
    // Both paths therefore share the parser, the cache and the checks.
    const QByteArray sentence = QByteArrayLiteral("$ORHYX,455,") + QByteArray::fromStdString(r.name.str())
        + QByteArrayLiteral(",") + QByteArray::fromStdString(r.mcast_log.str());
    updateMcastInfo(sentence, force);
}

bool CSounderDetection::updateMcastInfo(const QByteArray &datagram, bool force)
{
    // The order is parse, cut, cache check, lookup, cache store, validation, database, CCU. The
    // cache is stored before the empty and port checks, so a later unforced update with the same
    // bad values returns early.
    const std::optional<tagMcastUpdate> update = parseMcastUpdate(datagram);
    if (!update)
        return false;
    // Cut before the cache check, so the cache and the database see the same text: a 60-character
    // group keeps its first 49.
    const QString address = update->address.left(kMcastAddressMax);
    if (!force && m_mcastCache.holds(update->name, address, update->port))
        return false;

    tagSESounderStat *r = m_map.record(m_map.findSounderByIpOrName(update->name.toLatin1().toStdString()));
    // Nothing is cached for a name or address the map does not know.
    if (!r)
        return false;
    m_mcastCache.store(update->name, address, update->port);
    if (address.isEmpty() || update->port.isEmpty())
        return false;
    // The port goes into a number column and to the CCU: text that is no
    // port would set the unit's group to port 0.
    bool portOk = false;
    const uint port = update->port.toUInt(&portOk);
    // "70000" parses but exceeds 65535 and is refused, and "abc" does not parse.
    if (!portOk || port > std::numeric_limits<std::uint16_t>::max()) {
        qWarning().noquote() << "updateMcastInfo - no port in" << QString::fromLatin1(datagram).trimmed();
        return false;
    }

    tagDistrDgmNewfmt settings;
    settings.pu_mcast_ip_enabled = 1;
    settings.pu_mcast_ip_value = address.toLatin1().toStdString();
    settings.pu_mcast_port_enabled = 1;
    settings.pu_mcast_port_value = port;
    settings.multisocket = static_cast<std::uint32_t>(r->multisocket);
    settings.pu_ip = r->ip.str();
    settings.pu_slave_ip = r->slave_ip.str();
    // Delete, then insert; if the delete fails, the insert is not tried.
    if (m_db.deleteDistrDgmNewfmt(r->soundertype, r->serialnumber) != 0
        || m_db.insertDistrDgmNewfmt(r->soundertype, r->serialnumber, settings) != 0) {
        if (CFxLogTrace *t = traceFor(TraceAny))
            *t << "\n\tWarning: Application not able to update HYXDB with multicast settings:\n\tSoundertype "
               << r->soundertype << ", Serialnumber " << r->serialnumber << traceEnd;
        return false;
    }

    qDebug().noquote() << "Update mcast info for XJ" << r->soundertype << r->serialnumber << " to" << address << ":"
                       << port;
    // The CCU hears of the update only when both type and serial are nonzero. The database row has
    // already been written either way.
    if (r->soundertype != 0 && r->serialnumber != 0) {
        // Joined, not formatted: the group text is the unit's and may hold "%".
        sendToCcu(QStringLiteral("$ORHYX,473,") + QString::number(r->soundertype) + QLatin1Char(',')
                  + QString::number(r->serialnumber) + QLatin1Char(',') + address + QLatin1Char(',')
                  + QString::number(port) + QLatin1Char(',') + (r->multisocket != 0 ? QLatin1Char('1') : QLatin1Char('0'))
                  + QStringLiteral(",\n\r"));
    }
    return true;
}

void CSounderDetection::sendToCcu(const QString &sentence)
{
    m_relays.sendDatagramToHost(sentence, CcuPort);
    qDebug().noquote() << "Datagram sent to CCU: " + sentence;
}
