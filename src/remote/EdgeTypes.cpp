#include "remote/EdgeTypes.h"

namespace remote {

namespace {

constexpr const char *SounderNamePlaceholder = "SOUNDER_NAME";

// Indexed by edge type; types 14 to 20 are named by the file they send.
constexpr const char *Patterns[] = {
    "UNKNOWN.txt",                      // 0
    "edgeNumDispDdsEx_SOUNDER_NAME.dat",  // 1
    "edgeNumDispHddsEx_SOUNDER_NAME.dat", // 2
    "edgeMainApp_SOUNDER_NAME.dat",       // 3
    "edgeMainApp31_SOUNDER_NAME.dat",     // 4
    "edgeMainConfig_SOUNDER_NAME.dat",    // 5
    "edgeXJRT_SOUNDER_NAME.dat",          // 6
    "edgeXJPos_SOUNDER_NAME.dat",         // 7
    "edgeOHYXWEBv_SOUNDER_NAME.dat",      // 8
    "edgeSidescan_SOUNDER_NAME.dat",      // 9
    "edgeWcol_SOUNDER_NAME.dat",          // 10
    "edgePingDisp_SOUNDER_NAME.dat",      // 11
    "edgeCorvane_SOUNDER_NAME.dat",       // 12
    "edgeDepthTail_SOUNDER_NAME.dat",     // 13
    nullptr,                            // 14 terrain grid
    nullptr,                            // 15 terrain properties
    nullptr,                            // 16 projection
    nullptr,                            // 17 plan
    nullptr,                            // 18 sound-velocity profile
    nullptr,                            // 19 XYZ archive
    nullptr,                            // 20 ship's track
    "edgeCopyParams_SOUNDER_NAME.dat",    // 21
    "edgeLandTelnet_SOUNDER_NAME.dat",    // 22
    "edgePUBroadcast_SOUNDER_NAME.dat",   // 23
    "edgePUStatus_SOUNDER_NAME.dat",      // 24
    "edgePUFullXml_SOUNDER_NAME.xml",     // 25
    "edgePUUpdateXml_SOUNDER_NAME.xml",   // 26
    "edgePUBIST_SOUNDER_NAME.xml",        // 27
    "edgeBoatTelnet_SOUNDER_NAME.xml",    // 28
};

} // namespace

QString edgeFileNamePattern(int edgeType)
{
    if (edgeType < 0 || edgeType >= static_cast<int>(sizeof Patterns / sizeof Patterns[0]) || !Patterns[edgeType])
        return QString();
    return QString::fromLatin1(Patterns[edgeType]);
}

QString fileNameFor(int edgeType, const QString &sounderName)
{
    if (sounderName.isEmpty())
        return QString();
    QString name = edgeFileNamePattern(edgeType);
    name.replace(QLatin1String(SounderNamePlaceholder), sounderName);
    return name;
}

} // namespace remote
