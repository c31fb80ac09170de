/*
 * Builds the "$GUICONF" sentence by joining a tagGuiConfig's fields with commas in a fixed order,
 * and derives the line-count minutes the record starts with.
 */
#include "sounders/relays/CGuiConfig.h"

#include <limits>

namespace {

constexpr int DefaultLineCountMinutes = 30;

} // namespace

QString buildGuiConf(const tagGuiConfig &c)
{
    // Fields are not escaped, so their position in the sentence is the only thing that tells the
    // reader which field is which.
    const QLatin1Char colon(':');
    const QLatin1Char comma(',');
    // Joined, not formatted with arg(): names and folders may hold "%1".
    return QStringLiteral("$GUICONF,") + c.vesselId + comma + c.notReadySounderNames.join(colon) + comma
        + c.allSounderNames.join(colon) + comma + c.currentSounderName + comma
        + QString::number(c.pingDisplayPort) + comma + QString::number(c.sonarInputPort) + comma
        + QStringLiteral("localhost:") + QString::number(c.sonarCommandPort) + comma
        + QString::number(c.pingStatusCode) + comma + QString::number(c.loggingStatusCode) + comma
        + QString::number(c.wcolStatusCode) + comma + QString::number(c.lineNumber) + comma
        + QString::number(c.lineCountMinutes) + comma + c.extraList.join(colon) + comma + c.surveyGridFolder
        + comma + c.multicastText + comma + c.puAddress + QStringLiteral("\r\n");
}

std::int16_t initialLineCountMinutes(int lineCountTimeoutSeconds)
{
    // Only zero or a negative value gives the 30-minute default. A positive value under 60 seconds
    // truncates to 0 minutes, and 90 seconds gives 1.
    if (lineCountTimeoutSeconds <= 0)
        return DefaultLineCountMinutes;
    const int minutes = lineCountTimeoutSeconds / 60;
    // Very large timeouts are clamped to 32767 minutes, so the 16-bit field cannot wrap negative.
    return static_cast<std::int16_t>(minutes > std::numeric_limits<std::int16_t>::max()
                                         ? std::numeric_limits<std::int16_t>::max()
                                         : minutes);
}
