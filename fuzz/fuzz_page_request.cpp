// The web server's page request (sentence 400): every input either fails with
// one of the decoder's codes and gives nothing, or gives records as the
// grammar allows them; and the sentence id the page service reads.
#include "FuzzSupport.h"

#include "protocol/CommandSpec.h"
#include "protocol/PageRequest.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

bool isDecoderCode(int code)
{
    static constexpr std::array<int, 15> codes = {6, 7, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 27, 0};
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const std::string_view input = fuzzBytes(data, size);

    if (const std::optional<int> id = protocol::pageSentenceId(input))
        FUZZ_CHECK(input.size() >= 5 && input.find("ORHYX") != std::string_view::npos);
    else
        FUZZ_CHECK(input.size() < 5 || input.find("ORHYX") == std::string_view::npos);

    const protocol::tagPageRequest request = protocol::decodePageRequest(input);
    FUZZ_CHECK(isDecoderCode(request.error));
    FUZZ_CHECK((request.error == 0) == !request.records.empty());
    if (request.records.empty())
        return 0;

    const tagCmdSpec &first = request.records.front();
    FUZZ_CHECK(first.command >= 1 && first.command <= 12);
    FUZZ_CHECK(first.pageDescriptor.size() <= 50);
    // The commands that read no list give one record without a pair.
    if (first.command >= 6 && first.command <= 9)
        FUZZ_CHECK(request.records.size() == 1 && first.token.empty() && first.value.empty());
    // Each further record is one more '&' of the list.
    FUZZ_CHECK(request.records.size() <= std::size_t(std::count(input.begin(), input.end(), '&')) + 1);
    for (const tagCmdSpec &record : request.records) {
        FUZZ_CHECK(record.requestId == -1 && record.param == 0 && !record.attachment);
        FUZZ_CHECK(record.command == first.command && record.pageDescriptor == first.pageDescriptor);
        FUZZ_CHECK(record.sounderType == first.sounderType && record.sounderSerial == first.sounderSerial);
        // Values are normalised once and for all; tokens are not.
        FUZZ_CHECK(normaliseCommandValue(record.value) == record.value);
        FUZZ_CHECK(record.token.find('&') == std::string::npos && record.token.find('=') == std::string::npos);
        FUZZ_CHECK(record.value.find('&') == std::string::npos);
        FUZZ_CHECK(record.token.size() + record.value.size() <= input.size());
    }
    return 0;
}
