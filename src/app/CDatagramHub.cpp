/*
 * Classifies each incoming datagram by kind and, for sentences, by numeric id, then relays it,
 * hands it to the page interface, emits a signal for the executive, or acts on it. Each datagram
 * is counted in the traffic counters under its kind's row or its sentence id, and refusals and
 * unknowns are counted as drops with a reason. Plain relays to the CCU are held in the sender and
 * flushed before any other datagram is handled, so the CCU sees sentences in arrival order.
 * Processing-unit lists are compared with the previous list to decide when the page and the unit
 * addresses must be refreshed.
 */
#include "app/CDatagramHub.h"

#include "app/HubText.h"

#include "diag/TrafficCounters.h"
#include "logging/CFxLogTrace.h"
#include "logging/TraceCategories.h"
#include "platform/Clock.h"
#include "protocol/DatagramKind.h"
#include "protocol/DatagramSender.h"
#include "protocol/HubSentences.h"
#include "protocol/PuBinary.h"
#include "protocol/PuList.h"
#include "protocol/Sentence.h"

#include <QDebug>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

// Port on selfHost that the processing-unit address sentence is sent to.
constexpr std::uint16_t PuAddressPort = 5055;
// A list is counted unchanged until the counter exceeds this, so the 11th unchanged list in a row
// resends the addresses anyway.
constexpr int UnchangedListLimit = 10;

// The datagram as the 8-bit text the suite's sentences are.
QString textOf(const QByteArray &datagram)
{
    // fromLatin1 maps every byte to the code point of the same value, so no byte is lost or
    // replaced.
    return QString::fromLatin1(datagram);
}

// The datagram up to its first zero byte, for warnings: binary datagrams are
// reported as far as they read as text.
QString printable(const QByteArray &datagram)
{
    // With no zero byte the whole datagram is shown.
    const int zero = datagram.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? datagram : datagram.left(zero));
}

// One trace line "<prefix><datagram>" when the categories are on.
void trace(std::uint8_t bits, const char *prefix, const QByteArray &datagram)
{
    // traceFor gives null unless one of the requested categories is on, so nothing is formatted
    // otherwise.
    if (CFxLogTrace *t = traceFor(bits))
        *t << prefix << datagram << traceEnd;
}

void trace(std::uint8_t bits, const QString &line)
{
    if (CFxLogTrace *t = traceFor(bits))
        *t << line << traceEnd;
}

log4cplus::Logger executiveLogger()
{
    // Uses the executive's logger name so the hub's debug lines appear with the window's own.
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CCorvane"));
}

} // namespace

// The edge stopwatch starts at construction, read from the injected clock rather than the system
// clock.
CDatagramHub::CDatagramHub(IDatagramSender &sender, IPageInterface &page, const IClock &clock,
                           IDatagramDistStore *distStore, CHYXProxy *proxy, QObject *parent)
    : QObject(parent)
    , m_sender(sender)
    , m_page(page)
    , m_clock(clock)
    , m_distStore(distStore)
    , m_proxy(proxy)
    , m_edgeStopwatchStart(clock.nowMs())
{
}

void CDatagramHub::send(const QByteArray &bytes, const QString &host, std::uint16_t port)
{
    // Converts the host on every call; CCU relays use the cached text instead.
    m_sender.sendDatagram(bytesOf(bytes), host.toStdString(), port);
}

void CDatagramHub::relayToCcu(const QByteArray &datagram)
{
    // Relies on m_ccuHostText, which setEndpoints keeps in step with the endpoints.
    m_sender.sendDatagram(bytesOf(datagram), m_ccuHostText, m_endpoints.ccuPort);
}

namespace {

// Sentences the hub only passes on to the CCU: nothing else happens for them,
// so they may wait for the others of their readiness and leave together.
bool isPlainRelay(int id)
{
    switch (id) {
    case 71: case 72: case 150: case 151: case 155: case 156: case 160: case 161:
    case 170: case 171: case 173: case 174: case 176: case 177:
        return true;
    default:
        return false;
    }
}

} // namespace

void CDatagramHub::count(int sentenceRow)
{
    // With no counters set, counting and drops are skipped silently.
    if (m_counters)
        m_counters->classify(sentenceRow);
}

void CDatagramHub::dropped(diag::EDrop reason)
{
    if (m_counters)
        m_counters->drop(reason);
}

// A handler's error code says a check refused the datagram.
void CDatagramHub::reportError(int code, std::uint8_t bits, const char *prefix)
{
    // Zero means the handler accepted the datagram: nothing is counted or traced.
    if (code == 0)
        return;
    dropped(diag::EDrop::Refused);
    // The trace shows the page's own text for the code, not the number.
    if (CFxLogTrace *t = traceFor(bits))
        *t << prefix << m_page.getErrorText(code) << traceEnd;
}

void CDatagramHub::processTheDatagram(const QByteArray &datagram, const QHostAddress &sender)
{
    using protocol::DatagramKind;
    const std::string_view bytes = bytesOf(datagram);
    // bytes views the datagram's storage and is valid only while datagram lives.
    const DatagramKind kind = protocol::classifyDatagram(bytes);
    // Relays held back go before anything else is handled: a handler may
    // block, or send elsewhere, and the suite sees sentences in their order.
    // A sentence decides for itself, once its id is read.
    if (kind != DatagramKind::Sentence)
        m_sender.flush();
    switch (kind) {
    // Flushed above, but neither counted nor traced.
    case DatagramKind::Empty:
        return;
    case DatagramKind::Sentence:
        dispatchSentence(datagram, sender);
        return;
    case DatagramKind::TalkerFamily:
        count(diag::RowTalker);
        m_page.sendQaMainappRT(textOf(datagram));
        return;
    case DatagramKind::PlanFile:
        count(diag::RowPlanFile);
        m_page.sendQaMainappRT(textOf(datagram));
        return;
    case DatagramKind::PuBinary:
        count(diag::RowPuBinary);
        onBinaryPuDatagram(datagram);
        return;
    case DatagramKind::PuMessage:
        count(diag::RowPuMessage);
        onPuMessage(datagram);
        return;
    // Counted under the BIST row and also as an unknown-id drop, since it is not handled.
    case DatagramKind::BistRequest:
        count(diag::RowBist);
        dropped(diag::EDrop::UnknownId);
        qWarning().noquote() << "External Datagram received, but currently not handled: " + printable(datagram);
        return;
    case DatagramKind::ControllerR:
        count(diag::RowControllerR);
        // A missing or unreadable number becomes -1 and falls to default, as does any number other
        // than the five handled; for example R15 is counted as an unknown-id drop.
        switch (protocol::controllerRNumber(bytes).value_or(-1)) {
        case 0: m_page.onControllerR00(datagram); break;
        case 10: m_page.onControllerR10(datagram); break;
        case 12: m_page.onControllerR12(datagram); break;
        case 14: m_page.onControllerR14(datagram); break;
        case 20: m_page.onControllerR20(datagram); break;
        default: dropped(diag::EDrop::UnknownId); break;
        }
        return;
    // Counted only; nothing else is done with it.
    case DatagramKind::RunningState:
        count(diag::RowRunning);
        return;
    case DatagramKind::Unknown:
        count(diag::RowUnknownKind);
        dropped(diag::EDrop::Malformed);
        qWarning().noquote() << "Unknown datagram received: " + printable(datagram);
        return;
    }
}

void CDatagramHub::onBinaryPuDatagram(const QByteArray &datagram)
{
    using protocol::PuDatagramType;
    const std::string_view bytes = bytesOf(datagram);
    // Each known type goes to the current sounder's edge with a fixed type number; only Mnd reads
    // its number from the datagram itself.
    switch (protocol::puDatagramType(bytes)) {
    case PuDatagramType::Mnd:
        m_page.relayToEdge(m_page.currentSounderName(), datagram, protocol::mndEdgeType(bytes));
        return;
    case PuDatagramType::Mwc:
        m_page.relayToEdge(m_page.currentSounderName(), datagram, 10);
        return;
    case PuDatagramType::Svp:
    case PuDatagramType::Som:
    case PuDatagramType::Mpd:
        m_page.relayToEdge(m_page.currentSounderName(), datagram, 11);
        return;
    case PuDatagramType::Iop: {
        LOG4CPLUS_DEBUG(executiveLogger(), LOG4CPLUS_TEXT("#IOP datagram received"));
        trace(TraceExternal, "#IOP datagram received: ", datagram);
        // The runtime text is the unit's 8-bit text, like every sentence; read
        // as UTF-8 its accented letters would reach the GUI as replacement marks.
        if (const std::optional<std::string> text = protocol::iopRuntimeText(bytes)) {
            // The explicit size keeps any zero bytes inside the sentence.
            const std::string sentence = protocol::runtimeTextSentence(*text);
            m_page.sendQaMainappRT(QString::fromLatin1(sentence.data(), static_cast<int>(sentence.size())));
        }
        return;
    }
    // Ignored without being counted as a drop.
    case PuDatagramType::Other:
        return;
    }
}

void CDatagramHub::onPuMessage(const QByteArray &datagram)
{
    const std::optional<protocol::tagPuMessage> message = protocol::decodePuMessage(bytesOf(datagram));
    // A message that does not decode, or decodes without a letter, counts as malformed.
    if (!message || !message->letter) {
        dropped(diag::EDrop::Malformed);
        return;
    }
    const unsigned char letter = *message->letter;
    if (letter == protocol::kPuMessageSignal) {
        // Relayed only when the message names a sounder and it is the active one; otherwise it is
        // ignored without a drop being counted.
        if (message->sounder
            && m_page.matchesActiveSounder(message->sounder->soundertype, message->sounder->serialnumber)) {
            m_page.relayToEdge(m_page.currentSounderName(), datagram, 7);
            trace(TraceXjx | TraceRelayed, QStringLiteral("Signal relayed: %1, to %2:%3")
                                               .arg(QChar(letter))
                                               .arg(m_endpoints.mainGuiHost)
                                               .arg(m_endpoints.mainGuiPort));
        }
        return;
    }
    if (letter == protocol::kPuMessageEdge) {
        m_page.relayToEdge(m_page.currentSounderName(), datagram, 9);
        return;
    }
    // Any other letter is only traced.
    trace(TraceXjx, QStringLiteral("PU Datagram received: %1").arg(QChar(letter)));
}

void CDatagramHub::dispatchSentence(const QByteArray &datagram, const QHostAddress &sender)
{
    // The id doubles as the counter row; an unreadable id gives 0.
    const int id = protocol::sentenceId(bytesOf(datagram));
    count(id);
    // Composed only when the relay category is traced: relays are the hot path.
    const auto traceRelayedToCcu = [id] {
        if (CFxLogTrace *t = traceFor(TraceRelayed))
            *t << protocol::traceName(id) << "received and relayed to CCU." << traceEnd;
    };

    if (isPlainRelay(id)) {
        // Queued, not sent: consecutive plain relays leave together at the next flush, which any
        // non-relay sentence or other datagram kind triggers.
        m_sender.hold(bytesOf(datagram), m_ccuHostText, m_endpoints.ccuPort);
        traceRelayedToCcu();
        return;
    }
    // Every held relay must leave before this sentence's handler runs, since the handler may send
    // or block.
    m_sender.flush();

    switch (id) {
    case 1:
        m_page.sendQaMainappRT(textOf(datagram));
        // The page is updated before the signal, so listeners read the new state.
        emit activeSounderChanged();
        return;
    case 5:
        trace(TraceExternalGui, "External GUI datagram received: ", datagram);
        // Relayed before decoding, so the CCU gets it even when the page refuses it.
        relayToCcu(datagram);
        traceRelayedToCcu();
        reportError(m_page.onSounderAddressedCommand(datagram, datagram.size()), TraceAny,
                    "Datagram decoding error: ");
        return;
    case 12:
        // Without the database the list is not compared, but it still reaches the page.
        if (m_databaseAvailable)
            onProcessingUnitList(datagram);
        m_page.sendQaMainappRT(textOf(datagram));
        return;
    case 13:
        trace(TraceExternal, "Datagram received: ", datagram);
        m_page.onStartedSounders(datagram, datagram.size());
        return;
    case 24:
        m_page.fnRelayToPUSide(textOf(datagram));
        // Passed to the processing-unit side before the quit signal, which may end the program.
        emit sigDie();
        return;
    case 30:
        trace(TraceRelayed, QStringLiteral("ORHYX_30 received and relayed to external GUI."));
        m_page.relayToEdge(m_page.currentSounderName(), datagram, 13);
        return;
    case 31:
    case 33:
        trace(TraceExternal, "External Datagram received: ", datagram);
        m_page.sendQaMainappRT(textOf(datagram));
        return;
    case 32:
    case 470:
    case 499:
        trace(TraceExternal, "External Datagram received: ", datagram);
        emit socketMessage(datagram);
        return;
    case 39:
        if (!m_databaseAvailable) {
            dropped(diag::EDrop::Refused);
            return;
        }
        trace(TraceExternal, "Datagram received: ", datagram);
        m_page.onSounderStarted(datagram, datagram.size());
        return;
    case 41:
    case 350:
    case 495: {
        // The three ids are handled alike; only the trace prefix differs.
        const char *prefix = id == 41    ? "External Datagram received: "
                             : id == 350 ? "Datagram recieved: "
                                         : "Datagram from CCU received: ";
        trace(TraceExternal, prefix, datagram);
        reportError(m_page.decodeDatagram(datagram, datagram.size()), TraceAny, "Datagram decoding error: ");
        return;
    }
    case 43:
        trace(TraceExternal, "External Datagram received: ", datagram);
        m_page.sendToExternalGui(datagram, false, false);
        return;
    case 47:
        trace(TraceExternal, "External GUI report of SSV parameter change: ", datagram);
        m_page.startSsvProcess();
        return;
    case 152: case 157: case 162: case 172: case 182: case 183: {
        // Built once; every id reaching here is a key, because the case labels match the keys.
        static const QHash<int, QString> keys = {
            {152, QStringLiteral("ATH_STATUS")}, {157, QStringLiteral("PPP_STATUS")},
            {162, QStringLiteral("RTCM_STATUS")}, {172, QStringLiteral("SRH_STATUS")},
            {182, QStringLiteral("OMB_STATUS")}, {183, QStringLiteral("SPO_STATUS")}};
        // The value sent is the field at index 2 of the split sentence.
        m_page.sendStatusItem(keys.value(id), fieldText(protocol::splitFields(bytesOf(datagram)), 2), 0);
        return;
    }
    case 354:
        // Accepted and ignored; not counted as a drop.
        return;
    case 357:
        trace(TraceExternal, "External GUI datagram received: ", datagram);
        reportError(m_page.generateNewLine(), TraceAny, "Datagram decoding error: ");
        return;
    case 400:
        trace(TraceHtml, "External Datagram received: ", datagram);
        qDebug().noquote() << "from srv " + printable(datagram);
        // Both the receipt and any error are traced under the HTML category, and the length passed
        // to decodeDatagram is 0.
        reportError(m_page.decodeDatagram(datagram, 0), TraceHtml, "Datagram decoding error: ");
        return;
    case 401:
        trace(TraceExternal, "O-Controller datagram received: ", datagram);
        // Forwarded to the GUI only when it carries the pulse-unit angle parameter; otherwise only
        // traced.
        if (datagram.contains("RUNT_PARAM_PU_ANGLE_"))
            m_page.sendQaMainappRT(textOf(datagram));
        return;
    case 412:
    case 414:
    case 416:
        trace(TraceExternal, "External Datagram received: ", datagram);
        m_page.reloadESStatusMap();
        return;
    case 418: {
        trace(TraceInternal, QStringLiteral("Process input datagram..."));
        reportError(m_page.onProcessCmd(), TraceInternal, "Datagram processing error: ");
        return;
    }
    case 422:
        // The timer name is parsed only when timing tracing is on; the command is processed either
        // way.
        if (m_debugMask & TraceTiming) {
            if (const std::optional<std::string> name = protocol::expiredTimerName(bytesOf(datagram)))
                trace(TraceTiming, "Timer expired: " + QString::fromLatin1(name->c_str()));
        }
        reportError(m_page.onProcessCmd(), TraceAny, "Timer datagram processing error: ");
        return;
    case 450:
        LOG4CPLUS_DEBUG(executiveLogger(), LOG4CPLUS_TEXT("External GUI datagram received:")
                                               << printable(datagram).toStdString());
        trace(TraceExternalGui, "External GUI datagram received: ", datagram);
        reportError(m_page.decodeDatagram(datagram, 0), TraceAny, "Datagram decoding error: ");
        return;
    case 451:
        trace(TraceExternalGui, "External GUI datagram received: ", datagram);
        reportError(m_page.decodeDatagram(datagram, 0), TraceAny, "Datagram decoding error: ");
        return;
    case 455:
        trace(TraceExternal, "External Datagram received: ", datagram);
        m_page.updateMcastInfo(datagram, false);
        return;
    case 471:
        onDistributionRequest(datagram, sender);
        return;
    case 616: {
        trace(TraceExternal, "External GUI datagram received: ", datagram);
        // The page status is processed first, the sentence reaches the GUI whatever the code, and
        // the error is reported last.
        const int code = m_page.onPUStatus(datagram, datagram.size());
        m_page.sendQaMainappRT(textOf(datagram));
        reportError(code, TraceAny, "Datagram decoding error: ");
        return;
    }
    case 751:
        qDebug().noquote() << "File size check " + printable(datagram);
        emit fileSizeCheckRequested(datagram);
        return;
    case 753:
    case 757:
        emit diskManagerRequest(datagram);
        return;
    case 758:
        emit diskStatusReceived(datagram);
        return;
    case 812: case 813: case 814: case 815: case 817: case 818:
        onEdgeRelay(id, datagram);
        return;
    case 816:
        qDebug().noquote() << "Decimation " + printable(datagram);
        onDecimation(datagram);
        return;
    case 10457:
    case 10458:
        trace(TraceExternal, "Ping on/off from ctrl: ", datagram);
        reportError(m_page.onPingSentence(datagram, datagram.size()), TraceAny, "Datagram decoding error: ");
        return;
    default:
        // Id 0 is what a sentence without a readable id gives.
        dropped(id == 0 ? diag::EDrop::Malformed : diag::EDrop::UnknownId);
        // Only the first 50 bytes are traced.
        trace(TraceAny, "Unknown datagram received: ", datagram.left(50));
        return;
    }
}

void CDatagramHub::onProcessingUnitList(const QByteArray &datagram)
{
    // Incremented for every list, then reset to 0 whenever the addresses are sent.
    ++m_unchangedListCounter;

    const std::vector<protocol::tagPuListItem> items = protocol::parsePuList(bytesOf(datagram));
    std::map<std::string, protocol::tagPuListItem> building;
    std::set<std::string> seen;
    bool changed = false;
    // A list is changed when it has a name not held before, a held name whose multiPort or started
    // value differs, or lacks a held name. For example, with A and B held, a list of A twice is
    // changed only because B is gone.
    for (const protocol::tagPuListItem &item : items) {
        const auto current = m_puCurrent.find(item.name);
        if (current == m_puCurrent.end()) {
            // A name listed twice in one list is the same unit, not a newcomer.
            if (!seen.count(item.name))
                changed = true;
        } else if (current->second.multiPort != item.multiPort || current->second.started != item.started) {
            changed = true;
        }
        seen.insert(item.name);
        // For a name listed twice, the later item is the one kept.
        building[item.name] = item;
    }
    for (const auto &entry : m_puCurrent)
        if (!seen.count(entry.first))
            changed = true; // a unit has gone
    // The stored list is replaced in full, so a name that disappears is dropped from it.
    m_puCurrent = std::move(building);

    if (changed) {
        trace(TraceExternal, "External Datagram received: ", datagram);
        // The second argument is true for any non-empty datagram.
        m_page.onDetectedSounders(datagram, !datagram.isEmpty());
        m_unchangedListCounter = 0;
        sendPuAddresses();
    } else if (m_unchangedListCounter > UnchangedListLimit) {
        m_unchangedListCounter = 0;
        sendPuAddresses();
    }

    // Runs for every list, changed or not; items without a STARTED field are warned about and
    // skipped.
    for (const protocol::tagPuListItem &item : items) {
        if (!item.startedValue) {
            qWarning().noquote() << "#IPI message does not contain STARTED field!";
            continue;
        }
        if (item.reportsStarted())
            send(QByteArray::fromStdString(protocol::sounderStartedSentence(item.name)), m_endpoints.selfHost,
                 m_endpoints.selfPort);
    }
}

void CDatagramHub::sendPuAddresses()
{
    std::vector<std::string> addresses;
    for (const QString &address : m_page.puAddresses())
        addresses.push_back(address.toStdString());
    // When no address sentence can be made from the page's addresses, nothing is sent.
    if (const std::optional<std::string> sentence = protocol::puAddressSentence(addresses))
        send(QByteArray::fromStdString(*sentence), m_endpoints.selfHost, PuAddressPort);
}
