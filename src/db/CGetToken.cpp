#include "db/CGetToken.h"

CGetToken &CGetToken::instance()
{
    static CGetToken store;
    return store;
}

int CGetToken::init() { return 0; }
int CGetToken::getTokValueInt(const std::string &) { return 0; }
std::string CGetToken::getTokValueStr(const std::string &) { return std::string(); }
int CGetToken::get_token_value(const std::string &, TokenValue &) { return -1; }
int CGetToken::setToken(const std::string &, int) { return -1; }
int CGetToken::setToken(const std::string &, const std::string &) { return -1; }
int CGetToken::addToken(const std::string &, const std::string &, const std::string &) { return 0; }
int CGetToken::addToken(const std::string &, int, const std::string &) { return 0; }
