#pragma once

#include <cstdint>
#include <map>
#include <string>

// Token types, as the value tables of the database decide them and as the
// cache file writes them.
enum ETokenType : int
{
    TokenNone = 0,
    TokenFloat = 1,
    TokenInteger = 2,
    TokenString = 3,
};

// One configuration token as the token store keeps it; the name is the key
// of the store's map.
struct TokenValue
{
    std::string description; // language 3, or the text given when the token was added
    int type = TokenNone;    // TokenFloat, TokenInteger or TokenString
    std::int32_t intValue = 0;
    double floatValue = 0.0;
    std::string stringValue;

    bool operator==(const TokenValue &other) const
    {
        return description == other.description && type == other.type && intValue == other.intValue
            && floatValue == other.floatValue && stringValue == other.stringValue;
    }
};

// The token store's tokens by name, in the byte order of the names.
using TokenMap = std::map<std::string, TokenValue>;

// A token as the database lookups of the query object read it. Only the
// value of the token's own type is filled; the others stay 0 or empty, so
// that asking an integer of a string token gives 0 and not its characters.
struct tagTokenRecord
{
    static constexpr std::size_t StringMax = 300; // characters of a string value

    int type = TokenNone;
    double floatValue = 0.0;
    std::int32_t intValue = 0;
    std::string stringValue;
};
