// Operator messages of the page interface: every numbered message and alert
// a collaborator raises goes through here to the catalogue and the alert
// system, and the operator GUI's answers to alerts come back.
#include "pages/CHtmlInterfForParam.h"

#include "messages/CMessages.h"
#include "messages/MessageSystem.h"
#include "protocol/AlertSentences.h"

#include <QDebug>

#include <cstring>

void CHtmlInterfForParam::raiseOperatorMessage(int number, const QStringList &arguments)
{
    CMessages &messages = CMessages::instance();
    if (arguments.isEmpty())
        messages.raiseMessage(number);
    else
        messages.raiseMessageFormatted(number, arguments);
}

QString CHtmlInterfForParam::operatorMessageText(int number, const QStringList &arguments) const
{
    return CMessages::instance().formatMessage(number, arguments);
}

void CHtmlInterfForParam::raiseMessageAlert(int level, int number)
{
    MessageSystem::instance().raiseAlert(level, QString(), operatorMessageText(number));
}

int CHtmlInterfForParam::decodeAlertAnswer(const QByteArray &datagram, int length)
{
    // Length 0: the text runs to its first NUL.
    const std::size_t size = length > 0 ? std::min<std::size_t>(std::size_t(length), std::size_t(datagram.size()))
                                        : ::strnlen(datagram.constData(), std::size_t(datagram.size()));
    const std::optional<protocol::tagAlertAnswerSentence> answer =
        protocol::decodeAlertAnswerSentence(std::string_view(datagram.constData(), size));
    if (!answer)
        return -1;
    if (QString::fromLatin1(answer->vesselId.c_str()) != m_mainApp->config().vesselId)
        return 1;
    emit MessageSystem::instance().alertRespons(
        QString::fromLatin1(answer->value.data(), int(answer->value.size())).split(QLatin1Char(',')));
    return 0;
}
