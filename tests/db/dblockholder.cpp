// Another suite process writing the system database: takes the write lock of
// the file with an open transaction (its own row in pid_list), says so by
// creating the marker file, and commits when told with SIGUSR1. Killed first,
// it never commits. A forgotten one rolls back and ends after ten minutes.
//   corvane_db_lockholder DATABASE MARKER
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvane_db_lockholder DATABASE MARKER\n");
        return 2;
    }
    // Blocked before the marker exists, so that a signal sent as soon as the
    // marker is seen waits here instead of ending the process.
    sigset_t commitSignal;
    sigemptyset(&commitSignal);
    sigaddset(&commitSignal, SIGUSR1);
    sigprocmask(SIG_BLOCK, &commitSignal, nullptr);

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "corvane_db_lockholder: cannot open %s: %s\n", argv[1], sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    sqlite3_busy_timeout(db, 10000);
    char *error = nullptr;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO pid_list(pid, proc_name) VALUES(99, 'holder.exe');", nullptr,
                     nullptr, &error)
        != SQLITE_OK) {
        std::fprintf(stderr, "corvane_db_lockholder: %s\n", error ? error : "cannot lock");
        sqlite3_free(error);
        sqlite3_close(db);
        return 1;
    }

    std::FILE *marker = std::fopen(argv[2], "w");
    if (!marker) {
        std::fprintf(stderr, "corvane_db_lockholder: cannot create %s\n", argv[2]);
        sqlite3_close(db);
        return 1;
    }
    std::fclose(marker);

    const timespec limit{600, 0};
    if (sigtimedwait(&commitSignal, nullptr, &limit) != SIGUSR1) {
        std::fprintf(stderr, "corvane_db_lockholder: never told to commit\n");
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return 3;
    }
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
