// Sentence framing, ids and fields, and the parts the hub and the sounder
// side read out of single sentences: expired timers, edge relays, sounder
// addresses, multicast updates.
#include "FuzzSupport.h"

#include "protocol/HubSentences.h"
#include "protocol/Sentence.h"
#include "protocol/SounderAddress.h"
#include "sounders/detection/McastCache.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace {

// The inverse of splitFields: the fields from index from onward with one comma between them; from
// equal to the field count gives an empty string.
std::string joinFrom(const std::vector<std::string> &fields, std::size_t from)
{
    std::string joined;
    for (std::size_t i = from; i < fields.size(); ++i) {
        if (i > from)
            joined += ',';
        joined += fields[i];
    }
    return joined;
}

// The four characters the trimmed text's ends are checked against.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void checkFields(std::string_view bytes)
{
    // Splitting keeps every byte: even an empty input gives one empty field, and joining the
    // fields with commas gives back the input exactly.
    const std::vector<std::string> fields = protocol::splitFields(bytes);
    FUZZ_CHECK(!fields.empty());
    FUZZ_CHECK(joinFrom(fields, 0) == bytes);
    // The loop runs one past the last field, where both readers must give nothing. For "a,b",
    // index 1 gives "b" and rest "b"; index 2 gives neither.
    for (std::size_t i = 0; i <= fields.size(); ++i) {
        const std::optional<std::string> field = protocol::sentenceField(bytes, i);
        const std::optional<std::string> rest = protocol::fieldsFrom(bytes, i);
        FUZZ_CHECK(field.has_value() == (i < fields.size()));
        FUZZ_CHECK(rest.has_value() == (i < fields.size()));
        if (field) {
            FUZZ_CHECK(*field == fields[i]);
            FUZZ_CHECK(*rest == joinFrom(fields, i));
        }
    }

    // The trimmed view is a piece of the input, and neither of its ends is a blank; an all-blank
    // input trims to empty.
    const std::string_view trimmed = protocol::trimBlanks(bytes);
    FUZZ_CHECK(bytes.find(trimmed) != std::string_view::npos);
    FUZZ_CHECK(trimmed.empty() || (!isBlank(trimmed.front()) && !isBlank(trimmed.back())));

    // Found exactly when there are at least four fields. The name is the third field, and the
    // payload is everything from the fourth on, its commas kept.
    if (const auto parts = protocol::edgeRelayParts(bytes)) {
        FUZZ_CHECK(fields.size() >= 4);
        FUZZ_CHECK(parts->name == fields[2]);
        FUZZ_CHECK(parts->payload == joinFrom(fields, 3));
    } else {
        FUZZ_CHECK(fields.size() < 4);
    }

    // A sentence rebuilt from its own fields is the same bytes, and its id
    // reads back, when the id was written as the builder writes it.
    const int id = protocol::sentenceId(bytes);
    // No input gives a negative id.
    FUZZ_CHECK(id >= 0);
    // Only when the second field is the id's own decimal text: "0042" read as 42 is skipped, since
    // the builder would write "42". Built with no ending, it must be the input byte for byte.
    if (protocol::isSentence(bytes) && id > 0 && fields.size() >= 2 && fields[1] == std::to_string(id)) {
        std::vector<std::string_view> rest(fields.begin() + 2, fields.end());
        FUZZ_CHECK(protocol::buildSentence(id, rest, protocol::SentenceEnd::None) == bytes);
    }
}

void checkBuiltSentence(std::string_view bytes)
{
    // An id of up to five digits always falls inside the window receivers read.
    const int id = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) * 389 % 100000;
    const std::vector<std::string> fields = protocol::splitFields(bytes.substr(bytes.empty() ? 0 : 1));
    const std::vector<std::string_view> views(fields.begin(), fields.end());
    // Every ending kind must give a sentence isSentence accepts, with an id that reads back; an id
    // of 0 need not.
    for (const auto end : {protocol::SentenceEnd::LfCr, protocol::SentenceEnd::CommaLfCr, protocol::SentenceEnd::None}) {
        const std::string sentence = protocol::buildSentence(id, views, end);
        FUZZ_CHECK(protocol::isSentence(sentence));
        FUZZ_CHECK(protocol::sentenceId(sentence) == id || (id == 0));
    }
}

void checkTimerName(std::string_view bytes)
{
    // A name is found exactly when the input holds "422,"; it holds no comma, LF or CR, and in the
    // input it follows "422," directly.
    const std::optional<std::string> name = protocol::expiredTimerName(bytes);
    FUZZ_CHECK(name.has_value() == (bytes.find("422,") != std::string_view::npos));
    if (name) {
        FUZZ_CHECK(name->find_first_of(",\n\r") == std::string::npos);
        FUZZ_CHECK(bytes.find("422," + *name) != std::string_view::npos);
    }
}

void checkAddress(std::string_view text)
{
    const std::optional<protocol::tagSounderAddress> address = protocol::parseSounderAddress(text);
    if (!address)
        return;
    FUZZ_CHECK(address->soundertype >= 0 && address->serialnumber >= 0);
    // The rest is the input's own tail, with at least three bytes before it for the numbers.
    FUZZ_CHECK(address->rest.size() + 3 <= text.size());
    FUZZ_CHECK(text.substr(text.size() - address->rest.size()) == address->rest);
    // Written again, the address reads as the same numbers.
    const std::string written =
        protocol::sounderAddressField(address->soundertype, address->serialnumber, address->rest);
    // Written again, the address must parse to an equal one.
    const std::optional<protocol::tagSounderAddress> again = protocol::parseSounderAddress(written);
    FUZZ_CHECK(again && *again == *address);
}

void checkMcastUpdate(std::string_view bytes)
{
    const QByteArray sentence(bytes.data(), static_cast<int>(bytes.size()));
    const std::optional<tagMcastUpdate> update = parseMcastUpdate(sentence);
    if (!update)
        return;
    // Name, address and port must be trimmed. A character above 0xff passes because the cast to
    // char keeps its low byte only: U+010A would cast to 0x0A and look like a line feed.
    for (const QString &text : {update->name, update->address, update->port}) {
        if (!text.isEmpty()) {
            FUZZ_CHECK(!isBlank(char(text.front().unicode())) || text.front().unicode() > 0xff);
            FUZZ_CHECK(!isBlank(char(text.back().unicode())) || text.back().unicode() > 0xff);
        }
    }
    // An accepted update comes only from a text of at least five fields.
    FUZZ_CHECK(protocol::splitFields(bytes).size() >= 5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes = fuzzBytes(data, size);
    checkFields(bytes);
    checkBuiltSentence(bytes);
    checkTimerName(bytes);
    checkAddress(bytes);
    // Addresses are read from the whole input and from each of its fields.
    for (const std::string &field : protocol::splitFields(bytes))
        checkAddress(field);
    checkMcastUpdate(bytes);
    return 0;
}
