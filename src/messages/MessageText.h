#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>
#include <vector>

// The texts of the message catalogue on their way to the operator.
namespace messages {

// The longest formatted message text.
inline constexpr std::size_t FormattedTextMax = 399;

// A catalogue text with its printf conversions filled from the arguments,
// each taken as the kind its conversion asks for (a number for %d or %.1f, a
// text for %s); a missing argument is empty or 0. The pattern comes from the
// database, so it only ever chooses how an argument is shown: it never reads
// memory of its own. Cut to max bytes.
std::string formatCatalogueText(const std::string &pattern, const std::vector<std::string> &arguments,
                                std::size_t max = FormattedTextMax);

// An argument in the stored encoding of the language's texts, so that the
// translation on reading shows it as it was given: Latin-1 for language 3,
// else ASCII with "\uXXXX" escapes for everything beyond.
std::string storedArgument(const QString &argument, int language);
std::vector<std::string> storedArguments(const QStringList &arguments, int language);

// A translated catalogue text as characters: language 3 gives the bytes of
// the translation table (Latin-1), the other languages UTF-8.
QString shownText(const std::string &translated, int language);

// "text (number)": the text as it is, whatever placeholders it holds.
QString numberedText(const QString &text, int number);

} // namespace messages
