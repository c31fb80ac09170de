// What disk monitoring reads from outside: the file sizes of 751, the raw-data
// disk usage of 753, the ids of queued requests, the hand-over 758, and the
// /proc files meminfo, stat and the mount table.
#include "FuzzSupport.h"

#include "disk/DiskSentences.h"
#include "disk/ResourceSample.h"
#include "platform/DriveMap.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));

    // The task never reads past its 999-byte request.
    const QByteArray request = disk::boundedRequest(input);
    FUZZ_CHECK(request.size() <= disk::RequestMax);
    FUZZ_CHECK(input.startsWith(request));
    disk::sentenceId(request);

    if (const auto sizes = disk::parseFileSizes(input))
        FUZZ_CHECK(!disk::fileTooLarge(*sizes, 0) || sizes->first > 0);

    const disk::tagDiskUsage usage = disk::parseDiskUsage(request);
    if (usage.result == disk::tagDiskUsage::EResult::Valid) {
        const tagDiskStat &r = usage.record;
        FUZZ_CHECK(!r.root.isEmpty() && !r.label.isEmpty());
        FUZZ_CHECK(r.state <= 2 && r.full <= 2);
        FUZZ_CHECK(r.limit != 0.0 && r.free != 0.0 && r.total != 0.0);
        // A reported disk always reports back as one entry with "/" only.
        disk::DiskTable table;
        table[r.root] = r;
        const QByteArray report = disk::diskReport(table);
        FUZZ_CHECK(report.startsWith("$ORHYX,754,1,") && report.endsWith(",\n\r"));
        FUZZ_CHECK(!report.contains('\\'));
    }

    if (const auto handle = disk::parseHandOver(input))
        FUZZ_CHECK(disk::parseHandOver(disk::handOverSentence(*handle)) == handle);

    if (const auto memory = disk::parseMeminfo(input))
        FUZZ_CHECK(memory->totalBytes % 1024 == 0);
    disk::CResourceSampler sampler("/nonexistent", "/nonexistent");
    const disk::tagResourceSample sample = sampler.sample(input, input);
    FUZZ_CHECK(sample.loadPercent <= 100.0);

    const std::vector<tagMountEntry> mounts = CDriveMap::parseMountTable(input);
    FUZZ_CHECK(mounts.size() <= std::size_t(input.count('\n')) + 1);
    if (const auto mount = CDriveMap::mountOf(mounts, QStringLiteral("/hyxdata/raw")))
        FUZZ_CHECK(mount->mountPoint == QLatin1String("/") || QStringLiteral("/hyxdata/raw").startsWith(mount->mountPoint));
    return 0;
}
