#pragma once

#include <QString>

// The suite's error program shows a fatal or important text to the operator.
// It is run directly with the text as its one argument: no shell ever sees the
// text, so quotes, ";" and "$(...)" in it are shown, not executed.
namespace platform {

// How long runErrorProgram waits by default for the program to close.
constexpr int errorProgramWaitMs = 30000;

// The program to run: CORVANE_ERRORMSG when set (a path, or a name looked up
// in PATH); else "ErrorMsg.exe", then "ErrorMsg" in this program's folder;
// else the same two names in PATH. Empty when none is found.
QString findErrorProgram();

// Runs the error program with the text and waits for it to close, at most
// waitMs: a program still open then is left showing its text and reaped when it
// ends, so no headless process hangs here. A missing or unstartable program is
// logged with the text and is otherwise harmless. True when the program ran.
bool runErrorProgram(const QString &text, int waitMs = errorProgramWaitMs);

} // namespace platform
