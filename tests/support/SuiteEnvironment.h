#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment a process gets from a suite folder's env file (the
// "export NAME='value'" lines scripts/make-suite-folder.sh writes), on top of
// this process's own.
QProcessEnvironment suiteEnvironment(const QString &envFile);
