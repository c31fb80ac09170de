#pragma once

#include <QString>

#include <functional>

// Where the test helper programs are: CORVANE_BIN_DIR when set (as under
// CTest), else the folder of the running test program.
QString testProgram(const QString &name);

// The script that runs a command in its own network and process namespaces.
QString netnsRunScript();

// A copy of a program under another file name in a folder, executable; empty
// when it cannot be made. Process tests use copies of the sleeper so that the
// processes have the names they look for.
QString copyProgramAs(const QString &program, const QString &folder, const QString &name);

// Polls the condition every 10 ms until it holds or waitMs has passed.
bool waitUntil(const std::function<bool()> &condition, int waitMs);
