#pragma once

#include <string>

// One configuration token as the store keeps it.
struct TokenValue
{
    std::string name;
    int type = 0; // 1 float, 2 integer, 3 string
    int intValue = 0;
    double floatValue = 0.0;
    std::string stringValue;
    std::string description;
};

// The token store: configuration tokens by name, shared with the suite's
// other processes through the cache file. One per process. Until the store is
// built every token reads as missing and writes are dropped.
class CGetToken
{
public:
    static CGetToken &instance();

    int init();
    // The integer value, or 0 when missing or not an integer token.
    int getTokValueInt(const std::string &name);
    std::string getTokValueStr(const std::string &name);
    // 0 and the whole record, or -1 when the token is missing.
    int get_token_value(const std::string &name, TokenValue &out);
    int setToken(const std::string &name, int value);
    int setToken(const std::string &name, const std::string &value);
    // Inserts or overwrites as a string (3) or integer (2) token and saves.
    int addToken(const std::string &name, const std::string &value, const std::string &description);
    int addToken(const std::string &name, int value, const std::string &description);

private:
    CGetToken() = default;
};
