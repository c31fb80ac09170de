/*
 * Rejects JSON texts in which one object names the same key twice, and hands the rest to Qt's
 * parser. repeatsJsonKey walks the bytes with a stack of tagLevel entries, one per open object or
 * array. readString skips or decodes each string, so braces and commas inside strings are never
 * taken as structure.
 */
#include "platform/JsonReader.h"

#include "platform/HexDigit.h"

#include <QSet>
#include <QString>

#include <vector>

namespace platform {

namespace {

// keys holds the decoded keys already seen in this object. expectsKey says whether the next string
// is a key rather than a value.
struct tagLevel
{
    bool isObject = false;
    bool expectsKey = false; // after "{" or "," of an object
    QSet<QString> keys;
};

// The string that starts after the quote at `from`, its escapes decoded as
// JSON decodes them; `end` is left after the closing quote. False when the
// text ends first.
bool readString(const QByteArray &text, int from, int &end, QString *decoded)
{
    const int size = text.size();
    int i = from;
    int runStart = i;
    // Plain bytes are decoded from UTF-8 one run at a time, each run ending at an escape or at the
    // closing quote.
    auto flushRun = [&](int runEnd) {
        if (decoded && runEnd > runStart)
            *decoded += QString::fromUtf8(text.constData() + runStart, runEnd - runStart);
    };
    while (i < size) {
        const char ch = text.at(i);
        if (ch == '"') {
            flushRun(i);
            end = i + 1;
            return true;
        }
        if (ch != '\\') {
            ++i;
            continue;
        }
        flushRun(i);
        if (i + 1 >= size)
            return false;
        const char code = text.at(i + 1);
        i += 2;
        if (code == 'u') {
            int unit = 0;
            for (int k = 0; k < 4 && unit >= 0; ++k) {
                const int digit = i + k < size ? hexDigitValue(text.at(i + k)) : -1;
                unit = digit < 0 ? -1 : unit * 16 + digit;
            }
            if (unit < 0) {
                // Not JSON; the parser refuses it. Keep the text as it is.
                if (decoded)
                    *decoded += QLatin1String("\\u");
            } else {
                if (decoded)
                    *decoded += QChar(ushort(unit));
                i += 4;
            }
        } else if (decoded) {
            switch (code) {
            case 'b': *decoded += QLatin1Char('\b'); break;
            case 'f': *decoded += QLatin1Char('\f'); break;
            case 'n': *decoded += QLatin1Char('\n'); break;
            case 'r': *decoded += QLatin1Char('\r'); break;
            case 't': *decoded += QLatin1Char('\t'); break;
            default: *decoded += QLatin1Char(code); break;
            }
        }
        runStart = i;
    }
    return false;
}

} // namespace

bool repeatsJsonKey(const QByteArray &text)
{
    // An explicit stack: nesting depth is the file's choice, not the program's.
    std::vector<tagLevel> levels;
    const int size = text.size();
    int i = 0;
    while (i < size) {
        const char ch = text.at(i);
        switch (ch) {
        case '"': {
            const bool isKey = !levels.empty() && levels.back().isObject && levels.back().expectsKey;
            QString key;
            int end = size;
            // An unterminated string ends the scan as no repeat, leaving the parser to refuse the
            // text.
            if (!readString(text, i + 1, end, isKey ? &key : nullptr))
                return false;
            if (isKey) {
                tagLevel &level = levels.back();
                if (level.keys.contains(key))
                    return true;
                level.keys.insert(key);
                level.expectsKey = false;
            }
            i = end;
            continue;
        }
        case '{':
            levels.push_back({true, true, {}});
            break;
        case '[':
            levels.push_back({false, false, {}});
            break;
        case '}':
        case ']':
            // A closer met with an empty stack is ignored; finding malformed structure is left to
            // the parser.
            if (!levels.empty())
                levels.pop_back();
            break;
        case ',':
            if (!levels.empty() && levels.back().isObject)
                levels.back().expectsKey = true;
            break;
        default:
            break;
        }
        ++i;
    }
    return false;
}

QJsonDocument readJsonDocument(const QByteArray &text)
{
    if (repeatsJsonKey(text))
        return QJsonDocument();
    return QJsonDocument::fromJson(text);
}

} // namespace platform
