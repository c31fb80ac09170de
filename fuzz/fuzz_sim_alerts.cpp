// The simulator's reading of the alert sentences it listens to: a 470 and the
// executive's notice that an alert was answered. What it reads is pieces of
// the datagram only, and the line it prints holds no control byte.
#include "FuzzSupport.h"

#include "corvane-sim/SimAlerts.h"

#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes = fuzzBytes(data, size);

    if (const std::optional<sim::tagAnsweredAlert> answered = sim::answeredAlertOf(bytes)) {
        FUZZ_CHECK(!answered->id.empty());
        FUZZ_CHECK(bytes.find(answered->id) != std::string_view::npos);
        FUZZ_CHECK(answered->id.find(',') == std::string::npos && answered->answer.find(',') == std::string::npos);
        // Written again in the notice's layout, it reads back the same.
        const std::string again = "$ORHYX,463," + answered->id + "," + answered->answer + "\n\r";
        const std::optional<sim::tagAnsweredAlert> read = sim::answeredAlertOf(again);
        FUZZ_CHECK(read && read->id == answered->id);
    }

    if (const std::optional<std::string> line = sim::readableAlert(bytes))
        for (const char c : *line)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    return 0;
}
