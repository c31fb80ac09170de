/*
 * Turns database rows into spawn requests. Fixed flags and single-value fields each become one
 * argument, and only the free argument texts are split: by splitCommandLine for supervised starts
 * and at blanks for the detached CCU. Program paths are joined to the install path with a
 * backslash and then given to platform::toSlashes.
 */
#include "sounders/supervision/CProcessSupervisorCommands.h"

#include "platform/Separators.h"
#include "sounders/supervision/CommandLineSplit.h"
#include "sounders/model/ModelTable.h"

namespace {

QString fromDb(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

// The joined line used in log messages such as the spawn debug line.
QString tagSpawnRequest::commandLine() const
{
    return cmdline::joinCommandLine(QStringList{program} + arguments);
}

QString ccuProgramPath(const QString &installPath, const CcuStartParameters &params)
{
    return platform::toSlashes(installPath + QLatin1Char('\\') + fromDb(params.ccu_path));
}

tagSpawnRequest ccuSupervisedRequest(const QString &installPath, const CcuStartParameters &params,
                                     bool removeConsole)
{
    tagSpawnRequest request;
    request.program = ccuProgramPath(installPath, params);
    // ccu_name stays one argument even when it holds blanks.
    request.arguments << QStringLiteral("-name") << fromDb(params.ccu_name);
    request.arguments << cmdline::splitCommandLine(fromDb(params.ccu_argument_str));
    request.creationFlags = removeConsole ? RemoveConsoleFlags : 0;
    return request;
}

tagSpawnRequest ccuDetachedRequest(const QString &installPath, const CcuStartParameters &params)
{
    tagSpawnRequest request;
    request.program = ccuProgramPath(installPath, params);
    request.arguments << QStringLiteral("-name") << fromDb(params.ccu_name);
    request.arguments << cmdline::splitAtBlanks(fromDb(params.ccu_argument_str));
    return request;
}

tagSpawnRequest webServerRequest(const QString &installPath, bool supervised, bool removeConsole)
{
    tagSpawnRequest request;
    request.program = platform::toSlashes(installPath + QLatin1Char('\\') + QLatin1String(WebServerProgram));
    // Only the supervised start gets the web root and the creation flags.
    if (supervised) {
        request.arguments << QStringLiteral("-webroot:../webroot");
        request.creationFlags = removeConsole ? RemoveConsoleFlags : 0;
    }
    return request;
}

QStringList comParamsFields(const QString &comParams)
{
    // Example: "COM1, 9600,,8 ,N,1" gives ["COM1","9600","8","N","1"], and field 0 "COM1" goes
    // unused.
    QStringList fields = comParams.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &field : fields)
        field = field.trimmed();
    return fields;
}

tagSpawnRequest ssvRequest(const SsvParameters &params)
{
    tagSpawnRequest request;
    request.program = platform::toSlashes(fromDb(params.ssv_path));
    request.arguments << QStringLiteral("-com") << QString::number(params.rs232_port);
    request.arguments << QStringLiteral("-name") << fromDb(params.processname);
    request.arguments << cmdline::splitCommandLine(fromDb(params.ssv_argument_str));
    const QString comParams = fromDb(params.ComParams);
    if (!comParams.isEmpty()) {
        const QStringList fields = comParamsFields(comParams);
        const char *const options[] = {"-baud", "-databits", "-parity", "-stopbits"};
        // value() gives an empty string for a missing index, so a short ComParams still yields all
        // four option pairs.
        for (int i = 0; i < 4; ++i)
            request.arguments << QLatin1String(options[i]) << fields.value(i + 1);
    }
    // Set whatever the caller asks, unlike the CCU and web server requests.
    request.creationFlags = RemoveConsoleFlags;
    return request;
}

tagSpawnRequest hddsRequest(const QString &processName, const HddsParameters &params)
{
    tagSpawnRequest request;
    // The bare program name, not joined to any install path.
    request.program = QLatin1String(HddsProgram);
    request.arguments << QStringLiteral("-name") << processName;
    request.arguments << cmdline::splitCommandLine(fromDb(params.hdds_argument_str));
    // Applied to every argument, the "-name" flag and processName included.
    for (QString &argument : request.arguments)
        argument = withCompactDualShortName(argument);
    return request;
}
