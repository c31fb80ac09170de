// The debug window, the tray icon's menu and show/hide, and the help box, on
// Qt's offscreen platform (no system tray there: the icon's logic is driven
// through the activations the tray would deliver).
#include "app/CDebugWindow.h"
#include "app/CTrayIcon.h"
#include "app/OperatorBox.h"
#include "app/QDebugStream.h"
#include "app/WidgetApplication.h"
#include "logging/QDebugMessageHandler.h"

#include "support/MessageCapture.h"

#include <QAction>
#include <QDebug>
#include <QFile>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

class DebugWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { widgetApplication(); }
};

QString lineOf(const QPlainTextEdit &view, int block)
{
    return view.document()->findBlockByNumber(block).text();
}

} // namespace

// Lines written to a captured stream reach the view; past 1000 the oldest go,
// and "clear" empties it.
TEST_F(DebugWindowTest, KeepsTheNewestThousandLinesAndClears)
{
    CDebugWindow window;
    std::stringbuf original;
    std::ostream stream(&original);
    Q_DebugStream capture(stream);
    QObject::connect(&capture, &Q_DebugStream::updateText, &window, &CDebugWindow::appendLine,
                     Qt::QueuedConnection);

    for (int i = 0; i < 1500; ++i)
        stream << "line " + std::to_string(i);
    ASSERT_TRUE(processEventsUntil([&] { return lineOf(*window.view(), 999) == "line 1499"; }));
    EXPECT_EQ(window.view()->blockCount(), 1000);
    EXPECT_EQ(lineOf(*window.view(), 0), "line 500");
    EXPECT_TRUE(window.view()->isReadOnly());

    window.clearButton()->click();
    EXPECT_EQ(window.view()->toPlainText(), QString());
    stream << "after clear";
    ASSERT_TRUE(processEventsUntil([&] { return window.view()->toPlainText() == "after clear"; }));
}

// A line too long to lay out quickly is shown cut, with its full length; one
// just short enough is shown whole; a flood leaves the newest lines.
TEST_F(DebugWindowTest, OverlongLinesAreShownCutAndAFloodLeavesTheNewest)
{
    CDebugWindow window;
    window.appendLine(QString(CDebugWindow::MaximumShownLength, QLatin1Char('a')));
    window.appendLine(QString(100 * 1024, QLatin1Char('b')));
    for (int i = 0; i < 5000; ++i)
        window.appendLine(QStringLiteral("flood %1").arg(i));
    window.appendLine(QString(100 * 1024, QLatin1Char('c')));
    ASSERT_TRUE(processEventsUntil([&] { return window.view()->blockCount() == 1000; }));
    EXPECT_EQ(lineOf(*window.view(), 0), "flood 4001");
    EXPECT_EQ(lineOf(*window.view(), 998), "flood 4999");
    EXPECT_EQ(lineOf(*window.view(), 999),
              QString(CDebugWindow::MaximumShownLength, QLatin1Char('c')) + " ... [102400 characters in all]");

    window.clearButton()->click();
    window.appendLine(QString(CDebugWindow::MaximumShownLength, QLatin1Char('a')));
    ASSERT_TRUE(processEventsUntil([&] { return !window.view()->toPlainText().isEmpty(); }));
    EXPECT_EQ(window.view()->toPlainText(), QString(CDebugWindow::MaximumShownLength, QLatin1Char('a')));
}

TEST_F(DebugWindowTest, ItsSizeIsFortyPercentOfTheDesktopEachWayCutToWholePixels)
{
    EXPECT_EQ(debugWindowSize(QSize(1920, 1080)), QSize(768, 432));
    EXPECT_EQ(debugWindowSize(QSize(1366, 768)), QSize(546, 307));
    EXPECT_EQ(debugWindowSize(QSize(1, 2)), QSize(0, 0));
}

TEST_F(DebugWindowTest, TheTrayMenuHasItsThreeEntriesAndEveryIconIsAResource)
{
    QMainWindow window;
    CTrayIcon tray(&window);
    QStringList entries;
    for (const QAction *action : tray.menu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
    EXPECT_EQ(entries, (QStringList{"Show Debug Window", "&Help", "|", "&Exit"}));
    EXPECT_EQ(tray.icon()->contextMenu(), tray.menu());
    EXPECT_EQ(tray.icon()->toolTip(), "O-HYX Corvane");
    EXPECT_FALSE(tray.icon()->icon().pixmap(16, 16).isNull());
    for (const QAction *action : {tray.showHideAction(), tray.helpAction(), tray.exitAction()})
        EXPECT_FALSE(action->icon().pixmap(16, 16).isNull()) << action->text().toStdString();
    for (const char *name : {":/images/arrow-up-3.png", ":/images/arrow-down-3.png", ":/images/help-3.png",
                             ":/images/dialog-cancel-7.png", ":/images/network_utility.png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QIcon(name).pixmap(16, 16).isNull());
    }
    tray.show();
    EXPECT_FALSE(tray.isReachable()) << "offscreen there is no tray to bring the window back";
}

// A double click hides a shown window and shows it again; the action always
// tells what the next click does; other activations change nothing.
TEST_F(DebugWindowTest, DoubleClicksShowAndHideTheWindowAndOtherClicksDoNothing)
{
    QMainWindow window;
    CTrayIcon tray(&window);
    ASSERT_FALSE(window.isVisible());

    for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}) {
        tray.activated(reason);
        EXPECT_FALSE(window.isVisible()) << "reason " << reason;
    }

    tray.activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(tray.showHideAction()->text(), "Hide Debug Window");
    EXPECT_EQ(tray.showHideIconName(), ":/images/arrow-down-3.png");

    tray.activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(tray.showHideAction()->text(), "Show Debug Window");
    EXPECT_EQ(tray.showHideIconName(), ":/images/arrow-up-3.png");

    tray.showHideAction()->trigger();
    EXPECT_TRUE(window.isVisible()) << "the menu entry does what a double click does";
}

TEST_F(DebugWindowTest, AMinimisedWindowComesBackAtItsNormalSizeAndTheActionFollowsOtherShows)
{
    QMainWindow window;
    CTrayIcon tray(&window);
    window.showMinimized();
    window.hide();
    tray.showHideWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());

    window.hide();
    tray.refresh();
    EXPECT_EQ(tray.showHideAction()->text(), "Show Debug Window");
    tray.messageClicked();
    EXPECT_TRUE(window.isVisible());
    tray.refresh();
    EXPECT_EQ(tray.showHideAction()->text(), "Hide Debug Window");
}

TEST_F(DebugWindowTest, TheHelpBoxGivesTheVersionWithDots)
{
    EXPECT_EQ(helpText(), "Orvalen Marine CorvaneGUI ver. 5.3.1.447\nStart program to enable communication with "
                          "the Echosounder(s) and OHYXMain GUI");
    // Headless the box does not block: its title and text are reported.
    CMessageCapture messages;
    showOperatorBox(EBoxKind::Information, "Help", helpText());
    EXPECT_TRUE(messages.contains("[Help] Orvalen Marine CorvaneGUI ver. 5.3.1.447"));
}

// A flood of Qt warnings from several threads through the message handler and
// the capture of the error stream: the window ends with the newest lines, and
// the process's own error output has every message, whole, in each thread's
// order.
TEST_F(DebugWindowTest, AFloodOfWarningsFromSeveralThreadsReachesTheWindowAndTheOutput)
{
    constexpr int Threads = 4;
    constexpr int Messages = 2000;
    // The log is someone else's concern here; without an appender log4cplus
    // would complain on the very stream under test.
    log4cplus::Logger::getInstance("CCorvane").addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
    std::stringbuf processOutput;
    std::streambuf *const previous = std::cerr.rdbuf(&processOutput);
    CDebugWindow window;
    {
        Q_DebugStream capture(std::cerr);
        QObject::connect(&capture, &Q_DebugStream::updateText, &window, &CDebugWindow::appendLine,
                         Qt::QueuedConnection);
        const QtMessageHandler previousHandler = qInstallMessageHandler(myQDebugMessageHandler);
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < Messages; ++i)
                    qWarning().noquote() << QStringLiteral("warning %1 %2").arg(t).arg(i);
            });
        for (std::thread &thread : threads)
            thread.join();
        qWarning().noquote() << "the last line";
        qInstallMessageHandler(previousHandler);
    }
    std::cerr.rdbuf(previous);
    log4cplus::Logger::getInstance("CCorvane").removeAllAppenders();

    ASSERT_TRUE(processEventsUntil([&] { return lineOf(*window.view(), 998) == "the last line"; }))
        << lineOf(*window.view(), 998).toStdString();
    EXPECT_EQ(window.view()->blockCount(), 1000);

    std::istringstream written(processOutput.str());
    std::vector<int> next(Threads, 0);
    int lines = 0;
    std::string line;
    for (; lines < Threads * Messages && std::getline(written, line); ++lines) {
        const QStringList words = QString::fromStdString(line).split(' ');
        ASSERT_EQ(words.size(), 3) << line;
        const int t = words[1].toInt();
        ASSERT_EQ(words[2].toInt(), next[std::size_t(t)]++) << line;
    }
    EXPECT_EQ(lines, Threads * Messages);
}
