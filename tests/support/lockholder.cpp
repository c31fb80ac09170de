// Holds one role lock in a process of its own, as another suite process would.
//   corvane_lockholder LOCKS_FOLDER ROLE REPORT_FILE [CHILD_PROGRAM]
// ROLE: instance, ccu, webserver, executive or suite. Once the role is created
// (and CHILD_PROGRAM started, when given) it writes "existed held child-pid" to
// REPORT_FILE and stays alive until killed.
#include "platform/RoleLock.h"

#include <QFile>
#include <QMap>
#include <QSaveFile>

#include <cstdio>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LOCKS_FOLDER ROLE REPORT_FILE [CHILD_PROGRAM]\n", argv[0]);
        return 2;
    }
    const QMap<QString, ERole> roles{{"instance", ERole::Instance},
                                     {"ccu", ERole::Ccu},
                                     {"webserver", ERole::WebServer},
                                     {"executive", ERole::Executive},
                                     {"suite", ERole::Suite}};
    const QString roleName = QString::fromLocal8Bit(argv[2]);
    if (!roles.contains(roleName)) {
        std::fprintf(stderr, "unknown role %s\n", argv[2]);
        return 2;
    }

    CRoleLock lock(roles.value(roleName), QString::fromLocal8Bit(argv[1]));

    pid_t child = 0;
    if (argc > 4) {
        char *childArgv[] = {argv[4], nullptr};
        if (::posix_spawn(&child, argv[4], nullptr, nullptr, childArgv, environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", argv[4]);
            return 3;
        }
    }

    // Written aside and renamed, so the test never reads half a report.
    QSaveFile report(QString::fromLocal8Bit(argv[3]));
    if (!report.open(QIODevice::WriteOnly))
        return 4;
    report.write(QByteArray::number(lock.alreadyExisted() ? 1 : 0) + ' '
                 + QByteArray::number(lock.isHeld() ? 1 : 0) + ' ' + QByteArray::number(int(child)) + '\n');
    if (!report.commit())
        return 4;

    for (int i = 0; i < 600; ++i)
        ::sleep(1);
    return 0;
}
