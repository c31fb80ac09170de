#pragma once

#include <QString>

// The kinds of data sent to the edge connector, each with the file-name
// pattern its uploads are named by and the topic the service files them under.
namespace remote {

// The pattern of a type with "SOUNDER_NAME" where the sounder's name goes;
// empty for a type that is named by its file instead (terrain, plans, ...).
QString edgeFileNamePattern(int edgeType);

// The pattern with the sounder's name in place; empty for an empty name or a
// type without a pattern.
QString fileNameFor(int edgeType, const QString &sounderName);

// The type of a file name, 0 when it is none of the table's; the sounder's
// name runs from the first "_" to the next "." and may hold "_" itself
// (edgePUStatus_AB_12.dat is type 24 of "AB_12").
int edgeTypeOf(const QString &fileName, QString *sounderName = nullptr);

// The topic of an upload: "/HYXBinary/<name>", the remote command topics with
// or without the vessel id, or empty for a type without a topic. Only the
// file-name part of the name counts; a name of no pattern is recognised by
// its extension (ship's track, XYZ archive, profile, plan, terrain).
QString topicFor(const QString &fileName, const QString &vesselId);

// The file-name part of a name with "/" or "\" separators.
QString fileNamePart(const QString &name);

} // namespace remote
