// Another suite process writing the system database: takes the write lock of
// the file with an open transaction, says so by creating the marker file, and
// commits after the given time (or ends when it is killed first).
//   corvane_db_lockholder DATABASE MARKER HOLD_MS
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: corvane_db_lockholder DATABASE MARKER HOLD_MS\n");
        return 2;
    }
    const long holdMs = std::strtol(argv[3], nullptr, 10);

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

    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
