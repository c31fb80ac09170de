// The replay's mask table and comparison over any bytes: a mask file from a
// field engineer's editor, then two datagrams (split at zero bytes). A table
// that reads is written back as the same table; a refused file changes
// nothing and names its line; two datagrams are the same either way round,
// and a datagram is always the same as itself.
#include "FuzzSupport.h"

#include "corvane-sim/SimReplay.h"

#include <string>

using namespace sim::replay;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [maskText, rest] = splitAtZero(fuzzBytes(data, size));
    const auto [expected, received] = splitAtZero(rest);

    tagMaskTable table = builtInMask();
    std::string error;
    if (parseMaskTable(maskText, table, &error)) {
        tagMaskTable again;
        FUZZ_CHECK(parseMaskTable(maskTableText(table), again, &error));
        FUZZ_CHECK(again == table);
    } else {
        FUZZ_CHECK(table == builtInMask());
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
    }

    const int forward = firstDifferingField(expected, received, table);
    const int backward = firstDifferingField(received, expected, table);
    FUZZ_CHECK((forward < 0) == (backward < 0));
    FUZZ_CHECK(forward >= -1 && backward >= -1);
    FUZZ_CHECK(firstDifferingField(expected, expected, table) == -1);

    const bool skipped = isSkipped(table, expected) || isSkipped(table, received);
    const std::vector<tagReplayDatagram> wanted = {{1, 40000, 4001, std::string(expected)}};
    const tagComparison comparison = compareSent(wanted, {{4001, {std::string(received)}}}, table);
    if (!skipped)
        FUZZ_CHECK(comparison.equal == (forward < 0));
    FUZZ_CHECK(comparison.equal == comparison.difference.empty());
    return 0;
}
