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
    if (supervised) {
        request.arguments << QStringLiteral("-webroot:../webroot");
        request.creationFlags = removeConsole ? RemoveConsoleFlags : 0;
    }
    return request;
}

QStringList comParamsFields(const QString &comParams)
{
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
        for (int i = 0; i < 4; ++i)
            request.arguments << QLatin1String(options[i]) << fields.value(i + 1);
    }
    request.creationFlags = RemoveConsoleFlags;
    return request;
}

QString withCompactDualModelName(const QString &text)
{
    const QString number = QString::number(MODEL_TYPE_COMPACT_DUAL);
    const QString name = QString::fromLatin1(MODEL_NAME_COMPACT_DUAL);
    // Where the number sits inside the model name; a text that already names
    // the model ("XJ1830_305") must not become "XJXJ1830_305".
    const int offsetInName = name.indexOf(number);
    QString out;
    int from = 0;
    for (int at = text.indexOf(number); at >= 0; at = text.indexOf(number, at + number.size())) {
        const bool alreadyNamed = offsetInName >= 0 && at >= offsetInName
                                  && text.midRef(at - offsetInName, name.size()) == name;
        out += text.midRef(from, at - from);
        out += alreadyNamed ? number : name;
        from = at + number.size();
    }
    out += text.midRef(from);
    return out;
}

tagSpawnRequest hddsRequest(const QString &processName, const HddsParameters &params)
{
    tagSpawnRequest request;
    request.program = QLatin1String(HddsProgram);
    request.arguments << QStringLiteral("-name") << processName;
    request.arguments << cmdline::splitCommandLine(fromDb(params.hdds_argument_str));
    for (QString &argument : request.arguments)
        argument = withCompactDualModelName(argument);
    return request;
}
