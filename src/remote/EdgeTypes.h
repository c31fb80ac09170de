#pragma once

#include <QString>

// The kinds of data sent to the edge connector, each with the file-name
// pattern its uploads are named by.
namespace remote {

// The pattern of a type with "SOUNDER_NAME" where the sounder's name goes;
// empty for a type that is named by its file instead (terrain, plans, ...).
QString edgeFileNamePattern(int edgeType);

// The pattern with the sounder's name in place; empty for an empty name or a
// type without a pattern.
QString fileNameFor(int edgeType, const QString &sounderName);

} // namespace remote
