#pragma once

#include <QString>
#include <QStringList>

// Survey names and the previous-surveys list of a sounder group. An entry of
// that list is a survey name, optionally followed by ':' and the last line
// number used in it.
namespace survey {

// The characters a survey name may hold; every other becomes '_'.
inline constexpr const char *SurveyNameAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_abcdefghijklmnopqrstuvwxyz";

// "My Survey#1" -> "My_Survey_1". A character outside the basic plane (a
// surrogate pair) is one character and becomes one '_'.
QString sanitizedSurveyName(const QString &name);

// The entry up to its first ':'.
QString surveyNamePart(const QString &entry);

// Entries are matched to a survey by substring, so "Line10:4" mentions
// "Line1". An empty name mentions nothing: otherwise an empty current survey
// would rewrite the line number of every survey in the list.
bool mentionsSurvey(const QString &entry, const QString &name);

// True when name is the name part of some entry.
bool isListedSurvey(const QStringList &entries, const QString &name);

// Every entry split at ':' (empty parts dropped): two parts give name and line,
// any other count the first part and line 0; one line per name, the later
// entry winning; rebuilt as "name:line" in ascending order of name.
// "B:3", "A", "B:5" -> "A:0", "B:5".
QStringList normalisedPreviousSurveys(const QStringList &entries);

// Every entry that mentions name becomes its name part, ':' and line;
// duplicates are then removed.
QStringList withSurveyLine(const QStringList &entries, const QString &name, int line);

// 0 when no entry mentions name; otherwise lineCounter, replaced by the number
// after the ':' of every mentioning entry that has exactly one, in list order.
int lineOfSurvey(const QStringList &entries, const QString &name, int lineCounter);

} // namespace survey
