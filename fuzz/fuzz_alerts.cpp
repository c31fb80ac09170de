// The alert sentences of untrusted peers: 499 in both forms, the operator's
// answer 463 and its fields, a 470 read back; and catalogue texts filled with
// arguments (the input up to its first zero byte is the pattern, the rest
// the arguments, separated by further zero bytes).
#include "FuzzSupport.h"

#include "messages/MessageText.h"
#include "protocol/AlertSentences.h"
#include "protocol/Sentence.h"

#include <vector>

namespace {

bool within(std::string_view text, std::string_view input)
{
    return input.find(text) != std::string_view::npos;
}

void checkPuAlert(std::string_view bytes)
{
    std::string why;
    const auto alert = protocol::decodePuAlert(bytes, &why);
    if (!alert) {
        FUZZ_CHECK(!why.empty());
        return;
    }
    // Positional texts are the input's; a tagged value may be a raised
    // level or carry the controller's mark.
    if (bytes.find("XJ") == std::string_view::npos)
        FUZZ_CHECK(within(alert->text, bytes));
    FUZZ_CHECK(within(alert->title, bytes));
    FUZZ_CHECK(within(alert->id, bytes));

    // Built into a 470 and read back, a plain text comes back as it went in
    // (a comma would make more fields, '=' mark a tag, blanks at the end be
    // trimmed with the sentence's end).
    const std::string sentence = protocol::buildAlertSentence(alert->level, alert->title, alert->text, alert->timeMs,
                                                              alert->id.empty() ? "digest" : alert->id);
    const auto fields = protocol::alertFieldsOf(sentence);
    const std::string &t = alert->text;
    const bool plainText = t.find_first_of(",=\n\r") == std::string::npos
        && (t.empty() || (t.back() != ' ' && t.back() != '\t'));
    if (plainText && alert->title.find(',') == std::string::npos) {
        FUZZ_CHECK(fields.has_value());
        FUZZ_CHECK(fields->level == alert->level);
        FUZZ_CHECK(fields->text == alert->text);
    }
}

void checkAnswer(std::string_view bytes)
{
    const auto answer = protocol::decodeAlertAnswerSentence(bytes);
    if (!answer)
        return;
    FUZZ_CHECK(within(answer->vesselId, bytes));
    const std::vector<std::string> fields = protocol::splitFields(answer->value);
    FUZZ_CHECK(fields.size() <= 3);
    const protocol::tagAlertResponse response = protocol::decodeAlertResponse(fields);
    FUZZ_CHECK(within(response.id, bytes));
}

void checkCatalogueText(std::string_view bytes)
{
    const auto [pattern, rest] = splitAtZero(bytes);
    std::vector<std::string> arguments;
    std::string_view left = rest;
    while (!left.empty()) {
        const auto [argument, more] = splitAtZero(left);
        arguments.emplace_back(argument);
        if (more.size() == left.size())
            break;
        left = more;
        if (arguments.size() > 16)
            break;
    }
    const std::string text = messages::formatCatalogueText(std::string(pattern), arguments);
    FUZZ_CHECK(text.size() <= messages::FormattedTextMax);
    // Without a percent sign the pattern is the text.
    if (pattern.find('%') == std::string_view::npos)
        FUZZ_CHECK(text == pattern.substr(0, messages::FormattedTextMax));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const std::string_view bytes = fuzzBytes(data, size);
    checkPuAlert(bytes);
    checkAnswer(bytes);
    checkCatalogueText(bytes);
    return 0;
}
