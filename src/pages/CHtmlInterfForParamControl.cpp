// The page interface's sounder control operations: the coordinator hands each
// to the control object and runs the timer commands it queues.
#include "pages/CHtmlInterfForParam.h"
#include "pages/PageReply.h"

#include "db/CGetToken.h"
#include "platform/Clock.h"
#include "protocol/PageElements.h"

#include <QDebug>

namespace {

const IClock &controlClock()
{
    // A clock of this file's own, built on first use, given to control.
    static const CSystemClock clock;
    return clock;
}

} // namespace

void CHtmlInterfForParam::buildControl(IDatagramSender &sender)
{
    tagControlHooks hooks;
    hooks.raiseMessage = [this](int number, const QStringList &arguments) { raiseOperatorMessage(number, arguments); };
    hooks.raiseMessageAlert = [this](int level, int number) { raiseMessageAlert(level, number); };
    hooks.messageText = [this](int number) { return operatorMessageText(number); };
    // Disk monitoring may set its functions later through setRawDiskHooks. Until then there is no
    // next location, and a change does nothing.
    hooks.nextRawDataLocation = [this] {
        return m_nextRawDataLocation ? m_nextRawDataLocation() : std::optional<QString>();
    };
    hooks.changeRawDataDisk = [this](const QString &location) {
        if (m_changeRawDataDisk)
            m_changeRawDataDisk(location);
    };
    hooks.queueCommand = [this](const tagCmdSpec &command) { m_commands.append(command); };
    hooks.setCurrentCommand = [this](const tagCmdSpec &command) { setCurrentCommand(command); };
    hooks.sendPageResponse = [this](const QString &elements) { sendPageResponse(elements); };
    // Not forced: the multicast information is updated only as updateMcastInfo decides for a
    // non-forced call.
    hooks.multicastUpdate = [this](const QByteArray &sentence) { updateMcastInfo(sentence, false); };
    m_control = std::make_unique<CSounderControl>(
        tagControlLinks{*m_statusMap, m_relays, m_web, sender, *m_mainApp, *m_mainWindowPage, *m_survey, m_db,
                        CGetToken::instance(), controlClock()},
        std::move(hooks), this);
    // Registered only after control exists, since the reset calls into it.
    m_statusMap->setDisplayStateReset([this] { m_control->resetDisplayState(); });

    m_commands.setHandler(cmdcode::RestoreButtonAccess, [this](const tagCmdSpec &command) {
        bool ok = false;
        // The value is the button key; a non-number or -1 is ignored, and for example "3" restores
        // key 3. Every handler here returns 0.
        const int key = QString::fromStdString(command.value).toInt(&ok);
        if (!ok || key == -1)
            return 0;
        m_control->onRestoreButtonCommand(key);
        return 0;
    });
    m_commands.setHandler(cmdcode::RescanTimeout, [this](const tagCmdSpec &) {
        m_detection->clearRescanPending();
        return 0;
    });
    m_commands.setHandler(cmdcode::IncrLineCount, [this](const tagCmdSpec &) {
        m_control->fnIncrLineCnt();
        return 0;
    });
    m_commands.setHandler(cmdcode::RemainingLineTime, [this](const tagCmdSpec &) {
        m_control->reportRemainingLineTime();
        return 0;
    });
}

void CHtmlInterfForParam::sendPageResponse(const QString &elementList)
{
    // Addressed as the current command, so it must be set before any page reply; the text is sent
    // first and then logged.
    const QString text = pageReplyText(m_currentCommand, elementList);
    sendToWebServer(text);
    qDebug().noquote() << "Datagram sent " + text;
}

int CHtmlInterfForParam::onProcessCmd()
{
    // Runs the queued commands through the handlers registered in buildControl and elsewhere.
    return m_commands.run();
}

int CHtmlInterfForParam::onStartedSounders(const QByteArray &datagram, int length)
{
    // left trims the datagram to the received length before control parses it; the other forwards
    // do the same.
    return m_control->onStartedSounders(datagram.left(length));
}

int CHtmlInterfForParam::onPUStatus(const QByteArray &datagram, int length)
{
    return m_control->onPUStatus(datagram.left(length));
}

bool CHtmlInterfForParam::onSounderStarted(const QByteArray &datagram, int size)
{
    return m_control->onSounderStarted(datagram.left(size));
}

int CHtmlInterfForParam::onPingSentence(const QByteArray &datagram, int length)
{
    return m_control->onPingSentence(datagram.left(length));
}

int CHtmlInterfForParam::onSounderAddressedCommand(const QByteArray &datagram, int length)
{
    return m_control->onSounderAddressedCommand(datagram.left(length));
}

int CHtmlInterfForParam::generateNewLine()
{
    return m_control->generateNewLine();
}
