// The real executive as a person meets it on a desktop: an X server (Xvfb)
// with a system tray (trayer), the tray icon embedded there, a double click
// on it that shows the debug window with the lines of the start-up, a
// screenshot of that, double clicks that hide and show it again, and
// Ctrl+Alt+Q that ends it. Without the X server or the tray the cases are
// skipped and say why.
#include "integration/ExecutiveFixture.h"

#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <iostream>

namespace {

struct tagRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

class Desktop : public ExecutiveFixture
{
protected:
    void SetUp() override
    {
        ExecutiveFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *tool : {"Xvfb", "trayer", "xdotool", "xwininfo"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << "no display could be started: " << tool
                             << " is missing (scripts/install-deps.sh installs it)";
        startDisplay();
    }

    void TearDown() override
    {
        for (QProcess *process : {&m_tray, &m_server}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }

    void startDisplay()
    {
        // Xvfb picks a free display number and writes it to the file.
        const QString numberFile = m_folder.path() + "/display";
        m_server.start("bash", {"-c", "exec Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>\"$0\"",
                                numberFile});
        ASSERT_TRUE(waitUntil([&] { return readFile(numberFile).endsWith('\n'); }, CProgramRun::generousMs))
            << "Xvfb did not start: " << m_server.readAllStandardError().toStdString();
        m_display = ":" + QString::fromUtf8(readFile(numberFile)).trimmed();
        m_environment.insert("DISPLAY", m_display);
        m_environment.remove("QT_QPA_PLATFORM");
        m_environment.remove("WAYLAND_DISPLAY");
    }

    void startTray()
    {
        m_tray.setProcessEnvironment(m_environment);
        m_tray.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32",
                                "--SetDockType", "true"});
        ASSERT_TRUE(waitUntil([&] { return tree().contains("(\"panel\" \"trayer\")"); }, CProgramRun::generousMs))
            << "the tray did not come up: " << tree().toStdString();
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // One X tool's answer. On a loaded machine a call was once seen to hang
    // past a minute (and the case past its time-out): a call that has not
    // answered after 15 s is ended and made again, four times at most.
    QByteArray tool(const QString &program, const QStringList &arguments)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            QProcess process;
            process.setProcessEnvironment(m_environment);
            process.start(program, arguments);
            if (process.waitForFinished(15000))
                return process.readAllStandardOutput();
            std::cerr << program.toStdString() << " did not answer within 15 s; asked again\n";
            process.kill();
            process.waitForFinished(5000);
        }
        return {};
    }

    QString tree() { return QString::fromUtf8(tool("xwininfo", {"-root", "-tree"})); }

    // The window of the program embedded in the tray's panel: its place on
    // the screen, or an empty rectangle.
    tagRect trayIcon()
    {
        const QStringList lines = tree().split('\n');
        int panelIndent = -1;
        for (const QString &line : lines) {
            const int indent = int(line.size() - line.trimmed().size());
            if (line.contains("(\"panel\" \"trayer\")")) {
                panelIndent = indent;
                continue;
            }
            if (panelIndent < 0 || line.trimmed().isEmpty() || line.contains("children:")
                || line.contains("child:"))
                continue;
            if (indent <= panelIndent)
                panelIndent = -1;
            else if (line.contains("(\"corvane\" \"corvane\")"))
                return geometry(line);
        }
        return {};
    }

    // "22x30+0+0  +1257+1": the size and the absolute place.
    static tagRect geometry(const QString &line)
    {
        const QRegularExpressionMatch match =
            QRegularExpression("(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)").match(line);
        if (!match.hasMatch())
            return {};
        return {match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                match.captured(2).toInt()};
    }

    // The debug window's state ("IsViewable", "IsUnMapped") and place.
    QString windowState(tagRect *place = nullptr)
    {
        const QString info = QString::fromUtf8(tool("xwininfo", {"-name", "Corvane"}));
        if (place) {
            const auto number = [&](const char *key) {
                return QRegularExpression(QString(key) + ":\\s+(-?\\d+)").match(info).captured(1).toInt();
            };
            *place = {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                      number("Height")};
        }
        return QRegularExpression("Map State: (\\w+)").match(info).captured(1);
    }

    void doubleClick(const tagRect &icon)
    {
        tool("xdotool", {"mousemove", QString::number(icon.x + icon.width / 2),
                         QString::number(icon.y + icon.height / 2), "click", "--repeat", "2", "--delay", "80",
                         "1"});
    }

    QProcess m_server;
    QProcess m_tray;
    QString m_display;
    int m_ink = 0;
};

} // namespace

TEST_F(Desktop, TheTrayIconShowsAndHidesTheDebugWindowWithTheStartUpLines)
{
    startTray();
    auto corvane = startExecutive();
    tagRect icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = trayIcon()).width > 0; }, CProgramRun::generousMs))
        << "no icon of corvane in the tray: " << tree().toStdString();
    EXPECT_NE(windowState(), "IsViewable") << "without -debug the window starts hidden";

    doubleClick(icon);
    tagRect window;
    ASSERT_TRUE(waitUntil([&] { return windowState(&window) == "IsViewable"; }, CProgramRun::generousMs));
    // 40 percent of the 1280x800 screen.
    EXPECT_EQ(window.width, 512);
    EXPECT_EQ(window.height, 320);

    // Kept beside the build for a person to look at.
    const QString shot = QDir(testProgram("..")).absoluteFilePath("screenshots/debug-window.png");
    QDir().mkpath(QFileInfo(shot).absolutePath());
    QImage image;
    // The text view fills in as the event loop delivers the captured lines.
    ASSERT_TRUE(waitUntil(
        [&] {
            tool(testProgram("corvane_screengrab"), {shot});
            if (!image.load(shot))
                return false;
            // Inside the text view only: below the "clear" button, left of
            // the scroll bar; an empty view has no dark pixel there.
            int ink = 0;
            for (int y = window.y + 50; y < window.y + window.height - 15; ++y)
                for (int x = window.x + 14; x < window.x + window.width - 40; ++x)
                    ink += qGray(image.pixel(x, y)) < 96;
            m_ink = ink;
            return ink > 500;
        },
        CProgramRun::generousMs))
        << "the window shows no text; screenshot: " << shot.toStdString();
    std::cout << "screenshot of the debug window: " << shot.toStdString() << " (" << m_ink << " dark pixels)"
              << std::endl;

    doubleClick(icon);
    ASSERT_TRUE(waitUntil([&] { return windowState() != "IsViewable"; }, CProgramRun::generousMs));
    doubleClick(icon);
    ASSERT_TRUE(waitUntil([&] { return windowState() == "IsViewable"; }, CProgramRun::generousMs));

    // Ctrl+Alt+Q in the window is the tray's "Exit".
    // The window by its exact title (xdotool's search would also match the
    // icon, "corvane").
    const QString id = QRegularExpression("Window id: (0x[0-9a-f]+)")
                           .match(QString::fromUtf8(tool("xwininfo", {"-name", "Corvane"})))
                           .captured(1);
    ASSERT_FALSE(id.isEmpty());
    tool("xdotool", {"windowfocus", "--sync", id});
    tool("xdotool", {"key", "--clearmodifiers", "ctrl+alt+q"});
    EXPECT_EQ(corvane->finish(), 0) << corvane->err().toStdString();
}

// At login the program may start before the panel that holds the tray: the
// icon goes into the tray when it comes up.
TEST_F(Desktop, ATrayThatComesUpAfterTheProgramGetsTheIcon)
{
    auto corvane = startExecutive();
    EXPECT_EQ(trayIcon().width, 0);
    startTray();
    EXPECT_TRUE(waitUntil([&] { return trayIcon().width > 0; }, CProgramRun::generousMs))
        << "no icon of corvane in the tray: " << tree().toStdString();
    corvane->terminate();
    EXPECT_EQ(corvane->finish(), 0);
}
