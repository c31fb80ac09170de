#pragma once

#include "db/CatalogueRecords.h"

#include <QString>
#include <QStringList>

// The command lines of the suite's helper processes, built from their
// database rows and tokens. Each database field the suite places as one value
// (a path, a process name, a port, a serial setting) stays one argument even
// when it holds blanks; only the free argument texts are split.

// What the supervisor starts: the program as the suite names it (before the
// installation's program file is looked up) and its arguments.
struct tagSpawnRequest
{
    QString program;
    QStringList arguments;
    // Windows creation flags; they mean nothing here and are only carried so
    // that the start is logged as the suite describes it.
    unsigned long creationFlags = 0;

    // Program and arguments as one line, for messages and the length limit.
    QString commandLine() const;

    bool operator==(const tagSpawnRequest &other) const
    {
        return program == other.program && arguments == other.arguments && creationFlags == other.creationFlags;
    }
};

// No console window, normal priority class.
inline constexpr unsigned long RemoveConsoleFlags = 0x08000020;

// Sentence 24 without fields: the receiver shuts down.
inline constexpr char ShutdownSentence[] = "$ORHYX,24,\n\r";

inline constexpr char WebServerProgram[] = "OHYXhtml_server.exe";
inline constexpr char HddsProgram[] = "HDDS.exe";

// INSTALL_PATH + "\" + ccu_path, separators turned.
QString ccuProgramPath(const QString &installPath, const CcuStartParameters &params);

// Supervised: "-name", ccu_name, then ccu_argument_str split as a command line.
tagSpawnRequest ccuSupervisedRequest(const QString &installPath, const CcuStartParameters &params,
                                     bool removeConsole);
// Detached: "-name", ccu_name, then ccu_argument_str split at single blanks.
tagSpawnRequest ccuDetachedRequest(const QString &installPath, const CcuStartParameters &params);

// Supervised with "-webroot:../webroot", detached without arguments.
tagSpawnRequest webServerRequest(const QString &installPath, bool supervised, bool removeConsole);

// The serial settings of ComParams: comma-separated, runs of commas one
// separator, each field trimmed. Field 0 is not used by the suite.
QStringList comParamsFields(const QString &comParams);

// ssv_path, "-com" port, "-name" processname, ssv_argument_str split, then,
// when ComParams is not empty, "-baud", "-databits", "-parity" and "-stopbits"
// with fields 1 to 4 (an empty value for a missing field). Always without a
// console.
tagSpawnRequest ssvRequest(const SsvParameters &params);

// "HDDS.exe", "-name" processName, hdds_argument_str split, every argument
// with the compact dual-head family's short model name for its type number.
tagSpawnRequest hddsRequest(const QString &processName, const HddsParameters &params);
