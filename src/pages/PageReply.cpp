#include "pages/PageReply.h"

#include "protocol/CommandSpec.h"
#include "protocol/PageElements.h"

#include <QDebug>

#include <string_view>

QString pageReplyText(const tagCmdSpec &command, const QString &elements)
{
    const QByteArray bytes = elements.toLatin1();
    const std::string_view list(bytes.constData(), std::size_t(bytes.size()));
    const std::size_t size = protocol::pageReplySize(command.requestId, command.pageDescriptor, command.sounderType,
                                                     command.sounderSerial, list);
    if (size > protocol::PageReplyMax)
        qWarning().noquote() << QStringLiteral("Page answer for %1 of %2 bytes does not fit one datagram; "
                                               "a failure element answers instead")
                                    .arg(QString::fromLatin1(command.pageDescriptor.data(),
                                                             int(command.pageDescriptor.size())),
                                         QString::number(size));
    const std::string reply = protocol::buildPageReply(command.requestId, command.pageDescriptor, command.sounderType,
                                                       command.sounderSerial, list);
    return QString::fromLatin1(reply.data(), int(reply.size()));
}
