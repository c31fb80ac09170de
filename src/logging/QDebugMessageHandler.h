#pragma once

#include <QString>
#include <QtGlobal>

// The Qt message handler of the executive, installed when the debug window is
// built: every Qt debug, info, warning, critical and fatal message is written
// to the standard error stream (which the debug window shows and the process's
// own error output keeps) and logged on the logger "CCorvane" at its level.
// Safe to call from any thread.
void myQDebugMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The handler has written each message to the error stream already; a console
// appender of the log configuration would write it there a second time, as
// its own line. Keeps the handler's records off every console appender
// configured now (files and other appenders still get them), so that each Qt
// message shows once in the window and on the terminal. Called once the log
// configuration is read; the executive's own log records are left alone.
void keepQtMessagesOffTheConsoleLog();
