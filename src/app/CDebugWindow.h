#pragma once

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTimer;

// The content of the debug window: a "clear" button above a read-only view
// that keeps the newest 1000 lines.
class CDebugWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaximumLines = 1000;
    // Longer lines are shown cut, with their full length: laying out one
    // unbroken line of 100 KB takes the GUI thread about a second. The
    // process output and the log keep them whole.
    static constexpr int MaximumShownLength = 4096;

    explicit CDebugWindow(QWidget *parent = nullptr);

    QPlainTextEdit *view() const { return m_view; }
    QPushButton *clearButton() const { return m_clear; }

public slots:
    // Adds one line at the end of the view. Lines that arrive together are
    // laid out together when the event loop next turns, and of a flood only
    // the newest 1000 are laid out at all: the rest would be dropped anyway,
    // and the window stays responsive.
    void appendLine(const QString &text);

private:
    void flush();

private:
    QPlainTextEdit *m_view;
    QPushButton *m_clear;
    QTimer *m_flush;
    QStringList m_pending;
};

// The window's size at start-up: 40 percent of the desktop each way.
QSize debugWindowSize(const QSize &desktop);
