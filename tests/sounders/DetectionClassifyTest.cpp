/*
 * Checks classifyDetected, which compares a detected unit's type, serial and name with the
 * configured processes and returns DETECTED_KNOWN, DETECTED_NAME_MISMATCH or DETECTED_NEW. In
 * these cases the name decides only for type 2040: it must match the process name after "DDS_",
 * even when that process name was cut to 49 characters, and an empty process name never matches.
 * An empty configuration makes every unit new.
 */
#include "sounders/detection/CSounderDetectionClassify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only type, serial and name are set; the classification reads nothing else.
tagSESounderStat unit(int type, int serial, const std::string &name)
{
    tagSESounderStat r;
    r.soundertype = type;
    r.serialnumber = serial;
    r.name = name;
    return r;
}

TEST(DetectionClassify, MatchesTypeSerialAndForTheModularBaseTypeTheDdsName)
{
    // The configured name is "DDS_" plus 49 'L's cut to 49 characters, i.e. "DDS_" and 45 'L's.
    // The unit's full 49-character name must still count as known.
    const std::string longName(49, 'L');
    const std::vector<tagSounderProcess> configured = {
        {2040, 1187, "DDS_XJ2040_1187"},
        {2041, 1187, "DDS_SOMETHING_ELSE"},
        {1830, 305, "DDS_XJ1830_305"},
        {2040, 12, ""},
        {2040, 13, ("DDS_" + longName).substr(0, 49)}, // as the catalogue reads a long name
    };
    const struct
    {
        tagSESounderStat record;
        int expected;
    } cases[] = {
        {unit(2040, 1187, "XJ2040_1187"), DETECTED_KNOWN},
        {unit(2040, 1187, "xj2040_1187"), DETECTED_KNOWN}, // registered upper-cased
        {unit(2040, 1187, "XJ2040_1188"), DETECTED_NAME_MISMATCH},
        {unit(2041, 1187, "XJ2041_1187"), DETECTED_KNOWN}, // only the base type is checked by name
        {unit(1830, 305, "ANY"), DETECTED_KNOWN},
        {unit(2040, 12, "XJ2040_12"), DETECTED_NAME_MISMATCH}, // no DDS name to match
        {unit(2040, 13, longName), DETECTED_KNOWN},
        {unit(2040, 1186, "XJ2040_1186"), DETECTED_NEW},
        {unit(3020, 1187, "XJ3020_1187"), DETECTED_NEW},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(classifyDetected(c.record, configured), c.expected)
            << c.record.soundertype << "_" << c.record.serialnumber << " " << c.record.name.str();
    }
    EXPECT_EQ(classifyDetected(unit(2040, 1187, "XJ2040_1187"), {}), DETECTED_NEW);
}

} // namespace
