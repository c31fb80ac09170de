#include "app/CDebugWindow.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CDebugWindow::CDebugWindow(QWidget *parent)
    : QWidget(parent)
    , m_view(new QPlainTextEdit(this))
    , m_clear(new QPushButton(QStringLiteral("clear"), this))
    , m_flush(new QTimer(this))
{
    m_flush->setSingleShot(true);
    m_flush->setInterval(0);
    connect(m_flush, &QTimer::timeout, this, &CDebugWindow::flush);
    m_view->setReadOnly(true);
    m_view->setMaximumBlockCount(MaximumLines);
    connect(m_clear, &QPushButton::clicked, m_view, &QPlainTextEdit::clear);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_clear);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_view);
}

void CDebugWindow::appendLine(const QString &text)
{
    if (text.size() <= MaximumShownLength)
        m_pending.append(text);
    else
        m_pending.append(text.left(MaximumShownLength)
                         + QStringLiteral(" ... [%1 characters in all]").arg(text.size()));
    if (m_pending.size() > MaximumLines)
        m_pending.removeFirst();
    if (!m_flush->isActive())
        m_flush->start();
}

void CDebugWindow::flush()
{
    if (m_pending.isEmpty())
        return;
    // One insertion: the view makes a block of each line.
    m_view->appendPlainText(m_pending.join(QLatin1Char('\n')));
    m_pending.clear();
}

QSize debugWindowSize(const QSize &desktop)
{
    return QSize(static_cast<int>(desktop.width() * 0.4), static_cast<int>(desktop.height() * 0.4));
}
