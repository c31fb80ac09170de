#pragma once

#include "sounders/model/ModelTable.h"

#include <QString>

#include <optional>
#include <string_view>

// Whether a processing unit's software is new enough for this executive. The
// model table gives each supported type its oldest software; an installation
// may raise or lower it in PUVer.json in the suite data folder:
//   {"PUVer": [{"Model": "XJ2040", "CPUVer": "2.2.0"}, ...]}

// "major.minor.patch" split at "."; missing or unreadable parts are 0.
tagPuVersion parsePuVersion(std::string_view text);

// The "CPUVer" of the first "PUVer" entry whose "Model" is the key. Absent
// when the file is missing, unreadable, not that JSON or has no such entry.
std::optional<tagPuVersion> readPuVerOverride(const QString &path, const QString &modelKey);

// The suite data folder's PUVer.json.
QString puVerPath();

// Supported when SKIPPUTST is set, or when the version is not below the
// type's minimum (PUVer.json first, then the model table). A type without a
// minimum in the model table is never supported.
bool isSupportedPU(int soundertype, std::string_view cpuVersion, const QString &puVerFile);
bool isSupportedPU(int soundertype, std::string_view cpuVersion);
