// Operator messages of the page interface: every numbered message and alert
// a collaborator raises goes through here to the catalogue and the alert
// system.
#include "pages/CHtmlInterfForParam.h"

#include "messages/CMessages.h"
#include "messages/MessageSystem.h"

#include <QDebug>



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
