/*
 * Turns each backslash into a slash: "C:\Data" gives "C:/Data".
 */
#include "platform/Separators.h"

namespace platform {

QString toSlashes(const QString &path)
{
    QString result = path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

} // namespace platform
