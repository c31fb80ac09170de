#pragma once

#include "diag/TrafficCounters.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

// The content of the debug window: a "clear" button above a read-only view
// that keeps the newest 1000 lines, and below it the traffic counters as a
// table, refreshed every second while the window is shown.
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
    QTableWidget *trafficTable() const { return m_traffic; }

    using TrafficSource = std::function<diag::tagTrafficSnapshot()>;
    // Where the table's counts come from; read once a second, and only while
    // the window is visible: hidden, it costs nothing.
    void setTrafficSource(TrafficSource source);
    static constexpr int TrafficRefreshMs = 1000;

public slots:
    // Adds one line at the end of the view. Lines that arrive together are
    // laid out together when the event loop next turns, and of a flood only
    // the newest 1000 are laid out at all: the rest would be dropped anyway,
    // and the window stays responsive.
    void appendLine(const QString &text);

    // One row per port, peer and sentence, then the executive's own sends:
    // the counts since the start.
    void showTraffic(const diag::tagTrafficSnapshot &snapshot);

private:
    void flush();
    void refreshTraffic();

private:
    QPlainTextEdit *m_view;
    QPushButton *m_clear;
    QTimer *m_flush;
    QStringList m_pending;
    QTableWidget *m_traffic;
    QTimer *m_trafficTimer;
    TrafficSource m_trafficSource;
};

// The window's size at start-up: 40 percent of the desktop each way.
QSize debugWindowSize(const QSize &desktop);
