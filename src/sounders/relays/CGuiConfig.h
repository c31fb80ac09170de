#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What the operator GUI's real-time application is told in "$GUICONF": one
// record per page interface, rebuilt field by field by the main-window
// updates and never reset.
struct tagGuiConfig
{
    QString vesselId = QStringLiteral("default");
    QString currentSounderName;
    QStringList allSounderNames;
    QStringList notReadySounderNames;
    // Hand-back codes of the last ping, logging and water-column status
    // sentences; the initial values show all three as off.
    std::int16_t pingStatusCode = -5;
    std::int16_t loggingStatusCode = -7;
    std::int16_t wcolStatusCode = -7;
    std::int16_t lineNumber = 0;
    std::int16_t lineCountMinutes = 0;
    QStringList extraList;
    QString surveyGridFolder;
    std::uint16_t pingDisplayPort = 0;
    std::uint16_t sonarInputPort = 0;
    std::uint16_t sonarCommandPort = 0;
    QString multicastText; // address ":" port ":" multiport flag
    QString puAddress;
};

// "$GUICONF,..." ended by CR LF (not the LF CR of the "$ORHYX" sentences);
// lists joined with ":", numbers in decimal.
QString buildGuiConf(const tagGuiConfig &config);

// The line-count minutes the record starts with, from MAIN_W_LINE_CNT_TIMEOUT
// in seconds. A missing interval (0 or less) is the 30 minutes the line
// counter then runs with.
std::int16_t initialLineCountMinutes(int lineCountTimeoutSeconds);
