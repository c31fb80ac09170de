#pragma once

#include <QString>
#include <QtGlobal>

// The Qt message handler of the executive, installed when the debug window is
// built: every Qt debug, info, warning, critical and fatal message is written
// to the standard error stream (which the debug window shows and the process's
// own error output keeps) and logged on the logger "CCorvane" at its level.
// Safe to call from any thread.
void myQDebugMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
