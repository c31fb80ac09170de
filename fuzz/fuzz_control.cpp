// What sounder control reads from datagrams: the CCU's start list (13), the
// start of a unit (39), a sounder-addressed command (5), the sonar
// controller's ping sentences (10457, 10458), line numbers from the operator,
// and page values normalised into a command record.
#include "FuzzSupport.h"

#include "protocol/CommandSpec.h"
#include "protocol/ControlSentences.h"
#include "protocol/Sentence.h"

#include <string>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void checkTrimmed(const std::string &text)
{
    FUZZ_CHECK(text.empty() || (!isBlank(text.front()) && !isBlank(text.back())));
}

bool endsWithLineEnd(const std::string &text)
{
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\r") == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const std::string_view input = fuzzBytes(data, size);

    // Every item kept names a sounder by two non-zero numbers, and there are
    // never more items than separated pieces.
    std::size_t pieces = 1;
    for (const char c : input.substr(std::min<std::size_t>(input.size(), 10)))
        pieces += c == ':' || c == '\r' || c == '\n';
    const auto started = protocol::startedSounders(input);
    FUZZ_CHECK(started.size() <= pieces);
    for (const protocol::tagControlSounder &s : started)
        FUZZ_CHECK(s.soundertype != 0 && s.serialnumber != 0);

    const std::string name = protocol::startedSounderName(input);
    checkTrimmed(name);
    FUZZ_CHECK(name.find(',') == std::string::npos);

    if (input.size() <= 9)
        FUZZ_CHECK(!protocol::addressedSounder(input));

    if (const auto request = protocol::pingRequest(input)) {
        const std::optional<std::string> id = protocol::sentenceField(input, 1);
        FUZZ_CHECK(id && protocol::trimBlanks(*id) == (request->on ? "10458" : "10457"));
        checkTrimmed(request->name);
        FUZZ_CHECK(request->name.find(',') == std::string::npos);
    }

    // Any number the operator types gives a sentence 20 of the suite's form.
    const int line = protocol::leadingNumber(input);
    const std::string sentence20 = protocol::pingLogSentence({1, 2}, line, false);
    FUZZ_CHECK(protocol::sentenceId(sentence20) == 20 && endsWithLineEnd(sentence20));

    // Page values: normalised once whatever way a record is made.
    const std::string value = normaliseCommandValue(std::string(input));
    FUZZ_CHECK(normaliseCommandValue(value) == value);
    FUZZ_CHECK(value.size() <= input.size());
    const tagCmdSpec made(1, 2, -1, "P", 1, "T", std::string(input));
    FUZZ_CHECK(made.value == value);
    const tagCmdSpec copy(made);
    FUZZ_CHECK(copy == made);
    return 0;
}
