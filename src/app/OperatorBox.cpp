/*
 * Shows a modal critical or information box with no parent window. When headless, it logs "[title]
 * text" at info level and returns at once.
 */
#include "app/OperatorBox.h"

#include "platform/DisplayPlatform.h"

#include <QDebug>
#include <QMessageBox>

void showOperatorBox(EBoxKind kind, const QString &title, const QString &text)
{
    if (platform::isHeadless()) {
        qInfo().noquote() << QStringLiteral("[%1] %2").arg(title, text);
        return;
    }
    if (kind == EBoxKind::Critical)
        QMessageBox::critical(nullptr, title, text);
    else
        QMessageBox::information(nullptr, title, text);
}
