/*
 * Keeps the record sent to the operator GUI as "$GUICONF" and updates it from each main-window
 * change. fnUpdateQaMainappRT first takes the status text. For a known sounder it fills the name
 * lists and the three ports from sounderPorts, and takes the sounder's name, multicast group and
 * address from its status-map record. It then hands the page text to readPage (in
 * CMainAppUpdatePage.cpp). The record is relayed only when both steps succeed, and the three
 * in/out texts are cleared on every return. The vessel id is held both in the record and in the
 * relays, so setVesselId updates both.
 */
#include "sounders/relays/CMainAppUpdate.h"

#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "sounders/relays/CGuiConfigSettings.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/status/CSounderStatusMap.h"
#include "sounders/model/ModelTable.h"
#include "sounders/model/PortPlan.h"

#include <QDebug>

#include <limits>

CMainAppUpdate::CMainAppUpdate(tagMainAppUpdateLinks links, int remoteMode, QString guiIniPath, qint64 pingDelayMs)
    : m_links(std::move(links))
    , m_remoteMode(remoteMode)
    , m_guiIniPath(std::move(guiIniPath))
    , m_pingStatusDelay(m_links.clock, pingDelayMs)
{
    // The relays get the same id, which they drop as whole fields from texts bound for the
    // processing-unit side.
    m_config.vesselId = initialVesselId(m_remoteMode, m_guiIniPath);
    m_links.relays.setVesselId(m_config.vesselId);
    m_config.lineCountMinutes = initialLineCountMinutes(m_links.tokens.getTokValueInt("MAIN_W_LINE_CNT_TIMEOUT"));
}

void CMainAppUpdate::setLineCountMinutes(int minutes)
{
    const int low = std::numeric_limits<std::int16_t>::min();
    const int high = std::numeric_limits<std::int16_t>::max();
    // Clamps into the int16 range instead of letting the cast wrap: 40000 becomes 32767 and -40000
    // becomes -32768.
    m_config.lineCountMinutes = static_cast<std::int16_t>(minutes < low ? low : minutes > high ? high : minutes);
}

QString CMainAppUpdate::readGuiSetting(const QString &group, const QString &key) const
{
    return ::readGuiSetting(m_guiIniPath, group, key);
}

void CMainAppUpdate::fillNameLists(const QString &status)
{
    // An empty field is a list of one empty name, as the operator GUI expects.
    const QStringList fields = status.split(QLatin1Char(','));
    // QStringList::value gives an empty string for a missing index, so a status without a comma,
    // e.g. "A:B", gives not-ready names A and B, and all-names becomes a list of one empty name.
    m_config.notReadySounderNames = fields.value(0).split(QLatin1Char(':'));
    m_config.allSounderNames = fields.value(1).split(QLatin1Char(':'));
}

QString CMainAppUpdate::multicastText(const tagSESounderStat &r) const
{
    // Detection caches what the units announced under their model name; the
    // modular family's variants announce the variant's name.
    const QString model = r.soundertype == MODEL_TYPE_MODULAR_VARIANT
        ? modelNameForDescr(r.soundertype, static_cast<int>(r.system_descr))
        : QLatin1String(MODEL_FAMILY_PREFIX) + QString::number(r.soundertype);
    // The key is the model text, "_", then the serial: model text X with serial 1234 gives
    // "X_1234".
    const QString key = model + QLatin1Char('_') + QString::number(r.serialnumber);
    // The cache is asked first and answers "address:port:flag", where the flag is 1 only when the
    // record's multisocket is 1. With no lookup function, or no cached entry, the database row is
    // used.
    if (m_links.mcastLookup) {
        if (const std::optional<CMcastCache::tagEntry> cached = m_links.mcastLookup(key))
            return cached->address + QLatin1Char(':') + cached->port + QLatin1Char(':')
                + (r.multisocket == 1 ? QLatin1Char('1') : QLatin1Char('0'));
    }
    tagDistrDgmNewfmt row;
    // A return of 0 is taken as a row found; any other value falls through to the empty text.
    if (m_links.db.readDistrDgmNewfmt(r.soundertype, r.serialnumber, row) == 0)
        return QString::fromLatin1(row.pu_mcast_ip_value.c_str()) + QLatin1Char(':')
            + QString::number(row.pu_mcast_port_value) + QLatin1Char(':')
            + (row.multisocket == 1 ? QLatin1Char('1') : QLatin1Char('0'));
    // Nothing known for this sounder: never leave the previous sounder's group.
    return QString();
}

void CMainAppUpdate::takeSounder(const tagSESounderStat &r)
{
    // Name, multicast group and address are overwritten together, so the record never mixes two
    // sounders' values.
    m_config.currentSounderName = QString::fromLatin1(r.name.c_str());
    m_config.multicastText = multicastText(r);
    m_config.puAddress = QString::fromLatin1(r.ip.c_str());
}

bool CMainAppUpdate::fnUpdateQaMainappRT(int soundertype, int serialnumber, QString &page, QString &status,
                                         QString &extra)
{
    // Runs on every return path, failures included, so a later call starts from empty texts unless
    // the caller fills them again.
    const auto consume = [&] {
        page.clear();
        status.clear();
        extra.clear();
    };
    // TAIL_ID is read from the tokens only once and kept for the object's life; sounderPorts needs
    // it.
    if (!m_tailId)
        m_tailId = m_links.tokens.getTokValueInt("TAIL_ID");
    const tagSEchosounderId id{soundertype, serialnumber};

    // A status with non-zero type and serial selects that sounder. A one-character status with
    // type and serial both 0 only refreshes the name lists and clears the current name. Any other
    // combination leaves the record as it was.
    if (!status.isEmpty()) {
        if (soundertype != 0 && serialnumber != 0) {
            fillNameLists(status);
            const tagSounderPorts ports = sounderPorts(soundertype, serialnumber, *m_tailId);
            qDebug().noquote() << "ping display is " + QString::number(ports.pingDisplay);
            qDebug().noquote() << "XJInport (sonar) is " + QString::number(ports.sonarInput);
            qDebug().noquote() << "Sonar cmd port is " + QString::number(ports.sonarCommand);
            const tagSESounderStat *record = m_links.map.record(id);
            // The name lists were already replaced at this point, but the ports and sounder fields
            // are written only after this check. A sounder missing from the map therefore keeps
            // the old ports and sounder in the record.
            if (!record) {
                consume();
                return false;
            }
            m_config.pingDisplayPort = ports.pingDisplay;
            m_config.sonarInputPort = ports.sonarInput;
            m_config.sonarCommandPort = ports.sonarCommand;
            takeSounder(*record);
        } else if (soundertype == 0 && serialnumber == 0 && status.size() == 1) {
            fillNameLists(status);
            m_config.currentSounderName.clear();
        }
    }

    if (!page.isEmpty()) {
        // The view points into pageText, which lives until readPage returns.
        const QByteArray pageText = page.toLatin1();
        const std::string_view view(pageText.constData(), static_cast<std::size_t>(pageText.size()));
        // With a status given, readPage still updates the record but sends no button, line or
        // survey sentences.
        if (!readPage(id, view, !status.isEmpty())) {
            consume();
            return false;
        }
    }

    // The "$GUICONF" text is rebuilt from the whole record on every successful update, even when
    // page and status were both empty.
    m_links.relays.sendQaMainappRT(buildGuiConf(m_config));
    consume();
    return true;
}

void CMainAppUpdate::send(const std::string &sentence)
{
    // Empty sentences, as buildStatusSentence may give, are not sent.
    if (!sentence.empty())
        m_links.relays.sendQaMainappRT(QString::fromLatin1(sentence.data(), static_cast<int>(sentence.size())));
}

void CMainAppUpdate::setVesselId(const QString &vesselId)
{
    m_config.vesselId = vesselId;
    m_links.relays.setVesselId(vesselId);
}
