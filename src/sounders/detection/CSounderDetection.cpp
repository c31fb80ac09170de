// Detection of the echo sounders from the processing units' descriptor lists.
#include "sounders/detection/CSounderDetection.h"

#include "db/CDBbatch.h"
#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "logging/CFxLogTrace.h"
#include "logging/TraceCategories.h"
#include "messages/MessageNumbers.h"
#include "platform/DisplayPlatform.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/detection/CSounderDetectionClassify.h"
#include "sounders/status/CSounderStatusMap.h"
#include "sounders/model/ModelTable.h"
#include "sounders/detection/PuDescriptor.h"
#include "sounders/detection/PuSoftwareCheck.h"

#include <QDebug>
#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

namespace {

constexpr int kMessageAutoStartOn = msgno::AutoStartOn;
constexpr int kMessageAutoStartOff = msgno::AutoStartOff;
constexpr int kMessageCurrentSounderGone = msgno::CurrentSounderGone;
constexpr int kMessageNameMismatch = msgno::NameMismatch;
constexpr int kAlertCurrentSounderGone = 13;

// With PELMAR_DEVELOPER 3 a development workstation takes only its own units.
constexpr int kDeveloperOnly = 3;
// Consulted only in takesUnit, and only for units classified new while PELMAR_DEVELOPER equals
// kDeveloperOnly; known and name-mismatched units are taken whatever their serial.
constexpr int kDeveloperSerials[] = {9, 104, 110, 137, 508, 509};

// Enough of a descriptor to recognise it in a log line.
constexpr int kLoggedDescriptorMax = 200;

// Copies each byte to one character, so a sentence with bytes above 127 keeps them as Latin-1
// characters instead of being read as UTF-8.
QString latin1(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

// Linear search over the six-entry table: serial 104 is found, 105 is not.
bool isDeveloperSerial(int serial)
{
    return std::find(std::begin(kDeveloperSerials), std::end(kDeveloperSerials), serial)
        != std::end(kDeveloperSerials);
}

// The running states a known sounder keeps through a new detection.
void carryOver(tagSESounderStat &to, const tagSESounderStat &from)
{
    // Only these running fields are copied. Every other field keeps the value decoded from the new
    // descriptor. wcol_logging is among them, so the value addKnown set from INITIAL_WCOL_LOGGING
    // lasts only for a unit the previous map did not hold.
    to.logging = from.logging;
    to.wcol_logging = from.wcol_logging;
    to.stave_logging = from.stave_logging;
    to.pinging = from.pinging;
    to.pingStatus = from.pingStatus;
    to.initialPingCnt = from.initialPingCnt;
    to.started = from.started;
    to.initSounderStart = from.initSounderStart;
    to.bist99 = from.bist99;
    to.error = from.error;
    to.ping_error = from.ping_error;
    to.trans = from.trans;
    to.prev_pinging = from.prev_pinging;
    to.tx_arraysize = from.tx_arraysize;
    to.rx_arraysize = from.rx_arraysize;
    to.dummy_es = from.dummy_es;
}

} // namespace

// Keeps references to the map, relays, database and tokens, so all four must outlive this object.
// The hooks are moved in and may be partly empty.
CSounderDetection::CSounderDetection(CSounderStatusMap &map, CRelaySenders &relays, CDBoperations &db,
                                     CGetToken &tokens, tagDetectionHooks hooks, QObject *parent)
    : QObject(parent)
    , m_map(map)
    , m_relays(relays)
    , m_db(db)
    , m_tokens(tokens)
    , m_hooks(std::move(hooks))
{
    // A rescan waits once for a new list. onDetectedSounders stops the timer when a list arrives
    // first.
    m_rescanTimer.setSingleShot(true);
    m_rescanTimer.setInterval(RescanTimeoutMs);
    connect(&m_rescanTimer, &QTimer::timeout, this, &CSounderDetection::onTimoutRescan);
    // The report timer repeats. It gets its period only when startGuiReportTimer first starts it
    // after a detection.
    connect(&m_guiReportTimer, &QTimer::timeout, this, &CSounderDetection::onTimoutGuiReport);
}

CSounderDetection::~CSounderDetection() = default;

// The steps run in a fixed order. The old records leave the map before planning, so the map holds
// only dummies while units are checked against it. New units are registered in the database before
// applyUnit inserts them. Gone units and the current sounder are settled only once the map is
// complete. Both exits run finishDetection and return 1, so the logging token and the saved map
// follow every list, even one whose configuration read failed.
int CSounderDetection::onDetectedSounders(const QByteArray &datagram, bool notEmpty)
{
    Q_UNUSED(notEmpty)
    readAutoStart();
    // A list arriving while a rescan waits answers that rescan, so the time-out must not fire
    // afterwards.
    if (m_rescanPending) {
        m_rescanTimer.stop();
        m_rescanPending = false;
    }

    // One commit for the whole list: a sync of the file after every
    // statement held the GUI thread for a tenth of a second on each list.
    CDBbatch batch(m_db);
    m_map.loadESStatusMap();
    std::vector<tagSounderProcess> configured;
    // On a failed read the map is left as loaded, the batch is never committed, and the caller
    // still gets 1.
    if (m_db.listSounderProcesses(configured) != 0) {
        qWarning().noquote() << "onDetectedSounders - ERROR: HYXDB access of defined/configured echosounders failed.";
        finishDetection();
        return 1;
    }
    // An installation that has not met any sounder yet configures none; every
    // unit it detects is then new and is registered.
    if (configured.empty())
        qDebug().noquote() << "onDetectedSounders - no echosounder configured yet";

    // old takes ownership of every record the map held. It lives to the end of the call, so
    // carryOver, reportGone and chooseCurrentSounder can read the previous state.
    SounderStatusRecords old;
    startDetection(old);
    const std::vector<std::string> descriptors =
        splitDescriptorList(std::string_view(datagram.constData(), static_cast<std::size_t>(datagram.size())));
    // Planning the whole list first lets registerNewUnits hand all new units to the database in
    // one call before any of them is inserted into the map.
    std::vector<tagDetectedUnit> units = planUnits(descriptors, configured);
    registerNewUnits(units);
    for (tagDetectedUnit &unit : units)
        applyUnit(unit, old);

    // Runs before chooseCurrentSounder, so the pinging state passed to rememberCurrentPinging is
    // read after any reset done here.
    reportGone(old);
    chooseCurrentSounder(old);
    // Committed before the main window hears of it, which may read the rows.
    batch.commit();
    sendMainWindowUpdate();
    // The first detection starts the timer; later lists find it active and leave its period alone.
    startGuiReportTimer();
    finishDetection();
    return 1;
}

// Read anew on every list, so a changed AUTOSTART_SOUNDERS token takes effect at the next
// detection. The on or off message is raised each time.
void CSounderDetection::readAutoStart()
{
    // Orvalen's own workstations never start sounders by themselves.
    m_autoStart = m_tokens.getTokValueInt("AUTOSTART_SOUNDERS") != 0
        && !qEnvironmentVariable("userdomain").contains(QLatin1String("ORVALEN"));
    raiseMessage(m_autoStart ? kMessageAutoStartOn : kMessageAutoStartOff);
}

void CSounderDetection::startDetection(SounderStatusRecords &old)
{
    // Read once per list. addKnown and addNew apply it to every unit they insert, and any nonzero
    // value turns the logging on.
    m_initialWcolLogging = m_tokens.getTokValueInt("INITIAL_WCOL_LOGGING");
    // Leaves the map empty. The dummies are put back as copies, and old keeps the originals.
    old = m_map.takeRecords();
    // Dummy sounders have no processing unit to announce them.
    for (const auto &entry : old) {
        if (entry.second->dummy_es)
            m_map.insert(std::make_unique<tagSESounderStat>(*entry.second));
    }
}

std::vector<CSounderDetection::tagDetectedUnit>
CSounderDetection::planUnits(const std::vector<std::string> &descriptors,
                             const std::vector<tagSounderProcess> &configured)
{
    // The units the map will hold: the dummies already in it and each unit
    // taken, so that the same unit twice in one list counts once. A new unit
    // is checked too, or it would be registered twice.
    std::set<std::pair<int, int>> taken;
    // Seeded with the dummies, so a listed unit with a dummy's type and serial is skipped.
    for (const auto &entry : m_map.records())
        taken.emplace(entry.second->soundertype, entry.second->serialnumber);

    std::vector<tagDetectedUnit> units;
    for (const std::string &descriptor : descriptors) {
        tagDetectedUnit unit;
        unit.record = fnDecodeDetectedNewFmt(descriptor);
        // An unsupported unit is dropped without a log line from this loop.
        if (!unit.record->supported)
            continue;
        // A non-empty refusal text says what is wrong with the descriptor. Only the first
        // kLoggedDescriptorMax characters of the descriptor are logged.
        const std::string refusal = descriptorRefusal(*unit.record);
        if (!refusal.empty()) {
            qWarning().noquote() << "onDetectedSounders - descriptor ignored, it has" << latin1(refusal) << ":"
                                 << latin1(descriptor).left(kLoggedDescriptorMax);
            continue;
        }
        const std::pair<int, int> id(unit.record->soundertype, unit.record->serialnumber);
        // With type 7, serial 12 listed twice, the first copy puts (7, 12) into taken, and the
        // second is skipped before it is classified.
        if (taken.count(id) || !takesUnit(*unit.record, configured, unit.kind))
            continue;
        // A name-mismatched unit never enters the map, so its id is not reserved. A second copy in
        // the list is classified again and raises the mismatch message again.
        if (unit.kind != DETECTED_NAME_MISMATCH)
            taken.insert(id);
        units.push_back(std::move(unit));
    }
    return units;
}

bool CSounderDetection::takesUnit(const tagSESounderStat &record, const std::vector<tagSounderProcess> &configured,
                                  int &kind)
{
    // kind is set before any filter. Known and name-mismatched units are always taken; only new
    // units face the developer and registrable checks.
    kind = classifyDetected(record, configured);
    if (kind != DETECTED_NEW)
        return true;
    if (m_tokens.getTokValueInt("PELMAR_DEVELOPER") == kDeveloperOnly && !isDeveloperSerial(record.serialnumber))
        return false;
    if (!isRegistrable(record.soundertype)) {
        // Such a unit works once an installer has configured it by hand.
        qDebug().noquote() << "onDetectedSounders - XJ" + latin1(sounderIdText(record.id()))
                + " is not configured and its type is not registered automatically";
        return false;
    }
    return true;
}

// The new units of a list are registered together: one transaction, one
// sync of the file, and the statements prepared once for all of them.
void CSounderDetection::registerNewUnits(const std::vector<tagDetectedUnit> &units)
{
    // Only new units are collected, with their names upper-cased. That matches the upper-cased DDS
    // name classifyDetected expects for modular units on later lists.
    std::vector<CDBoperations::tagNewSounder> sounders;
    for (const tagDetectedUnit &unit : units) {
        if (unit.kind == DETECTED_NEW)
            sounders.push_back(
                {unit.record->soundertype, unit.record->serialnumber, upperAscii(unit.record->name.str())});
    }
    if (sounders.empty())
        return;
    tagDdsParams templateParams;
    // A failed read is only traced. instantiateSounders is still called with the template name.
    if (m_db.readDdsParams(templateParams, DdsTemplateName) != 0) {
        if (CFxLogTrace *t = traceFor(TraceAny))
            *t << "\n\tWarning: Template " << DdsTemplateName << " of new echosounders not readable" << traceEnd;
    }
    // One result per sounder, in the same order. A nonzero result is only traced; applyUnit still
    // adds the unit to the map.
    const std::vector<int> results = m_db.instantiateSounders(sounders, DdsTemplateName);
    for (std::size_t i = 0; i < sounders.size(); ++i) {
        if (results[i] == 0)
            continue;
        if (CFxLogTrace *t = traceFor(TraceAny))
            *t << "\n\tWarning: Application not able to register echosounder in HYXDB:\n\tSoundertype "
               << sounders[i].type << ", Serialnumber " << sounders[i].serial << traceEnd;
    }
}

// Known units get their old running state and an auto-start check. Name mismatches only raise a
// message and never enter the map. Any other kind is handled as new: inserted, announced by name
// to the processing-unit side, given an unforced multicast update, then checked for auto-start.
void CSounderDetection::applyUnit(tagDetectedUnit &unit, const SounderStatusRecords &old)
{
    switch (unit.kind) {
    case DETECTED_KNOWN: {
        const tagSESounderStat *added = addKnown(std::move(unit.record), old);
        autoStartCheck(*added);
        return;
    }
    case DETECTED_NAME_MISMATCH:
        raiseMessage(kMessageNameMismatch);
        return;
    default:
        break;
    }
    const tagSESounderStat *added = addNew(std::move(unit.record));
    m_relays.fnRelayToPUSide(QStringLiteral("$ORHYX,456,") + latin1(added->name.str()) + QLatin1Char(','));
    // Unforced, so a group the cache already holds for this name is not written again.
    runMcastUpdate(*added, false);
    autoStartCheck(*added);
}

tagSESounderStat *CSounderDetection::addKnown(std::unique_ptr<tagSESounderStat> record,
                                              const SounderStatusRecords &old)
{
    tagSESounderStat *r = m_map.record(m_map.insert(std::move(record)));
    // Forced, so a known unit's group is rewritten and sent to the CCU on every list, even when
    // the cache already holds it.
    runMcastUpdate(*r, true);
    r->wcol_logging = m_initialWcolLogging != 0;
    // Negative when the previous map did not hold this type and serial. The unit then keeps its
    // decoded running state.
    const int oldKey = findSounderIndex(old, r->soundertype, r->serialnumber);
    if (oldKey >= 0)
        carryOver(*r, *old.at(oldKey));
    // Called after the insert here. addNew calls it before the insert, because the record is moved
    // into the map afterwards.
    replaceDetectedRow(*r);
    return r;
}

tagSESounderStat *CSounderDetection::addNew(std::unique_ptr<tagSESounderStat> record)
{
    // Registered with the list's other new units before.
    replaceDetectedRow(*record);
    tagSESounderStat *r = m_map.record(m_map.insert(std::move(record)));
    r->wcol_logging = m_initialWcolLogging != 0;
    return r;
}

void CSounderDetection::replaceDetectedRow(const tagSESounderStat &r)
{
    // Delete, then insert, so the row ends up holding the current head number whether or not one
    // existed. If the delete fails, the insert is not tried; either failure is only traced.
    if (m_db.deleteDetectedSounder(r.soundertype, r.serialnumber) == 0
        && m_db.insertDetectedSounder(r.soundertype, r.serialnumber, r.headno) == 0)
        return;
    if (CFxLogTrace *t = traceFor(TraceAny))
        *t << "\n\tWarning: Application not able to update HYXDB with detected echosounder:\n\tSoundertype "
           << r.soundertype << ", Serialnumber " << r.serialnumber << traceEnd;
}

void CSounderDetection::autoStartCheck(const tagSESounderStat &record)
{
    // A unit already started is never asked to start again. Without the externalGuiRequest hook,
    // nothing starts at all.
    if (!m_autoStart || record.started)
        return;
    const tagSESounderStat *first = m_map.record(0);
    // The record at 0 decides logging-only mode for every unit. With no record there, nothing is
    // started.
    if (!first || first->logging_only_mode)
        return;
    const QByteArray request = QByteArrayLiteral("$ORHYX,450,") + m_relays.vesselId().toLatin1()
        + QByteArrayLiteral(",452,") + QByteArray::fromStdString(record.name.str()) + QByteArrayLiteral(",0");
    if (m_hooks.externalGuiRequest)
        m_hooks.externalGuiRequest(request);
}

void CSounderDetection::reportGone(const SounderStatusRecords &old)
{
    // Each old record whose type and serial are missing from the new map gets a gone sentence.
    for (const auto &entry : old) {
        const tagSESounderStat &r = *entry.second;
        if (m_map.findSounderIndex(r.soundertype, r.serialnumber) < 0)
            sendGoneSentence(r.soundertype, r.serialnumber);
    }
    // A unit that restarted under a running sounder left that sounder behind:
    // it is gone for the CCU and the operator and starts afresh.
    for (const auto &entry : m_map.records()) {
        // Fetched through the map rather than the entry, so the record can be reset in place.
        tagSESounderStat *r = m_map.record(entry.first);
        if (r->started && r->pu_drop_status) {
            resetRuntimeState(*r);
            sendGoneSentence(r->soundertype, r->serialnumber);
        }
    }
}

void CSounderDetection::chooseCurrentSounder(const SounderStatusRecords &old)
{
    // With no records left, no sounder can be current.
    if (m_map.empty()) {
        m_map.clearCurrentSounder();
        return;
    }
    const tagSEchosounderId current = m_map.currentSounder();
    if (m_map.findSounderIndex(current.soundertype, current.serialnumber) < 0) {
        const int oldKey = findSounderIndex(old, current.soundertype, current.serialnumber);
        // A default-constructed current id means none was set. The operator is told only when a
        // set sounder was in the old map.
        if (current != tagSEchosounderId{} && oldKey >= 0) {
            // The model name comes from the old record's descriptor, because the new map no longer
            // holds that sounder.
            const QStringList arguments = {modelNameForDescr(current.soundertype, int(old.at(oldKey)->system_descr)),
                                           QString::number(current.serialnumber)};
            raiseMessage(kMessageCurrentSounderGone, arguments);
            if (m_hooks.raiseAlert)
                m_hooks.raiseAlert(kAlertCurrentSounderGone, messageText(kMessageCurrentSounderGone, arguments));
        }
        // The map is not empty here, so begin() is valid. The first record in map order becomes
        // current; if it cannot be selected, none is.
        const tagSESounderStat &first = *m_map.records().begin()->second;
        if (!m_map.selectActiveSounder(first.soundertype, first.serialnumber))
            m_map.clearCurrentSounder();
    } else {
        // Heads and descriptor bits may have changed with the new descriptor.
        m_map.selectActiveSounder(current.soundertype, current.serialnumber);
    }
    // With no current sounder, the record is null and no pinging state is remembered.
    const tagSESounderStat *r = m_map.record(m_map.currentKey());
    if (r && m_hooks.rememberCurrentPinging)
        m_hooks.rememberCurrentPinging(r->pinging);
}

void CSounderDetection::sendMainWindowUpdate()
{
    const tagSEchosounderId current = m_map.currentSounder();
    // Without the hook the page is empty. The last argument to updateMainApp is always an empty
    // string.
    const QString page = m_hooks.buildMainWindowPage ? m_hooks.buildMainWindowPage(current) : QString();
    const QString status = latin1(m_map.buildSounderListText());
    if (m_hooks.updateMainApp)
        m_hooks.updateMainApp(current.soundertype, current.serialnumber, page, status, QString());
}

void CSounderDetection::startGuiReportTimer()
{
    if (m_guiReportTimer.isActive())
        return;
    // A period that is not a positive number of seconds would make the timer
    // fire without pause; it falls back to the default.
    bool ok = false;
    int seconds = qEnvironmentVariableIntValue("GUIREPORT", &ok);
    if (!ok || seconds <= 0)
        seconds = DefaultGuiReportSeconds;
    // Keeps seconds * 1000 within int: GUIREPORT=3000000 becomes 2147483, and 2147483 * 1000 =
    // 2147483000 fits.
    seconds = std::min(seconds, std::numeric_limits<int>::max() / 1000);
    m_guiReportTimer.start(seconds * 1000);
    qDebug().noquote() << "GUI Update timer started";
}

void CSounderDetection::onTimoutGuiReport()
{
    qDebug().noquote() << "Sending status to mainapp";
    sendMainWindowUpdate();
}

void CSounderDetection::finishDetection()
{
    const auto &records = m_map.records();
    // True when any record in the map logs; an empty map gives 0.
    const bool logging = std::any_of(records.begin(), records.end(), [](const auto &e) { return e.second->logging; });
    m_tokens.setToken("MAIN_W_LOGGING_STATUS_ON_OFF", logging ? 1 : 0);
    m_map.saveESStausMap();
}

void CSounderDetection::sendGoneSentence(int soundertype, int serialnumber)
{
    // The same sentence goes to the CCU port and to the operator GUI.
    const QString sentence =
        QStringLiteral("$ORHYX,19,") + latin1(sounderIdText({soundertype, serialnumber})) + QStringLiteral(":\n\r");
    m_relays.sendDatagramToHost(sentence, CcuPort);
    m_relays.sendQaMainappRT(sentence);
}

std::unique_ptr<tagSESounderStat> CSounderDetection::fnDecodeDetectedNewFmt(std::string_view descriptor) const
{
    // Wraps the free decoder, so its software check reports through this object's hooks and logs.
    return ::fnDecodeDetectedNewFmt(descriptor, [this](int type, int serial, const std::string &cpuVersion) {
        return reportUnsupported(type, serial, cpuVersion);
    });
}

bool CSounderDetection::reportUnsupported(int soundertype, int serialnumber, const std::string &cpuVersion) const
{
    // A supported unit returns true at once. Otherwise the text is logged, traced and shown as a
    // box or an info line, and false is returned.
    if (isSupportedPU(soundertype, cpuVersion))
        return true;
    const QString text = QStringLiteral("Unsupported PU: The XJ%1_%2 with CPU version %3 is not supported by this "
                                        "HYX version")
                             .arg(QString::number(soundertype), QString::number(serialnumber), latin1(cpuVersion));
    qWarning().noquote() << text;
    if (CFxLogTrace *t = traceFor(TraceAny))
        *t << text << traceEnd;
    // The box waits for the operator; nobody can close it on a headless machine.
    if (platform::isHeadless())
        qInfo().noquote() << QStringLiteral("[Error] ") + text;
    else if (m_hooks.criticalBox)
        m_hooks.criticalBox(QStringLiteral("Error"), text);
    return false;
}

void CSounderDetection::raiseMessage(int number, const QStringList &arguments) const
{
    if (m_hooks.raiseMessage)
        m_hooks.raiseMessage(number, arguments);
    else
        qInfo().noquote() << "Message" << number << arguments.join(QLatin1Char(' '));
}

QString CSounderDetection::messageText(int number, const QStringList &arguments) const
{
    if (m_hooks.messageText)
        return m_hooks.messageText(number, arguments);
    // The fallback text trims away a trailing space: number 5 with no arguments gives "Message 5".
    return QStringLiteral("Message %1 %2").arg(QString::number(number), arguments.join(QLatin1Char(' '))).trimmed();
}
