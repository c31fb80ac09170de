// Which sounder the operator works on: activation, the active sounder the
// GUI settings remember, and the sentences that address a sounder by its
// address or its name.
#include "sounders/control/CSounderControl.h"

#include "platform/SettingsIniFormat.h"
#include "protocol/ControlSentences.h"
#include "sounders/control/CMainWindowPage.h"
#include "sounders/control/ControlText.h"
#include "sounders/relays/CMainAppUpdate.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/relays/CWebServerSender.h"
#include "sounders/status/CSounderStatusMap.h"
#include "sounders/status/StatusSentence.h"

#include <QSettings>

using control::bytesOf;

namespace {

// onPingSentence's answers: the sentence is no ping command, or names no sounder of the map.
constexpr int UnknownSounderCode = 51;
constexpr int IllegalCommandCode = 52;
constexpr int SelectFailedCode = 54;
// The record a ping sentence leaves as the page service's current command.
constexpr int ExternalPingCommand = 1453;

} // namespace

int CSounderControl::activateSounder(int soundertype, int serialnumber, int flag)
{
    Q_UNUSED(flag);
    if (!m_links.map.selectActiveSounder(soundertype, serialnumber)) {
        m_links.map.clearCurrentSounder();
        return 0;
    }
    const int key = m_links.map.currentKey();
    const tagSESounderStat *r = m_links.map.record(key);
    m_restoreTimer.stop();
    // A toggle still waiting for the unit keeps its lock under the new selection.
    if (r->trans != 0)
        startRestoreTimer(key, restoreIntervalMs(r->soundertype, r->trans == 1));
    m_currentPinging = r->pinging;
    sendMainWindowUpdate(pageFor(key));
    return 1;
}

bool CSounderControl::makeActiveSounder(int key, int &code)
{
    code = 0;
    const tagSESounderStat *r = m_links.map.record(key);
    if (!r)
        return false;
    const tagSEchosounderId id = r->id();
    if (id == processActiveSounder())
        return false;
    // A sounder the map cannot select (a number 0) is not announced as
    // active to the settings file or the processing-unit side either.
    if (id.soundertype == 0 || id.serialnumber == 0) {
        code = SelectFailedCode;
        return false;
    }
    const QString name = QString::fromLatin1(r->name.c_str());

    QSettings gui(m_links.mainApp.guiIniPath(), platform::checkedIniFormat());
    gui.setValue(QStringLiteral("RUNTIME/ActiveSounder"), name);
    gui.sync();
    // The relay ends the sentence itself.
    m_links.relays.fnRelayToPUSide(QStringLiteral("$ORHYX,451,") + name);

    if (!m_links.map.selectActiveSounder(id.soundertype, id.serialnumber)) {
        code = SelectFailedCode;
        return false;
    }
    activateSounder(id.soundertype, id.serialnumber, 1);
    const std::string notice =
        buildStatusSentence(451, id, tagNoticeTexts{"123", "1"}, m_links.relays.vesselId().toStdString(),
                            m_detectionGateOpen, m_links.map.records());
    m_links.web.sendToWebServer(QString::fromLatin1(notice.data(), int(notice.size())));
    return true;
}

int CSounderControl::onSounderAddressedCommand(const QByteArray &datagram)
{
    const std::optional<protocol::tagControlSounder> sounder = protocol::addressedSounder(bytesOf(datagram));
    if (!sounder)
        return 0;
    const tagSEchosounderId active = processActiveSounder();
    if (sounder->soundertype == active.soundertype && sounder->serialnumber == active.serialnumber)
        sendMainWindowUpdate(pageFor(m_links.map.currentKey()));
    return 0;
}

int CSounderControl::onPingSentence(const QByteArray &datagram)
{
    const std::optional<protocol::tagPingRequest> request = protocol::pingRequest(bytesOf(datagram));
    if (!request)
        return IllegalCommandCode;
    const int key = m_links.map.findSounderByName(request->name);
    const tagSESounderStat *r = m_links.map.record(key);
    if (!r)
        return UnknownSounderCode;
    int code = 0;
    // Not selected, the ping would go to whichever sounder is current.
    if (!makeActiveSounder(key, code) && code == SelectFailedCode)
        return code;
    if (m_hooks.setCurrentCommand)
        m_hooks.setCurrentCommand(
            tagCmdSpec(r->soundertype, r->serialnumber, -1, "EXTERNAL_GUI", ExternalPingCommand, "", ""));
    const QString page = onPing(false, !request->on, request->on);
    sendMainWindowUpdate(page, false);
    saveMap();
    return code;
}
