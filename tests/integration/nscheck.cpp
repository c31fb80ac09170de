// Run inside netns-run.sh: checks that the namespace shows only its own
// processes, so the program's process scans and kills by name stay inside.
//   corvane_nscheck OUTSIDE_PROGRAM_NAME
// OUTSIDE_PROGRAM_NAME names a program that runs outside (the test runner).
// Exit 0 when all holds; otherwise says what did not.
#include "platform/ProcessTable.h"

#include <QDir>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    int failures = 0;
    if (::getpid() != 1) {
        std::fprintf(stderr, "expected to be process 1 of the namespace, am %d\n", int(::getpid()));
        ++failures;
    }

    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList pids;
    for (const QString &entry : entries) {
        bool number = false;
        entry.toLongLong(&number);
        if (number)
            pids << entry;
    }
    if (pids != QStringList{"1"}) {
        std::fprintf(stderr, "/proc shows processes %s\n", qPrintable(pids.join(' ')));
        ++failures;
    }

    if (argc > 1 && platform::isProcessRunning(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s from outside is visible\n", argv[1]);
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
