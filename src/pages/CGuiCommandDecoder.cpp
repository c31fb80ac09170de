/*
 * Decodes the operator GUI's command sentence against this vessel's id and acts on it through the
 * page interface. decode gets a record from the protocol decoder and returns its error before
 * anything acts. Otherwise it branches on the command number. Some commands are relayed to the
 * processing-unit side. Activation, start, removal, the sounder list and the partitioned-logging
 * token are handled at once. The rest only choose a sounder. After that, any record the decoder
 * marks as queued goes onto the page's command queue for the dispatch to run. On the start path,
 * modular-variant type texts are read as the modular model's type.
 */
#include "pages/CGuiCommandDecoder.h"

#include "pages/CHtmlInterfForParam.h"

#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "messages/MessageNumbers.h"
#include "platform/SettingsIniFormat.h"
#include "protocol/ControlSentences.h"
#include "protocol/HubSentences.h"
#include "sounders/model/ModelTable.h"
#include "sounders/status/StatusSentence.h"

#include <QSettings>

namespace {

// Maps each byte to one character, so 8-bit bytes pass unchanged with no UTF-8 decoding; the
// explicit size means the view needs no terminating null.
QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), int(text.size()));
}

} // namespace

CGuiCommandDecoder::CGuiCommandDecoder(CHtmlInterfForParam &page)
    : m_page(page)
{
}

namespace {

// The portable variant's name without its family prefix.
std::string portableVariant()
{
    // The first two characters of the first modular variant name are the dropped prefix.
    return std::string(MODEL_NAMES_MODULAR_VARIANT[0]).substr(2);
}

// The start command's type text with the modular model's number (and the
// four characters after it) read as the portable variant's name.
std::string treatedTypeText(std::string typeText)
{
    // Only the first occurrence of the number's decimal text is replaced; a text without it comes
    // back unchanged.
    const std::size_t at = typeText.find(std::to_string(MODEL_TYPE_MODULAR_VARIANT));
    if (at != std::string::npos)
        typeText.replace(at, 5, portableVariant());
    return typeText;
}

} // namespace

int CGuiCommandDecoder::startTypeOf(std::string typeText)
{
    typeText = treatedTypeText(std::move(typeText));
    // Only a treated text equal to the whole variant name maps to the modular type; anything
    // longer falls through to its leading digits.
    if (typeText == portableVariant())
        return MODEL_TYPE_MODULAR_VARIANT;
    return protocol::leadingNumber(typeText);
}

void CGuiCommandDecoder::relay(std::string_view datagram)
{
    m_page.fnRelayToPUSide(latin1(datagram));
}

int CGuiCommandDecoder::decode(std::string_view datagram)
{
    const QString vesselId = m_page.relays().vesselId();
    // The vessel id is compared with the datagram's 8-bit bytes as they are.
    const QByteArray vessel = vesselId.toLatin1();
    const protocol::tagGuiCommand command =
        protocol::decodeGuiCommand(datagram, std::string_view(vessel.constData(), std::size_t(vessel.size())));
    // A refused command neither acts nor queues a record.
    if (command.error != 0)
        return command.error;

    // The queued record's sounder: the active one unless the command names another.
    const tagSEchosounderId active = m_page.currentSounder();
    tagSEchosounderId sounder = active;
    // Commands that name no sounder keep the active one for the queued record.
    const auto takeNamed = [&sounder, &command] {
        if (command.sounder)
            sounder = tagSEchosounderId{command.sounder->soundertype, command.sounder->serialnumber};
    };

    switch (command.command) {
    case 451:
    case 462:
        takeNamed();
        onActivate(datagram, command);
        break;
    case 452:
        // onStart gives the named sounder with its type read as a start's; with no sounder named,
        // the active one stays.
        sounder = onStart(command).value_or(sounder);
        break;
    case 453:
    case 454:
    case 469:
    case 481:
        // The decoder refused a command naming no sounder; the map must hold the one named.
        if (!command.sounder
            || m_page.statusMap().findSounderIndex(command.sounder->soundertype, command.sounder->serialnumber) < 0)
            return protocol::guicmd::UnknownSounder;
        takeNamed();
        break;
    case 457: case 458: case 461: case 464: case 465:
    case 466: case 467: case 468: case 480: case 491:
    case 1453:
        takeNamed();
        break;
    case 474: case 475: case 476: case 482: case 1472: case 1473:
        // These are only relayed here; a record is still queued if the decoder marks them so.
        relay(datagram);
        break;
    case 483: {
        const std::string list = selectableSounders().toStdString();
        // The selectable list goes in the first notice text; an empty sentence sends nothing.
        const std::string notice = buildStatusSentence(483, active, tagNoticeTexts{list, std::string()},
                                                       vesselId.toStdString(), m_page.control().detectionGateOpen(),
                                                       m_page.statusMap().records());
        if (!notice.empty())
            m_page.sendQaMainappRT(latin1(notice));
        break;
    }
    case 484:
        onRemove(command);
        break;
    case 487:
        // The token holds 1 for on and 0 for off.
        CGetToken::instance().setToken("LOG_PARTITIONED", command.partitionedOn ? 1 : 0);
        break;
    default:
        break;
    }
    // This runs after every case that did not return early, so a command handled at once can also
    // be queued.
    if (command.queued)
        m_page.commandQueue().append(tagCmdSpec(sounder.soundertype, sounder.serialnumber, -1, ExternalGui,
                                                command.command, std::string(), command.value));
    return 0;
}

void CGuiCommandDecoder::onActivate(std::string_view datagram, const protocol::tagGuiCommand &command)
{
    // sounderName is dereferenced whenever sounder is set, so the decoder must fill both together.
    if (!command.sounder
        || m_page.statusMap().findSounderIndex(command.sounder->soundertype, command.sounder->serialnumber) < 0)
        return;
    QSettings gui(m_page.guiIniPath(), platform::checkedIniFormat());
    gui.setValue(QStringLiteral("RUNTIME/ActiveSounder"), latin1(*command.sounderName));
    // The setting is flushed to the file before the datagram is relayed.
    gui.sync();
    relay(datagram);
}

std::optional<tagSEchosounderId> CGuiCommandDecoder::onStart(const protocol::tagGuiCommand &command)
{
    if (!command.sounder)
        return std::nullopt;
    const std::string &name = *command.sounderName;
    const std::string flag = command.parameter.value_or(std::string());
    const tagSEchosounderId id{startTypeOf(command.sounder->typeText), command.sounder->serialnumber};
    CSounderStatusMap &map = m_page.statusMap();
    // A sounder missing from the map gives a null record, and the start is then relayed as a
    // normal one.
    tagSESounderStat *r = map.record(map.findSounderIndex(id.soundertype, id.serialnumber));
    if (r)
        r->logging_only_mode = protocol::leadingNumber(flag) != 0;
    relay("$ORHYX,456," + name + ",");
    if (r && r->logging_only_mode) {
        // No processing unit starts the sounder: the executive tells itself.
        if (!name.empty())
            m_page.sendDatagramToHost(latin1(protocol::sounderStartedSentence(name)), OwnInputPort);
    } else {
        // The relayed type keeps the treated text, while the returned id uses the number
        // startTypeOf reads from it.
        relay("$ORHYX,13,XJ" + treatedTypeText(command.sounder->typeText) + "_" + std::to_string(id.serialnumber) + ","
              + flag + "\n\r");
    }
    return id;
}

void CGuiCommandDecoder::onRemove(const protocol::tagGuiCommand &command)
{
    if (!command.sounder)
        return;
    const tagSEchosounderId id{command.sounder->soundertype, command.sounder->serialnumber};
    // An id with a zero type or serial is ignored before the database is touched.
    if (id.soundertype == 0 || id.serialnumber == 0)
        return;
    // The database deletion is tried and reported even when the map does not hold the sounder.
    const bool removed = m_page.db().deleteSounderInstance(id.soundertype, id.serialnumber) == 0;
    m_page.raiseOperatorMessage(removed ? msgno::SounderRemoved : msgno::SounderNotRemoved);
    CSounderStatusMap &map = m_page.statusMap();
    const int key = map.findSounderIndex(id.soundertype, id.serialnumber);
    const tagSESounderStat *r = map.record(key);
    if (!r)
        return;
    // The name is read and both sentences are sent before map.remove, which comes before the map
    // is saved and the main window page is rebuilt for the current key.
    m_page.fnRelayToPUSide(QStringLiteral("$ORHYX,23,") + QString::fromLatin1(r->name.c_str()));
    m_page.sendQaMainappRT(QStringLiteral("$ORHYX,19,") + latin1(sounderIdText(id)) + QStringLiteral(":\n\r"));
    map.remove(key);
    m_page.saveESStausMap();
    m_page.control().sendMainWindowUpdate(m_page.mainWindowPage().buildMainWindowPage(map.currentKey()));
}

QString CGuiCommandDecoder::selectableSounders() const
{
    std::vector<tagSounderPair> sounders;
    m_page.db().listSounders(sounders);
    const CSounderStatusMap &map = m_page.statusMap();
    const tagSEchosounderId current = map.currentSounder();
    QStringList names;
    // A database sounder missing from the map is listed by its DDS name or as "type_serial". A
    // mapped one is listed only while not started and not current. For example, an unmapped type
    // 12 serial 5 with no DDS name gives "12_5".
    for (const tagSounderPair &pair : sounders) {
        const tagSEchosounderId id{int(pair.soundertype), int(pair.serialnumber)};
        const tagSESounderStat *r = map.record(map.findSounderIndex(id.soundertype, id.serialnumber));
        if (!r) {
            std::string name;
            m_page.db().readSounderNameOfDds(name, id.soundertype, id.serialnumber);
            names << (name.empty() ? QStringLiteral("%1_%2").arg(id.soundertype).arg(id.serialnumber)
                                   : QString::fromLatin1(name.c_str()));
        } else if (!r->started && !(r->id() == current)) {
            names << QString::fromLatin1(r->name.c_str());
        }
    }
    return names.isEmpty() ? QStringLiteral("empty") : names.join(QLatin1Char(':'));
}
