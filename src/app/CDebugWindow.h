#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The content of the debug window: a "clear" button above a read-only view
// that keeps the newest 1000 lines.
class CDebugWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaximumLines = 1000;

    explicit CDebugWindow(QWidget *parent = nullptr);

    QPlainTextEdit *view() const { return m_view; }
    QPushButton *clearButton() const { return m_clear; }

private:
    QPlainTextEdit *m_view;
    QPushButton *m_clear;
};

// The window's size at start-up: 40 percent of the desktop each way.
QSize debugWindowSize(const QSize &desktop);
