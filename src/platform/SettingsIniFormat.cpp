/*
 * Implements a QSettings format over INI text. formatIniSettings writes a settings map as sections
 * of escaped keys and values, and parseIniSettings reads such text back into a map;
 * checkedIniFormat registers both through readIniDevice and writeIniDevice. Writing groups keys by
 * the part before their first '/', escapes keys with % codes and values with C-style backslash
 * escapes, and marks byte arrays and invalid values with '@' forms. Reading splits the text into
 * logical lines, tracks the current section and decodes keys, values and lists. Plain byte runs
 * are read as UTF-8 when valid, else as Latin-1.
 */
#include "platform/SettingsIniFormat.h"

#include "platform/HexDigit.h"

#include <QFileDevice>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QTextCodec>

namespace platform {

namespace {

// Uppercase digits for the %XX and %UXXXX codes in keys; value escapes use QByteArray::number,
// which writes lowercase.
const char hexDigits[] = "0123456789ABCDEF";

bool isHexDigit(uint ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

bool isLineSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}

// ---- writing ---------------------------------------------------------------

void appendEscapedKey(const QString &key, QByteArray &out)
{
    for (const QChar c : key) {
        const uint ch = c.unicode();
        // Inner slashes survive this way: key "g/a/b" is written as "a\b" under [g], and reading
        // turns the backslash back into '/', giving "g/a/b".
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                   || ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            // Example: a space becomes "%20", 'é' (0xE9) becomes "%E9".
            out += '%';
            out += hexDigits[ch / 16];
            out += hexDigits[ch % 16];
        } else {
            // Example: the euro sign 0x20AC becomes "%U20AC". Characters beyond 0xFFFF arrive as
            // two UTF-16 units, each written this way.
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigits[(ch >> shift) & 0xF];
        }
    }
}

void appendEscapedString(const QString &text, QByteArray &out)
{
    QByteArray escaped;
    bool needsQuotes = false;
    // After a \0 or \x escape a following hex digit would be read as part of
    // it, so that digit is escaped too.
    bool escapeNextIfDigit = false;
    for (const QChar c : text) {
        const uint ch = c.unicode();
        // The reader treats these as comment start, list separator and key separator, so a value
        // holding one is quoted.
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && isHexDigit(ch)) {
            // Example: 0x01 followed by "1" would be written "\x11" and read back as one character
            // 0x11. Writing "\x1\x31" keeps them apart, and the flag stays set, so further digits
            // are escaped too.
            escaped += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            escaped += "\\0";
            // The reader takes digits 0 to 7 after "\0" as octal, so the same guard applies here.
            escapeNextIfDigit = true;
            break;
        case '\a': escaped += "\\a"; break;
        case '\b': escaped += "\\b"; break;
        case '\f': escaped += "\\f"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\t': escaped += "\\t"; break;
        case '\v': escaped += "\\v"; break;
        case '"':
        case '\\':
            escaped += '\\';
            escaped += char(ch);
            break;
        default:
            // Controls and everything from 0x7F up, non-ASCII letters included, become hex escapes
            // ('é' gives "\xe9"), so values are written as ASCII only.
            if (ch <= 0x1F || ch >= 0x7F) {
                escaped += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else {
                escaped += char(ch);
            }
        }
    }
    // The reader strips unquoted spaces at both ends, so such a value is quoted to keep them.
    if (needsQuotes || escaped.startsWith(' ') || escaped.endsWith(' '))
        out += '"' + escaped + '"';
    else
        out += escaped;
}

QString plainValueText(const QVariant &value)
{
    if (value.userType() == QMetaType::QString) {
        const QString text = value.toString();
        // A leading '@' marks Qt's typed values; a text that begins with one
        // gets a second.
        return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    }
    if (value.userType() == QMetaType::QByteArray) {
        // Every byte, zero bytes included: QString::fromLatin1 of a whole
        // QByteArray would stop at the first of them.
        const QByteArray bytes = value.toByteArray();
        // typedValue turns this back into bytes with toLatin1, one byte per character. Bytes from
        // 0x80 up then leave appendEscapedString as \x escapes.
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(bytes.constData(), bytes.size())
               + QLatin1Char(')');
    }
    // Other types are written as their string form and read back as text, not as their original
    // type.
    return value.toString();
}

void appendValue(const QVariant &value, QByteArray &out)
{
    if (!value.isValid()) {
        out += "@Invalid()";
        return;
    }
    const int type = value.userType();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList) {
        const QVariantList items = value.toList();
        // An empty list is therefore read back as an invalid value. A one-item list has no comma
        // and reads back as a plain string.
        if (items.isEmpty()) {
            out += "@Invalid()";
            return;
        }
        for (int i = 0; i < items.size(); ++i) {
            if (i > 0)
                out += ", ";
            // Each item is escaped on its own; an item holding ',' gets quoted.
            appendEscapedString(plainValueText(items.at(i)), out);
        }
        return;
    }
    appendEscapedString(plainValueText(value), out);
}

// ---- reading ---------------------------------------------------------------

QString decodeRun(const char *bytes, int length)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString decoded = utf8->toUnicode(bytes, length, &state);
    // remainingChars catches a run cut off inside a multibyte sequence. The bytes C3 A9 give 'é',
    // while a lone E9 fails and gives 'é' through Latin-1.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return decoded;
    return QString::fromLatin1(bytes, length);
}

// Reverses appendEscapedKey: "a%20b\c" gives "a b/c". A '%' not followed by valid hex digits is
// kept as text.
QString unescapedKey(const QByteArray &text, int from, int to)
{
    QString key;
    int i = from;
    while (i < to) {
        const char ch = text.at(i);
        if (ch == '\\') {
            key += QLatin1Char('/');
            ++i;
        } else if (ch == '%' && i + 5 < to && text.at(i + 1) == 'U' && isHexDigit(uchar(text.at(i + 2)))
                   && isHexDigit(uchar(text.at(i + 3))) && isHexDigit(uchar(text.at(i + 4)))
                   && isHexDigit(uchar(text.at(i + 5)))) {
            ushort value = 0;
            for (int k = 2; k <= 5; ++k)
                value = ushort(value * 16 + hexDigitValue(text.at(i + k)));
            key += QChar(value);
            i += 6;
        } else if (ch == '%' && i + 2 < to && isHexDigit(uchar(text.at(i + 1))) && isHexDigit(uchar(text.at(i + 2)))) {
            key += QChar(ushort(hexDigitValue(text.at(i + 1)) * 16 + hexDigitValue(text.at(i + 2))));
            i += 3;
        } else {
            int j = i + 1;
            while (j < to && text.at(j) != '%' && text.at(j) != '\\')
                ++j;
            key += decodeRun(text.constData() + i, j - i);
            i = j;
        }
    }
    return key;
}

void chopTrailingSpaces(QString &text, int limit)
{
    int n = text.size();
    // Spaces and tabs below limit came from escapes or quotes and stay. Example: "x\t  " builds
    // "x" + tab + two spaces with limit 2, giving "x" + tab.
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

char simpleEscape(char code)
{
    // Returns 0 for any other code; the caller takes 0 to mean "not a simple escape", so "\0"
    // reaches the octal branch.
    switch (code) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case '"': return '"';
    case '?': return '?';
    case '\'': return '\'';
    case '\\': return '\\';
    default: return 0;
    }
}

// The value text between from and to; true when it is a list (an unquoted ',').
bool unescapedValue(const QByteArray &text, int from, int to, QString &value, QStringList &list)
{
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    int i = from;
    auto skipSpaces = [&]() {
        while (i < to && (text.at(i) == ' ' || text.at(i) == '\t'))
            ++i;
    };
    // Spaces right after '=' are never part of the value.
    skipSpaces();
    // Spaces before this length were escaped or quoted and stay.
    int chopLimit = 0;
    while (i < to) {
        const char ch = text.at(i);
        if (ch == '\\') {
            ++i;
            if (i >= to)
                break;
            const char code = text.at(i++);
            if (const char plain = simpleEscape(code)) {
                value += QLatin1Char(plain);
            } else if (code == 'x') {
                // A "\x" without digits adds nothing. More than four digits wrap in the ushort,
                // keeping the value of the last four.
                if (i < to && isHexDigit(uchar(text.at(i)))) {
                    ushort escaped = 0;
                    while (i < to && isHexDigit(uchar(text.at(i))))
                        escaped = ushort((escaped << 4) + hexDigitValue(text.at(i++)));
                    value += QChar(escaped);
                }
            } else if (code >= '0' && code <= '7') {
                // Example: "\101" gives 'A'.
                ushort escaped = ushort(code - '0');
                while (i < to && text.at(i) >= '0' && text.at(i) <= '7')
                    escaped = ushort((escaped << 3) + (text.at(i++) - '0'));
                value += QChar(escaped);
            } else if (code == '\n' || code == '\r') {
                // A line continued with a backslash.
                if (i < to && (text.at(i) == '\n' || text.at(i) == '\r') && text.at(i) != code)
                    ++i;
            }
            // Any other escaped character is dropped, as Qt does.
            chopLimit = value.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            // Once any quote appears, trailing spaces of the current item are no longer chopped.
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
                chopLimit = value.size();
            }
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces(value, chopLimit);
            if (!isList) {
                isList = true;
                list.clear();
            }
            list.append(value);
            value.clear();
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
        } else {
            int j = i + 1;
            // A plain run goes up to the next backslash, quote or comma and is decoded in one
            // piece.
            while (j < to && text.at(j) != '\\' && text.at(j) != '"' && text.at(j) != ',')
                ++j;
            value += decodeRun(text.constData() + i, j - i);
            i = j;
        }
    }
    if (!quoted)
        chopTrailingSpaces(value, chopLimit);
    // The last item is added here, so "a," gives "a" and "".
    if (isList)
        list.append(value);
    return isList;
}

QVariant typedValue(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    // "@@x" gives "@x", undoing plainValueText.
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    if (text.startsWith(QLatin1String("@ByteArray(")) && text.endsWith(QLatin1Char(')')))
        return text.mid(11, text.size() - 12).toLatin1();
    if (text.endsWith(QLatin1Char(')')))
        return QVariant(); // "@Invalid()" and typed values this program never writes
    // A '@' text not ending in ')' stays as written.
    return text;
}

// One logical line from pos: its start, length and the first '=' outside
// quotes (-1 when none). Comment lines are skipped; a ';' after text ends the
// line. False at the end of the text.
bool nextLine(const QByteArray &text, int &pos, int &lineStart, int &lineLength, int &equalsPos)
{
    const int size = text.size();
    bool inQuotes = false;
    equalsPos = -1;
    lineStart = pos;
    // Blank lines and leading whitespace are skipped before the line begins.
    while (lineStart < size && isLineSpace(text.at(lineStart)))
        ++lineStart;
    int i = lineStart;
    while (i < size) {
        const char ch = text.at(i++);
        if (ch == '=') {
            if (!inQuotes && equalsPos == -1)
                equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            // The escaped character is stepped over, so an escaped quote or ';' changes nothing. A
            // backslash before CRLF or LFCR steps over both characters.
            if (i < size) {
                const char next = text.at(i++);
                if (i < size) {
                    const char after = text.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            // A ';' opening a line makes it a comment: the scan skips to the line's end and the
            // following whitespace, then goes on as a new line.
            if (i == lineStart + 1) {
                while (i < size && text.at(i) != '\n' && text.at(i) != '\r')
                    ++i;
                while (i < size && isLineSpace(text.at(i)))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                // An unquoted ';' after text ends the line here. The next call starts at the ';'
                // and skips the rest as a comment.
                --i;
                break;
            }
        }
    }
    pos = i;
    lineLength = i - lineStart;
    // False when only whitespace and comments remain.
    return lineLength > 0;
}

bool readIniDevice(QIODevice &device, QSettings::SettingsMap &settings)
{
    // Parsed entries replace same-named ones already in the map. Any text gives a map, so reading
    // never reports a failure.
    const QSettings::SettingsMap parsed = parseIniSettings(device.readAll());
    for (auto it = parsed.cbegin(); it != parsed.cend(); ++it)
        settings.insert(it.key(), it.value());
    return true;
}

bool writeIniDevice(QIODevice &device, const QSettings::SettingsMap &settings)
{
    const QByteArray text = formatIniSettings(settings);
    // A short write counts as failure.
    if (device.write(text) != text.size())
        return false;
    // The file device buffers; its flush is the only place a short write shows.
    if (auto *file = qobject_cast<QFileDevice *>(&device))
        return file->flush();
    return true;
}

} // namespace

QSettings::Format checkedIniFormat()
{
    // The function-local static registers the format only once, even with concurrent first calls.
    // Keys are matched case-sensitively.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), readIniDevice, writeIniDevice, Qt::CaseSensitive);
    return format;
}

QByteArray formatIniSettings(const QSettings::SettingsMap &settings)
{
    // Keys without a group first, under [General], then the groups by name.
    QList<QPair<QString, QVariant>> general;
    // QMap keeps the groups sorted by name. Only the first '/' splits, so "g/a/b" goes to group
    // "g" as key "a/b".
    QMap<QString, QList<QPair<QString, QVariant>>> groups;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'));
        if (slash < 0)
            general.append({it.key(), it.value()});
        else
            groups[it.key().left(slash)].append({it.key().mid(slash + 1), it.value()});
    }

    QByteArray out;
    auto appendSection = [&out](const QByteArray &header, const QList<QPair<QString, QVariant>> &entries) {
        // A blank line separates sections.
        if (!out.isEmpty())
            out += '\n';
        out += '[' + header + "]\n";
        for (const auto &entry : entries) {
            appendEscapedKey(entry.first, out);
            out += '=';
            appendValue(entry.second, out);
            out += '\n';
        }
    };
    if (!general.isEmpty())
        appendSection("General", general);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        QByteArray header;
        if (it.key().compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
            header = '%' + it.key().toLatin1();
        else
            appendEscapedKey(it.key(), header);
        appendSection(header, it.value());
    }
    return out;
}

QSettings::SettingsMap parseIniSettings(const QByteArray &rawText)
{
    // A UTF-8 byte-order mark is skipped.
    const QByteArray text = rawText.startsWith("\xEF\xBB\xBF") ? rawText.mid(3) : rawText;
    QSettings::SettingsMap settings;
    QString section;
    int pos = 0;
    int lineStart = 0;
    int lineLength = 0;
    int equalsPos = -1;
    while (nextLine(text, pos, lineStart, lineLength, equalsPos)) {
        if (text.at(lineStart) == '[') {
            const int close = text.indexOf(']', lineStart);
            // The name ends at ']' within the logical line; when there is none, it runs to the
            // line's end.
            QByteArray name = close == -1 || close >= lineStart + lineLength
                                  ? text.mid(lineStart + 1, lineLength - 1)
                                  : text.mid(lineStart + 1, close - lineStart - 1);
            name = name.trimmed();
            // "[general]" in any case selects keys without a prefix.
            if (qstricmp(name.constData(), "general") == 0) {
                section.clear();
            } else {
                section = qstricmp(name.constData(), "%general") == 0
                              ? QString::fromLatin1(name.mid(1))
                              : unescapedKey(name, 0, name.size());
                section += QLatin1Char('/');
            }
            continue;
        }
        // Lines that are neither headers nor assignments are ignored.
        if (equalsPos < 0)
            continue;

        int keyEnd = equalsPos;
        // Spaces before '=' are not part of the key.
        while (keyEnd > lineStart && (text.at(keyEnd - 1) == ' ' || text.at(keyEnd - 1) == '\t'))
            --keyEnd;
        const QString key = section + unescapedKey(text, lineStart, keyEnd);
        // Example: "=x" gives an empty key and is skipped, as is a key ending in '/'.
        if (key.isEmpty() || key.endsWith(QLatin1Char('/')))
            continue;

        QString value;
        QStringList list;
        if (unescapedValue(text, equalsPos + 1, lineStart + lineLength, value, list)) {
            // List items are not otherwise typed; they stay strings with one '@' dropped from
            // "@@".
            for (QString &item : list) {
                if (item.startsWith(QLatin1String("@@")))
                    item.remove(0, 1);
            }
            settings.insert(key, list);
        } else {
            // A later line with the same key replaces the earlier value.
            settings.insert(key, typedValue(value));
        }
    }
    return settings;
}

} // namespace platform
