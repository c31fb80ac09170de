/*
 * Cleans survey names and reads and rewrites the previous-surveys entries of a sounder group. Two
 * matches are used: isListedSurvey compares an entry's whole name part, while mentionsSurvey,
 * which withSurveyLine and lineOfSurvey rely on, accepts any entry that contains the name.
 */
#include "survey/SurveyNames.h"

#include <QMap>

namespace survey {

namespace {

bool inAlphabet(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

} // namespace

QString sanitizedSurveyName(const QString &name)
{
    QString result;
    result.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (inAlphabet(c)) {
            result += c;
            continue;
        }
        // A lone surrogate, or a high one ending the text, is not skipped over and becomes a '_'
        // by itself.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            ++i;
        result += QLatin1Char('_');
    }
    return result;
}

QString surveyNamePart(const QString &entry)
{
    return entry.section(QLatin1Char(':'), 0, 0);
}

bool mentionsSurvey(const QString &entry, const QString &name)
{
    return !name.isEmpty() && entry.contains(name);
}

bool isListedSurvey(const QStringList &entries, const QString &name)
{
    for (const QString &entry : entries) {
        if (surveyNamePart(entry) == name)
            return true;
    }
    return false;
}

QStringList normalisedPreviousSurveys(const QStringList &entries)
{
    QMap<QString, int> lines;
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        lines.insert(parts.at(0), parts.size() == 2 ? parts.at(1).toInt() : 0);
    }
    QStringList result;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it)
        result.append(it.key() + QLatin1Char(':') + QString::number(it.value()));
    return result;
}

QStringList withSurveyLine(const QStringList &entries, const QString &name, int line)
{
    QStringList result = entries;
    for (QString &entry : result) {
        if (mentionsSurvey(entry, name))
            entry = surveyNamePart(entry) + QLatin1Char(':') + QString::number(line);
    }
    result.removeDuplicates();
    return result;
}

int lineOfSurvey(const QStringList &entries, const QString &name, int lineCounter)
{
    bool mentioned = false;
    int line = lineCounter;
    for (const QString &entry : entries) {
        if (!mentionsSurvey(entry, name))
            continue;
        mentioned = true;
        if (entry.count(QLatin1Char(':')) == 1)
            line = entry.section(QLatin1Char(':'), 1).toInt();
    }
    return mentioned ? line : 0;
}

} // namespace survey
