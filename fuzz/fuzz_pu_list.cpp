// Processing-unit lists (sentence 12) as the hub reads them, and the
// descriptors and system descriptors detection decodes from them.
#include "FuzzSupport.h"

#include "protocol/PuList.h"
#include "sounders/detection/PuDescriptor.h"

#include <string>
#include <vector>

namespace {

// True for any byte below 0x20 and for DEL; the byte is read as unsigned, so bytes from 0x80 up,
// negative as a signed char, do not count as control characters.
bool hasControlCharacter(const std::string &text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

// Each item parsePuList gives must be a non-empty piece of the input, with its name inside its own
// text and free of "~~". Its started flag may be set only when the text holds "STARTED=1".
void checkList(std::string_view bytes)
{
    for (const protocol::tagPuListItem &item : protocol::parsePuList(bytes)) {
        FUZZ_CHECK(!item.text.empty());
        FUZZ_CHECK(bytes.find(item.text) != std::string_view::npos);
        FUZZ_CHECK(item.name.find("~~") == std::string::npos);
        FUZZ_CHECK(item.text.find(item.name) != std::string::npos);
        FUZZ_CHECK(!item.started || item.text.find("STARTED=1") != std::string::npos);
        // An item reads the same on its own.
        FUZZ_CHECK(protocol::parsePuListItem(item.text) == item);
        if (item.reportsStarted())
            FUZZ_CHECK(item.startedValue.has_value());
    }
    // Strictly shorter than the input, which also means an empty input must give no started value
    // at all.
    const std::optional<std::string> started = protocol::puStartedValue(bytes);
    if (started)
        FUZZ_CHECK(started->size() < bytes.size());
}

// Whatever the input, the name keeps within PuNameMax and holds no zero byte. Only a record that
// descriptorRefusal accepts (an empty refusal) must also have a positive type and serial, a
// non-empty name without ",:;" or control characters, and an address without a comma.
void checkRecord(const tagSESounderStat &record)
{
    FUZZ_CHECK(record.name.size() <= PuNameMax);
    FUZZ_CHECK(record.name.str().find('\0') == std::string::npos);
    const std::string refusal = descriptorRefusal(record);
    if (refusal.empty()) {
        FUZZ_CHECK(record.soundertype > 0 && record.serialnumber > 0);
        FUZZ_CHECK(!record.name.empty());
        FUZZ_CHECK(record.name.str().find_first_of(",:;") == std::string::npos);
        FUZZ_CHECK(!hasControlCharacter(record.name.str()));
        FUZZ_CHECK(record.ip.str().find(',') == std::string::npos);
    }
}

void checkDescriptors(std::string_view bytes)
{
    int checks = 0;
    // The check answers by the parity of the version's length, so one input can reach both the
    // accepted and the refused path; every version it is handed must hold only digits and dots.
    const PuSoftwareCheck check = [&checks](int, int, const std::string &cpuVersion) {
        ++checks;
        FUZZ_CHECK(cpuVersion.find_first_not_of("0123456789.") == std::string::npos);
        return cpuVersion.size() % 2 == 0;
    };
    // Every piece must be non-empty and free of "$$$", and must decode to a record both with the
    // check and without one; without it the record is always marked supported.
    for (const std::string &descriptor : splitDescriptorList(bytes)) {
        FUZZ_CHECK(!descriptor.empty());
        FUZZ_CHECK(descriptor.find("$$$") == std::string::npos);
        const std::unique_ptr<tagSESounderStat> record = fnDecodeDetectedNewFmt(descriptor, check);
        FUZZ_CHECK(record != nullptr);
        checkRecord(*record);
        const std::unique_ptr<tagSESounderStat> unchecked = fnDecodeDetectedNewFmt(descriptor);
        FUZZ_CHECK(unchecked->supported);
    }
}

void checkSystemDescriptor(std::string_view bytes)
{
    // The first two bytes choose the type among the families the decoder
    // tells apart; the rest is the descriptor.
    static const int kTypes[] = {2040, 2041, 2045, 2050, 1830, 1840, 1200, 1210, 3020, 7010, 0, -1};
    // Fewer than two bytes leave no type and serial to take, so nothing is decoded.
    if (bytes.size() < 2)
        return;
    // With twelve types, a first byte of 25 gives 25 % 12 = 1, type 2041; the serial is the second
    // byte, 0 to 255.
    const int type = kTypes[static_cast<unsigned char>(bytes[0]) % (sizeof kTypes / sizeof kTypes[0])];
    const int serial = static_cast<unsigned char>(bytes[1]);
    const std::string_view desc = bytes.substr(2);
    tagSESounderStat record;
    std::string cpuVersion;
    extractFromSystemDescToSounderStat(desc, type, serial, record, cpuVersion);
    FUZZ_CHECK(cpuVersion.find_first_not_of("0123456789.") == std::string::npos);
    FUZZ_CHECK(record.str_system_descr.size() <= 2999);
    // The bits kept in the record either equal what systemDescrBits reads from the same descriptor
    // and type, or are zero.
    FUZZ_CHECK(systemDescrBits(desc, type) == record.system_descr || record.system_descr == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    // The same bytes go to the list reader, the descriptor splitter and the system descriptor
    // decoder in turn.
    const std::string_view bytes = fuzzBytes(data, size);
    checkList(bytes);
    checkDescriptors(bytes);
    checkSystemDescriptor(bytes);
    return 0;
}
