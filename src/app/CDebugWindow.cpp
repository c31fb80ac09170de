/*
 * Builds the debug window's widgets and feeds them in two ways. appendLine queues lines in
 * m_pending, and a zero-interval single-shot timer hands them to the view in one insertion on the
 * next event-loop turn. A repeating timer pulls a snapshot from the source given to
 * setTrafficSource and rewrites the table. The queue and the view each hold at most MaximumLines
 * lines and drop the oldest. The traffic timer runs only while a source is set, and refreshes are
 * skipped while the window is hidden.
 */
#include "app/CDebugWindow.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

CDebugWindow::CDebugWindow(QWidget *parent)
    : QWidget(parent)
    , m_view(new QPlainTextEdit(this))
    , m_clear(new QPushButton(QStringLiteral("clear"), this))
    , m_flush(new QTimer(this))
    , m_traffic(new QTableWidget(this))
    , m_trafficTimer(new QTimer(this))
{
    m_flush->setSingleShot(true);
    // Interval 0 fires once control returns to the event loop, so every line appended before then
    // goes out in the same flush.
    m_flush->setInterval(0);
    connect(m_flush, &QTimer::timeout, this, &CDebugWindow::flush);
    m_view->setReadOnly(true);
    // Past 1000 lines the view drops its oldest blocks.
    m_view->setMaximumBlockCount(MaximumLines);
    connect(m_clear, &QPushButton::clicked, m_view, &QPlainTextEdit::clear);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_clear);
    buttons->addStretch();
    const QStringList columns = {QStringLiteral("Traffic"),      QStringLiteral("Received"),
                                 QStringLiteral("Relayed/answered"), QStringLiteral("Malformed"),
                                 QStringLiteral("Unknown id"),   QStringLiteral("Refused"),
                                 QStringLiteral("Send failure"), QStringLiteral("Bytes in"),
                                 QStringLiteral("Bytes out")};
    m_traffic->setColumnCount(columns.size());
    m_traffic->setHorizontalHeaderLabels(columns);
    m_traffic->verticalHeader()->hide();
    m_traffic->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_traffic->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The log keeps most of the room; the table shows the first rows and scrolls.
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_view);
    split->addWidget(m_traffic);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    // The timer is not started here: setTrafficSource starts it once a source exists.
    m_trafficTimer->setInterval(TrafficRefreshMs);
    connect(m_trafficTimer, &QTimer::timeout, this, &CDebugWindow::refreshTraffic);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(split);
}

void CDebugWindow::setTrafficSource(TrafficSource source)
{
    // An empty function stops the timer and a set one starts it.
    m_trafficSource = std::move(source);
    if (m_trafficSource)
        m_trafficTimer->start();
    else
        m_trafficTimer->stop();
    // Refreshing at once lets a visible window show counts without waiting a full second.
    refreshTraffic();
}

void CDebugWindow::refreshTraffic()
{
    if (m_trafficSource && isVisible())
        showTraffic(m_trafficSource());
}

void CDebugWindow::showTraffic(const diag::tagTrafficSnapshot &snapshot)
{
    std::vector<std::pair<QString, diag::tagTrafficCounts>> rows;
    // Each row is labelled with its kind and then its label, for example "port" followed by the
    // port's label.
    const auto add = [&rows](const char *kind, const std::vector<diag::tagTrafficRow> &from) {
        for (const diag::tagTrafficRow &row : from)
            rows.emplace_back(QStringLiteral("%1 %2").arg(QLatin1String(kind), QString::fromStdString(row.label)),
                              row.counts);
    };
    add("port", snapshot.ports);
    add("peer", snapshot.peers);
    add("sentence", snapshot.sentences);
    // This row is appended last, so the loop below recognises it as the final row.
    rows.emplace_back(QStringLiteral("own sends"), snapshot.own);

    // Setting the row count drops the items of rows beyond it, and the items of the remaining rows
    // are reused.
    m_traffic->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const diag::tagTrafficCounts &c = rows[std::size_t(r)].second;
        const QStringList cells = {rows[std::size_t(r)].first,
                                   QString::number(c.received),
                                   QString::number(r + 1 == int(rows.size()) ? c.sent : c.relayed),
                                   QString::number(c.dropped[std::size_t(diag::EDrop::Malformed)]),
                                   QString::number(c.dropped[std::size_t(diag::EDrop::UnknownId)]),
                                   QString::number(c.dropped[std::size_t(diag::EDrop::Refused)]),
                                   QString::number(c.dropped[std::size_t(diag::EDrop::SendFailure)]),
                                   QString::number(c.bytesIn),
                                   QString::number(c.bytesOut)};
        for (int column = 0; column < cells.size(); ++column) {
            QTableWidgetItem *item = m_traffic->item(r, column);
            if (!item) {
                item = new QTableWidgetItem;
                // The count columns are right-aligned and the label column is not. Alignment is
                // set only when an item is first created.
                if (column > 0)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_traffic->setItem(r, column, item);
            }
            item->setText(cells[column]);
        }
    }
}

void CDebugWindow::appendLine(const QString &text)
{
    if (text.size() <= MaximumShownLength)
        m_pending.append(text);
    else
        m_pending.append(text.left(MaximumShownLength)
                         + QStringLiteral(" ... [%1 characters in all]").arg(text.size()));
    // Each call adds one line, so removing one keeps the queue at MaximumLines.
    if (m_pending.size() > MaximumLines)
        m_pending.removeFirst();
    // Starting the timer only when it is idle keeps the pending flush from being pushed back.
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
    // For example, a 1920 by 1080 desktop gives 768 by 432, with fractions cut off.
    return QSize(static_cast<int>(desktop.width() * 0.4), static_cast<int>(desktop.height() * 0.4));
}
