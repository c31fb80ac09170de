/*
 * Overlays NAME=value pairs taken from the "export" lines of an env file onto the system
 * environment. A file that cannot be opened leaves the system environment as it is.
 */
#include "support/SuiteEnvironment.h"

#include <QFile>

QProcessEnvironment suiteEnvironment(const QString &envFile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QFile file(envFile);
    if (!file.open(QIODevice::ReadOnly))
        return environment;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith("export "))
            continue;
        const int equals = line.indexOf('=');
        QByteArray value = line.mid(equals + 1).trimmed();
        // Only one pair of surrounding single quotes is stripped, and nothing inside is unescaped:
        // export A='x y' gives A as x y.
        if (value.startsWith('\'') && value.endsWith('\''))
            value = value.mid(1, value.size() - 2);
        // 7 is the length of "export ", so the name is the text between it and the first '='.
        environment.insert(QString::fromLocal8Bit(line.mid(7, equals - 7)), QString::fromLocal8Bit(value));
    }
    return environment;
}
