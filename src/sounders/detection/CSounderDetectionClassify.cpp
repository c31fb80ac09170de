#include "sounders/detection/CSounderDetectionClassify.h"

#include "sounders/detection/PuDescriptor.h"
#include "sounders/model/ModelTable.h"

#include <algorithm>

namespace {

// The catalogue reads process names into a 50-byte buffer.
constexpr std::size_t kProcessNameMax = 49;

} // namespace

int classifyDetected(const tagSESounderStat &record, const std::vector<tagSounderProcess> &configured)
{
    const auto entry = std::find_if(configured.begin(), configured.end(), [&record](const tagSounderProcess &p) {
        return static_cast<std::int64_t>(p.soundertype) == record.soundertype
            && static_cast<std::int64_t>(p.serialnumber) == record.serialnumber;
    });
    if (entry == configured.end())
        return DETECTED_NEW;
    if (record.soundertype != MODEL_TYPE_MODULAR)
        return DETECTED_KNOWN;
    // Registration names the DDS after the upper-cased NAME, and a long name
    // comes back cut by the catalogue's buffer: compare what can be stored.
    const std::string expected = upperAscii("DDS_" + record.name.str()).substr(0, kProcessNameMax);
    if (!entry->processname.empty() && upperAscii(entry->processname) == expected)
        return DETECTED_KNOWN;
    return DETECTED_NAME_MISMATCH;
}
