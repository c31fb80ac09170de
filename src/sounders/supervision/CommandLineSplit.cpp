/*
 * Converts between argument lists and a single line of text. splitCommandLine walks the text once
 * and keeps two flags: whether an argument has begun and whether the parser is inside quotes. Runs
 * of backslashes are measured before each step is decided. joinCommandLine quotes and escapes each
 * argument so that splitCommandLine gives the same list back; splitAtBlanks is a plain split.
 */
#include "sounders/supervision/CommandLineSplit.h"

namespace cmdline {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QStringList splitCommandLine(const QString &text)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    const int size = text.size();
    int i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (!quoted && isSeparator(c)) {
            if (inArgument) {
                arguments << current;
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        // Set even when a quote adds no character, so that a lone "" still yields one empty
        // argument at the next blank or at the end.
        inArgument = true;
        // The whole run of backslashes is measured first. Three backslashes and a quote give one
        // backslash and a literal quote, so `a\\\"b` becomes `a\"b`. Two backslashes and a quote
        // give one backslash and leave the quote to toggle quoting.
        if (c == QLatin1Char('\\')) {
            int end = i;
            while (end < size && text.at(end) == QLatin1Char('\\'))
                ++end;
            const int count = end - i;
            if (end < size && text.at(end) == QLatin1Char('"')) {
                current += QString(count / 2, QLatin1Char('\\'));
                if (count % 2 == 1) {
                    current += QLatin1Char('"');
                    ++end;
                }
                // With an even count the quote is read as a quote next.
            } else {
                current += QString(count, QLatin1Char('\\'));
            }
            i = end;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // Inside quotes, a doubled quote is one literal quote: "a""b" gives a"b. Outside
            // quotes, "" only opens and closes.
            if (quoted && i + 1 < size && text.at(i + 1) == QLatin1Char('"')) {
                current += QLatin1Char('"');
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument)
        arguments << current;
    return arguments;
}

QStringList splitAtBlanks(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Leading or trailing blanks give empty first or last entries, and two blanks give an empty
    // middle one.
    return text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
}

QString joinCommandLine(const QStringList &arguments)
{
    QString line;
    for (const QString &argument : arguments) {
        if (!line.isEmpty())
            line += QLatin1Char(' ');
        // An argument without a blank, tab or quote is written bare even when it holds
        // backslashes, since the splitter keeps those literal unless a quote follows.
        const bool needsQuotes = argument.isEmpty() || argument.contains(QLatin1Char(' '))
                                 || argument.contains(QLatin1Char('\t')) || argument.contains(QLatin1Char('"'));
        if (!needsQuotes) {
            line += argument;
            continue;
        }
        line += QLatin1Char('"');
        // Backslashes are held back until the next character shows whether they must be doubled.
        // For example, `x y\` becomes `"x y\\"`, and splitting that gives the single backslash
        // back while the quote closes.
        int backslashes = 0;
        for (const QChar c : argument) {
            if (c == QLatin1Char('\\')) {
                ++backslashes;
                continue;
            }
            if (c == QLatin1Char('"')) {
                // Each backslash doubled, then one more for the quote itself.
                line += QString(backslashes * 2 + 1, QLatin1Char('\\'));
                line += QLatin1Char('"');
            } else {
                line += QString(backslashes, QLatin1Char('\\'));
                line += c;
            }
            backslashes = 0;
        }
        // Backslashes before the closing quote must not escape it.
        line += QString(backslashes * 2, QLatin1Char('\\'));
        line += QLatin1Char('"');
    }
    return line;
}

} // namespace cmdline
