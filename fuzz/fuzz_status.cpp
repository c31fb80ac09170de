// Processing-unit status reports (sentence 616) as sounder control reads
// them, and status sentence 451 built around texts that came from datagrams.
#include "FuzzSupport.h"

#include "protocol/Sentence.h"
#include "sounders/status/StatusSentence.h"

#include <memory>
#include <string>
#include <vector>

namespace {

const SounderStatusRecords &knownSounders()
{
    // Built once per process. Two rows share the name "ALPHA" with different types, one row has an
    // empty name, and the slot after the last row holds no record, so readers must skip null
    // entries.
    static const SounderStatusRecords records = [] {
        SounderStatusRecords r;
        const struct
        {
            const char *name;
            int type;
            int serial;
        } rows[] = {{"ALPHA", 2040, 12}, {"XJ1830_7", 1830, 7}, {"", 1200, 3}, {"ALPHA", 2041, 99}};
        int index = 0;
        for (const auto &row : rows) {
            auto record = std::make_unique<tagSESounderStat>();
            record->name = row.name;
            record->soundertype = row.type;
            record->serialnumber = row.serial;
            r[index++] = std::move(record);
        }
        r[index] = nullptr; // a slot without a record
        return r;
    }();
    return records;
}

void checkReport(std::string_view sentence, bool gateOpen)
{
    const SounderStatusRecords &records = knownSounders();
    // With the gate closed there must be no report; with it open, any bytes give a report whose
    // ping state is one of the three.
    const std::optional<tagPuStatusReport> report = parseSounderStatus(sentence, records, gateOpen);
    FUZZ_CHECK(report.has_value() == gateOpen);
    if (!report)
        return;
    FUZZ_CHECK(report->pingState == PU_PING_PASSIVE || report->pingState == PU_PING_PINGING
               || report->pingState == PU_PING_SIMULATED);
    // A zero id means no sounder was matched, so nothing more is checked.
    if (report->id == tagSEchosounderId{0, 0})
        return;
    // The sounder named exactly by the third field, the first of that name.
    const std::optional<std::string> name = protocol::sentenceField(sentence, 2);
    FUZZ_CHECK(name && !name->empty());
    bool found = false;
    for (const auto &entry : records) {
        if (entry.second && entry.second->name == *name) {
            FUZZ_CHECK(entry.second->id() == report->id);
            found = true;
            break;
        }
    }
    FUZZ_CHECK(found);
}

// An empty text is a kind that was not built and is not checked. Any other must start with
// "$ORHYX,451," and its kind, read back as id 451, and end in LF then CR.
void checkBuilt(const std::string &text, int kind)
{
    if (text.empty())
        return;
    const std::string head = "$ORHYX,451," + std::to_string(kind) + ",";
    FUZZ_CHECK(text.compare(0, head.size(), head) == 0);
    FUZZ_CHECK(protocol::sentenceId(text) == 451);
    FUZZ_CHECK(text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\r") == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const std::string_view sentence = fuzzBytes(data, size);
    // Each input is read both with the gate open and with it closed.
    checkReport(sentence, true);
    checkReport(sentence, false);

    // The texts of the built sentences are the datagram's own fields, the
    // way the page side hands them on.
    const std::vector<std::string> fields = protocol::splitFields(sentence);
    const auto field = [&fields](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    const tagOperationTexts operation{field(2), field(3), field(4), field(5)};
    const tagNoticeTexts notice{field(2), field(3)};
    const tagSEchosounderId id{2040, 12};
    // Kind 0 is among the kinds, so an unbuilt sentence is reached too.
    for (const int kind : {450, 451, 452, 453, 454, 456, 461, 469, 470, 471, 483, 486, 0}) {
        const tagStatusSentence built = buildStatusSentence(kind, id, operation, field(6), knownSounders());
        checkBuilt(built.text, kind);
        if (built.text.empty())
            FUZZ_CHECK(!built.code);
        // The notice form of the builder is held to the same shape.
        checkBuilt(buildStatusSentence(kind, id, notice, field(6), true, knownSounders()), kind);
    }
    return 0;
}
