#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The one rule that keeps a path taken from a datagram, a page or a settings
// file inside the folder of its drive: "." and ".." are applied to the text
// before anything is touched, and ".." may not climb above the drive's root.
namespace platform {

// base with the segments of relative ("/"-separated) applied: empty and "."
// segments skipped, ".." takes the last one off. Absent when ".." would take
// off more than there is, that is when the path leaves the folder that base
// starts from. ({}, "a/../b/") -> {"b"}; ({"a"}, "../..") -> absent.
std::optional<QStringList> confinedSegments(QStringList base, const QString &relative);

// A drive path with its separators turned and "." and ".." applied:
// "c:\\a\\..\\b\\" -> "c:/b/". Absent when ".." climbs above the drive's
// root ("C:/../x"). A path without a drive letter comes back with only its
// separators turned.
std::optional<QString> cleanedDrivePath(const QString &path);

// A native folder lies inside a native root folder (or is it). Both are taken
// as written: resolve links first where they matter.
bool isInsideFolder(const QString &folder, const QString &root);

} // namespace platform
