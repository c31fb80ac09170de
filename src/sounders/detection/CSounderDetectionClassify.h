#pragma once

#include "db/CatalogueRecords.h"
#include "sounders/status/SounderStatus.h"

#include <vector>

// How a detected processing unit relates to the sounders configured in the
// system database.
enum EDetectedClass : int {
    DETECTED_NEW = 0,           // no configured sounder has its type and serial number
    DETECTED_KNOWN = 1,         // configured
    DETECTED_NAME_MISMATCH = 2, // a configured modular sounder whose DDS is named after another NAME
};

// A modular sounder is known only under the DDS process its NAME gives
// ("DDS_" + NAME): the family's units share serial numbers across types, so
// the name is what tells two of them apart.
int classifyDetected(const tagSESounderStat &record, const std::vector<tagSounderProcess> &configured);
