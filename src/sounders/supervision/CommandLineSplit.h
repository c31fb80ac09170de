#pragma once

#include <QString>
#include <QStringList>

// Argument texts from the database become argument lists here, never a shell
// command: no character in them can start another program or redirect output.
namespace cmdline {

// Splits a command line the way the suite's programs read their own: blanks
// and tabs separate arguments; a double quote starts or ends a quoted part
// and is removed, so "C:/Program Files/x" stays one argument; inside a
// quoted part "" gives one literal quote. Backslashes are literal (the suite's
// paths are full of them) except before a double quote: 2n backslashes and a
// quote give n backslashes and the quote's usual meaning, 2n+1 give n
// backslashes and a literal quote. "" alone is one empty argument.
QStringList splitCommandLine(const QString &text);

// Splits at every single blank, empty parts kept ("-a  -b" gives "-a", "",
// "-b"); an empty text gives no arguments at all.
QStringList splitAtBlanks(const QString &text);

// The arguments as one readable line for messages and for the length limit of
// a spawn: an argument that is empty or holds a blank, tab or double quote is
// quoted so that splitCommandLine gives it back unchanged.
QString joinCommandLine(const QStringList &arguments);

} // namespace cmdline
