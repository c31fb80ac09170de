#include "app/CDebugWindow.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDebugWindow::CDebugWindow(QWidget *parent)
    : QWidget(parent)
    , m_view(new QPlainTextEdit(this))
    , m_clear(new QPushButton(QStringLiteral("clear"), this))
{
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

QSize debugWindowSize(const QSize &desktop)
{
    return QSize(static_cast<int>(desktop.width() * 0.4), static_cast<int>(desktop.height() * 0.4));
}
