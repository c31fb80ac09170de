#include "messages/MessageSystem.h"

#include <QDebug>

MessageSystem &MessageSystem::instance()
{
    static MessageSystem system;
    return system;
}

QString MessageSystem::raiseAlert(int level, const QString &title, const QString &text, const AlertCallback &,
                                  const QString &id)
{
    // The operator must not miss the alert while the dispatcher is missing.
    qWarning().noquote() << QStringLiteral("Alert %1 \"%2\": %3").arg(level).arg(title, text);
    return id;
}

void MessageSystem::socketMessage(const QByteArray &) {}
