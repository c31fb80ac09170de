#include "protocol/CommandSpec.h"

#include <utility>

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
    return out;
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
