/*
 * Hands the widget tests one QApplication, built on first call and never destroyed, plus a bounded
 * event-loop wait that reports whether its condition came true.
 */
#include "app/WidgetApplication.h"

#include <QDeadlineTimer>

#include <functional>

QApplication &widgetApplication()
{
    // Static because QApplication keeps argc and argv and needs them valid for its whole life.
    static int argc = 1;
    static char name[] = "tests";
    static char *argv[] = {name, nullptr};
    static QApplication *application = [] {
        // Set before construction because the platform plugin is chosen when QApplication is
        // built; a value already in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *application;
}

bool processEventsUntil(const std::function<bool()> &condition)
{
    const QDeadlineTimer deadline(60000);
    // The condition is checked before the deadline, so one already true returns true without
    // running the loop; after sixty seconds it returns false instead of hanging.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
