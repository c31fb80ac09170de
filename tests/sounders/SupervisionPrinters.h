#pragma once

// Readable texts and lists in the failure messages of the supervision tests.
// Every test file of these programs includes this before any assertion.

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << "[";
    for (const QString &s : list)
        *os << "<" << s.toStdString() << ">";
    *os << "]";
}
