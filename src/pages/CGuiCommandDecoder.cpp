#include "pages/CGuiCommandDecoder.h"

#include "pages/CHtmlInterfForParam.h"

#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "messages/MessageNumbers.h"
#include "platform/SettingsIniFormat.h"
#include "protocol/AlertSentences.h"
#include "protocol/ControlSentences.h"
#include "protocol/GuiCommandSentence.h"
#include "protocol/HubSentences.h"
#include "sounders/model/ModelTable.h"
#include "sounders/status/StatusSentence.h"

#include <QSettings>

namespace {

constexpr int AnotherVessel = 1;
constexpr int UnknownSounder = 11;

QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), int(text.size()));
}

const std::string &field(const std::vector<std::string> &fields, std::size_t index)
{
    static const std::string none;
    return index < fields.size() ? fields[index] : none;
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
    return std::string(MODEL_NAMES_MODULAR_VARIANT[0]).substr(2);
}

// The start command's type text with the modular model's number (and the
// four characters after it) read as the portable variant's name.
std::string treatedTypeText(std::string typeText)
{
    const std::size_t at = typeText.find(std::to_string(MODEL_TYPE_MODULAR_VARIANT));
    if (at != std::string::npos)
        typeText.replace(at, 5, portableVariant());
    return typeText;
}

} // namespace

int CGuiCommandDecoder::startTypeOf(std::string typeText)
{
    typeText = treatedTypeText(std::move(typeText));
    if (typeText == portableVariant())
        return MODEL_TYPE_MODULAR_VARIANT;
    return protocol::leadingNumber(typeText);
}

std::optional<CGuiCommandDecoder::tagNamed> CGuiCommandDecoder::namedSounder(const std::vector<std::string> &fields,
                                                                             bool startType) const
{
    if (fields.size() < 5)
        return std::nullopt;
    const std::optional<protocol::tagSounderNameParts> parts = protocol::sounderNameParts(fields[4]);
    if (!parts)
        return std::nullopt;
    tagNamed named;
    named.id.soundertype = startType ? startTypeOf(parts->typeText) : protocol::leadingNumber(parts->typeText);
    named.id.serialnumber = protocol::leadingNumber(parts->serialText);
    named.key = m_page.statusMap().findSounderIndex(named.id.soundertype, named.id.serialnumber);
    return named;
}

void CGuiCommandDecoder::relay(std::string_view datagram)
{
    m_page.fnRelayToPUSide(latin1(datagram));
}

int CGuiCommandDecoder::decode(std::string_view datagram)
{
    const QString vesselId = m_page.relays().vesselId();
    const std::vector<std::string> fields = protocol::guiCommandFields(datagram, vesselId.toStdString());
    if (latin1(field(fields, 2)) != vesselId)
        return AnotherVessel;

    const int command = protocol::leadingNumber(field(fields, 3));
    const tagSEchosounderId active = m_page.currentSounder();
    tagCmdSpec record(active.soundertype, active.serialnumber, -1, ExternalGui, command, std::string(), std::string());
    bool queued = true;

    switch (command) {
    case 451:
    case 462:
        onActivate(datagram, fields, record);
        break;
    case 452:
        onStart(fields, record);
        break;
    case 453:
    case 454:
    case 469:
    case 481: {
        const std::optional<tagNamed> named = namedSounder(fields);
        if (!named || named->key < 0)
            return UnknownSounder;
        record.sounderType = named->id.soundertype;
        record.sounderSerial = named->id.serialnumber;
        if (command == 481)
            record = tagCmdSpec(record.sounderType, record.sounderSerial, -1, ExternalGui, command, std::string(),
                                field(fields, 5));
        break;
    }
    case 457: case 458: case 461: case 464: case 465:
    case 466: case 467: case 468: case 480: case 491:
        if (fields.size() >= 5) {
            if (const std::optional<tagNamed> named = namedSounder(fields)) {
                record.sounderType = named->id.soundertype;
                record.sounderSerial = named->id.serialnumber;
            }
            record = tagCmdSpec(record.sounderType, record.sounderSerial, -1, ExternalGui, command, std::string(),
                                protocol::guiCommandValue(field(fields, 5)));
        }
        break;
    case protocol::kAlertAnswerCommand:
        if (const std::optional<protocol::tagAlertAnswerSentence> answer =
                protocol::decodeAlertAnswerSentence(datagram))
            record = tagCmdSpec(record.sounderType, record.sounderSerial, -1, ExternalGui, command, std::string(),
                                answer->value);
        break;
    case 474: case 475: case 476: case 482: case 1472: case 1473:
        relay(datagram);
        queued = false;
        break;
    case 483: {
        const std::string list = selectableSounders().toStdString();
        const std::string notice = buildStatusSentence(483, active, tagNoticeTexts{list, std::string()},
                                                       vesselId.toStdString(), m_page.control().detectionGateOpen(),
                                                       m_page.statusMap().records());
        if (!notice.empty())
            m_page.sendQaMainappRT(latin1(notice));
        queued = false;
        break;
    }
    case 484:
        onRemove(fields);
        queued = false;
        break;
    case 487:
        CGetToken::instance().setToken("LOG_PARTITIONED",
                                       datagram.size() > 15 && datagram.substr(15).find("ON") != std::string_view::npos
                                           ? 1
                                           : 0);
        queued = false;
        break;
    case 489:
        record = tagCmdSpec(record.sounderType, record.sounderSerial, -1, ExternalGui, command, std::string(),
                            field(fields, 4));
        break;
    case 496:
        if (fields.size() < 5)
            queued = false;
        else
            record = tagCmdSpec(record.sounderType, record.sounderSerial, -1, ExternalGui, command, std::string(),
                                field(fields, 4));
        break;
    case 1453:
        if (const std::optional<tagNamed> named = namedSounder(fields)) {
            record.sounderType = named->id.soundertype;
            record.sounderSerial = named->id.serialnumber;
        }
        break;
    default:
        break;
    }
    if (queued)
        m_page.commandQueue().append(record);
    return 0;
}

void CGuiCommandDecoder::onActivate(std::string_view datagram, const std::vector<std::string> &fields,
                                    tagCmdSpec &record)
{
    const std::optional<tagNamed> named = namedSounder(fields);
    if (!named)
        return;
    record.sounderType = named->id.soundertype;
    record.sounderSerial = named->id.serialnumber;
    if (named->key < 0)
        return;
    QSettings gui(m_page.guiIniPath(), platform::checkedIniFormat());
    gui.setValue(QStringLiteral("RUNTIME/ActiveSounder"), latin1(fields[4]));
    gui.sync();
    relay(datagram);
}

void CGuiCommandDecoder::onStart(const std::vector<std::string> &fields, tagCmdSpec &record)
{
    const std::optional<tagNamed> named = namedSounder(fields, true);
    if (!named)
        return;
    const tagSEchosounderId id = named->id;
    record.sounderType = id.soundertype;
    record.sounderSerial = id.serialnumber;
    tagSESounderStat *r = m_page.statusMap().record(named->key);
    if (r)
        r->logging_only_mode = protocol::leadingNumber(field(fields, 5)) != 0;
    relay("$ORHYX,456," + fields[4] + ",");
    if (r && r->logging_only_mode) {
        // No processing unit starts the sounder: the executive tells itself.
        if (!fields[4].empty())
            m_page.sendDatagramToHost(latin1(protocol::sounderStartedSentence(fields[4])), OwnInputPort);
    } else {
        // namedSounder parsed the name already.
        const std::string typeText = treatedTypeText(protocol::sounderNameParts(fields[4])->typeText);
        relay("$ORHYX,13,XJ" + typeText + "_" + std::to_string(id.serialnumber) + "," + field(fields, 5) + "\n\r");
    }
}

void CGuiCommandDecoder::onRemove(const std::vector<std::string> &fields)
{
    const std::optional<protocol::tagSounderNameParts> parts = protocol::sounderNameParts(field(fields, 4));
    if (!parts)
        return;
    const tagSEchosounderId id{protocol::leadingNumber(parts->typeText), protocol::leadingNumber(parts->serialText)};
    if (id.soundertype == 0 || id.serialnumber == 0)
        return;
    const bool removed = m_page.db().deleteSounderInstance(id.soundertype, id.serialnumber) == 0;
    m_page.raiseOperatorMessage(removed ? msgno::SounderRemoved : msgno::SounderNotRemoved);
    CSounderStatusMap &map = m_page.statusMap();
    const int key = map.findSounderIndex(id.soundertype, id.serialnumber);
    const tagSESounderStat *r = map.record(key);
    if (!r)
        return;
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
