#include "pages/CHtmlInterfForParam.h"

#include "messages/MessageSystem.h"

#include <QDebug>

// Until the message catalogue is built a raised number is only logged, so the
// operator's messages at least reach the log.
void CHtmlInterfForParam::raiseOperatorMessage(int number, const QStringList &arguments)
{
    qWarning().noquote() << QStringLiteral("Operator message %1 %2").arg(number).arg(arguments.join(QLatin1Char(' ')));
}

void CHtmlInterfForParam::raiseMessageAlert(int level, int number)
{
    MessageSystem::instance().raiseAlert(level, QString(), QStringLiteral("Message %1").arg(number));
}
