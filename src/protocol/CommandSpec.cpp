#include "protocol/CommandSpec.h"

#include <utility>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The operator GUI ends a value with "*" and the line end; the sentence is
// trimmed before it is split, so the star stays on the last field and would
// go on to the processing unit ("35.5*"). Only a value that ends in a star
// once trimmed changes: it loses its blanks and every trailing star, so a
// second pass finds nothing more to cut.
std::string withoutEndStar(std::string value)
{
    std::size_t end = value.size();
    while (end > 0 && isBlank(value[end - 1]))
        --end;
    if (end == 0 || value[end - 1] != '*')
        return value;
    while (end > 0 && (value[end - 1] == '*' || isBlank(value[end - 1])))
        --end;
    std::size_t begin = 0;
    while (begin < end && isBlank(value[begin]))
        ++begin;
    return value.substr(begin, end - begin);
}

} // namespace

std::string normaliseCommandValue(std::string value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '+') {
            out += ' ';
        } else if (value.compare(i, 3, "%2C") == 0) {
            out += ',';
            i += 2;
        } else {
            out += value[i];
        }
    }
    return withoutEndStar(std::move(out));
}

tagCmdSpec::tagCmdSpec(std::int32_t type, std::int32_t serial, std::int32_t request, std::string page,
                       std::int32_t code, std::string tokenName, std::string tokenValue)
    : sounderType(type)
    , sounderSerial(serial)
    , requestId(request)
    , pageDescriptor(std::move(page))
    , command(code)
    , token(std::move(tokenName))
    , value(normaliseCommandValue(std::move(tokenValue)))
{
}

tagCmdSpec::tagCmdSpec(const tagCmdSpec &other)
    : sounderType(other.sounderType)
    , sounderSerial(other.sounderSerial)
    , requestId(other.requestId)
    , pageDescriptor(other.pageDescriptor)
    , command(other.command)
    , token(other.token)
    , value(normaliseCommandValue(other.value))
    , param(other.param)
    , attachment(other.attachment)
{
}

tagCmdSpec &tagCmdSpec::operator=(const tagCmdSpec &other)
{
    if (this != &other) {
        tagCmdSpec copy(other);
        *this = std::move(copy);
    }
    return *this;
}
