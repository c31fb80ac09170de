/*
 * Maps edge types 0 to 28 to file-name patterns and topics. Patterns and Topics are parallel
 * arrays indexed by type, and a static_assert keeps them the same length. fileNameFor puts a
 * sounder name into a pattern. edgeTypeOf does the reverse: it puts the placeholder back into a
 * file name and searches for the matching pattern. topicFor starts from edgeTypeOf and, when that
 * finds nothing, tries one special file name and then the FileKinds table. The type it settles on
 * picks a Topics entry, which is a fixed topic, a command topic that holds the vessel id, or none.
 */
#include "remote/EdgeTypes.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

namespace remote {

namespace {

// fileNameFor replaces this placeholder with the sounder name, and edgeTypeOf puts it back to
// compare a name with the patterns.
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

constexpr int TypeCount = static_cast<int>(sizeof Patterns / sizeof Patterns[0]);

// These are markers stored in tagTopic::special. They choose a command topic built with the vessel
// id instead of a fixed name.
constexpr int RemoteCommand = -1;
constexpr int ControllerRemoteCommand = -2;

// The topic name of each type; null for none, or one of the two remote
// command topics.
struct tagTopic
{
    const char *name;
    int special;
};
// Entry i is the topic of type i; types 9, 10 and 11 share one topic. A null name with special 0
// gives an empty topic.
constexpr tagTopic Topics[] = {
    {nullptr, 0},          {"NUM_DISP_D", 0},   {"NUM_DISP_H", 0},   {"HYX_Status", 0},
    {nullptr, 0},          {"GuiConfig", 0},    {nullptr, 0},        {"Position", 0},
    {nullptr, 0},          {"PING_DISP", 0},    {"PING_DISP", 0},    {"PING_DISP", 0},
    {nullptr, RemoteCommand}, {"RT_Depth", 0},  {"Terrain", 0},      {"Terrain_Prop", 0},
    {"Terrain_Proj", 0},   {nullptr, RemoteCommand}, {"asvp", 0},    {"XYZ7z", 0},
    {"shiptrack", 0},      {nullptr, ControllerRemoteCommand}, {nullptr, 0}, {"PU_Bcast", 0},
    {"PU_Status", 0},      {"PU_Full", 0},      {"PU_UpdXML", 0},    {nullptr, 0},
    {nullptr, 0},
};
static_assert(sizeof Topics / sizeof Topics[0] == sizeof Patterns / sizeof Patterns[0], "one topic per edge type");

// Uploads that no pattern names, by the piece of their name after its first '.'.
struct tagFileKind
{
    const char *piece;
    int type;
};
// Only the text between a name's first and second dot is compared. For example, "grid.tiff" gives
// "tiff", which is type 14, while "grid.v2.tiff" gives "v2" and matches nothing.
const tagFileKind FileKinds[] = {
    {"shipstrack", 20}, {"7z", 19}, {"asvp", 18}, {"asciiplan", 17}, {"properties", 15}, {"tiff", 14},
};

QString commandTopic(const char *command, const QString &vesselId)
{
    // For example, vessel "V1" with "HYX_REMOTE_CMD" gives "/V1/HYXBinary/HYX_REMOTE_CMD". An
    // empty id drops the leading vessel part.
    const QString topic = QStringLiteral("/HYXBinary/") + QLatin1String(command);
    return vesselId.isEmpty() ? topic : QLatin1Char('/') + vesselId + topic;
}

} // namespace

QString edgeFileNamePattern(int edgeType)
{
    // Negative or too-large types, and types named by their own file (14 to 20), give an empty
    // pattern.
    if (edgeType < 0 || edgeType >= TypeCount || !Patterns[edgeType])
        return QString();
    return QString::fromLatin1(Patterns[edgeType]);
}

QString fileNameFor(int edgeType, const QString &sounderName)
{
    // An empty sounder name always gives an empty name. A type without a pattern also ends up
    // empty, because replacing in an empty text leaves it empty.
    if (sounderName.isEmpty())
        return QString();
    QString name = edgeFileNamePattern(edgeType);
    name.replace(QLatin1String(SounderNamePlaceholder), sounderName);
    return name;
}

QString fileNamePart(const QString &name)
{
    // Both kinds of separator count and the later one wins. For example, "C:\\a/b.dat" gives
    // "b.dat", and a name without a separator is returned whole.
    const int separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return separator < 0 ? name : name.mid(separator + 1);
}

int edgeTypeOf(const QString &fileName, QString *sounderName)
{
    // It is cleared first, so the sounder name stays empty whenever no pattern matches.
    if (sounderName)
        sounderName->clear();
    // ".asciiplan" is tested before the underscore rule, so such a name is type 17 wherever the
    // text occurs.
    if (fileName.contains(QLatin1String(".asciiplan")))
        return 17;
    const int underscore = fileName.indexOf(QLatin1Char('_'));
    // Without an underscore no pattern can match, so only ".tiff" and ".7z" are recognised.
    // ".tiff" is tested first.
    if (underscore < 0) {
        if (fileName.contains(QLatin1String(".tiff")))
            return 14;
        if (fileName.contains(QLatin1String(".7z")))
            return 19;
        return 0;
    }
    const int dot = fileName.indexOf(QLatin1Char('.'), underscore + 1);
    const int end = dot < 0 ? fileName.size() : dot;
    // The sounder name is the text between the first underscore and the next dot. For example,
    // "edgeXJPos_EM1.dat" gives "EM1" and the pattern "edgeXJPos_SOUNDER_NAME.dat", which is type
    // 7.
    const QString sounder = fileName.mid(underscore + 1, end - underscore - 1);
    const QString pattern = fileName.left(underscore + 1) + QLatin1String(SounderNamePlaceholder) + fileName.mid(end);
    for (int type = 0; type < TypeCount; ++type) {
        if (Patterns[type] && pattern == QLatin1String(Patterns[type])) {
            if (sounderName)
                *sounderName = sounder;
            return type;
        }
    }
    // No match gives 0, the same type as UNKNOWN.txt.
    return 0;
}

QString topicFor(const QString &fileName, const QString &vesselId)
{
    const QString name = fileNamePart(fileName);
    // Only the file-name part is matched, so a folder in the path has no effect.
    int type = edgeTypeOf(name);
    if (type == 0 && name == QLatin1String("hyx_projv6.txt"))
        type = 16;
    if (type == 0) {
        // This uses the same piece between the first and second dot as described for FileKinds.
        const QString piece = name.section(QLatin1Char('.'), 1, 1);
        for (const tagFileKind &kind : FileKinds)
            if (piece == QLatin1String(kind.piece))
                type = kind.type;
    }
    // Every path above yields a type within the table, so this index stays in range.
    const tagTopic &topic = Topics[type];
    QString text;
    if (topic.special == RemoteCommand)
        text = commandTopic("HYX_REMOTE_CMD", vesselId);
    else if (topic.special == ControllerRemoteCommand)
        text = commandTopic("OCONT_REMOTE_CMD", vesselId);
    else if (topic.name)
        text = QStringLiteral("/HYXBinary/") + QLatin1String(topic.name);
    // Only the last section of the topic is logged. For example, a command topic logs
    // "/HYXBinary/HYX_REMOTE_CMD", and an empty topic logs "/HYXBinary/".
    qDebug().noquote() << "/HYXBinary/" + text.section(QLatin1Char('/'), -1);
    return text;
}

} // namespace remote
