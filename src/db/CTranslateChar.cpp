#include "db/CTranslateChar.h"

#include "platform/HexDigit.h"

#include <cstdio>

namespace {

// Escape i is replaced by table byte i, so only the first EscapeCount of the TableSize bytes are
// ever used.
const char *const Escapes[CTranslateChar::EscapeCount] = {
    "!!AE", "!!ae", "!!OE", "!!oe", "!!AA", "!!aa", "!!o-",
    "!!u-", "!!n-", "!!e-", "!!i-", "!!a-", "!!u_", "!!o_",
};

using NationalTable = std::array<std::string, 256>;

// Byte value -> the escape it is written as before decoding; empty for bytes
// that stay as they are.
const NationalTable &nationalTable()
{
    // The table is a function-local static, which C++ initialises once even when several threads
    // call at the same time.
    static const NationalTable table = [] {
        NationalTable t;
        const struct
        {
            unsigned char byte;
            const char *escape;
        } entries[] = {
            {198, "\\u00C6"}, {216, "\\u00D8"}, {197, "\\u00C5"}, {230, "\\u00E6"}, {248, "\\u00F8"},
            {229, "\\u00E5"}, {193, "\\u00C1"}, {225, "\\u00E1"}, {201, "\\u00C9"}, {233, "\\u00E9"},
            {205, "\\u00CD"}, {237, "\\u00ED"}, {209, "\\u00D1"}, {241, "\\u00F1"}, {211, "\\u00D3"},
            {243, "\\u00F3"}, {218, "\\u00DA"}, {250, "\\u00FA"}, {220, "\\u00DC"}, {252, "\\u00FC"},
            {191, "\\u00BF"}, {161, "\\u00A1"}, {223, "\\u00DF"}, {228, "\\u00E4"}, {196, "\\u00C4"},
            {246, "\\u00F6"}, {214, "\\u00D6"},
        };
        for (const auto &entry : entries)
            t[entry.byte] = entry.escape;
        // 186 keeps its own byte, which the decoding then drops.
        t[186] = std::string(1, static_cast<char>(186));
        return t;
    }();
    return table;
}

} // namespace

CTranslateChar::CTranslateChar(const std::string &tablePath)
{
    std::FILE *file = std::fopen(tablePath.c_str(), "rb");
    if (!file)
        return;
    const std::size_t read = std::fread(m_table.data(), 1, m_table.size(), file);
    std::fclose(file);
    // A file shorter than TableSize bytes disables the translator and clears whatever part of the
    // table was read.
    m_enabled = read == m_table.size();
    if (!m_enabled)
        m_table.fill(0);
}

void CTranslateChar::buildTables()
{
    // This call only serves to build the static table ahead of the first toUtf8.
    nationalTable();
}

std::string CTranslateChar::translateEscapes(const std::string &text) const
{
    if (!m_enabled || text.size() >= MaxTextLength)
        return text;
    std::string result = text;
    bool replaced = true;
    // Each pass replaces only the first occurrence of each escape, and passes repeat until one
    // changes nothing. A text holding "!!AE" twice therefore needs two passes.
    while (replaced) {
        replaced = false;
        for (int i = 0; i < EscapeCount; ++i) {
            const std::size_t at = result.find(Escapes[i]);
            if (at != std::string::npos) {
                result.replace(at, 4, 1, static_cast<char>(m_table[static_cast<std::size_t>(i)]));
                replaced = true;
            }
        }
    }
    return result;
}

std::string CTranslateChar::toUtf8(const std::string &text)
{
    const NationalTable &table = nationalTable();
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 128 and high bytes without a table entry are copied unchanged; the decoding
        // loop later drops the latter.
        if (byte >= 128 && !table[byte].empty())
            escaped += table[byte];
        else
            escaped += c;
    }

    std::string result;
    result.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size();) {
        if (escaped[i] == '\\' && i + 1 < escaped.size() && escaped[i + 1] == 'u') {
            std::size_t digits = 0;
            unsigned code = 0;
            while (digits < 4 && i + 2 + digits < escaped.size()) {
                const int value = platform::hexDigitValue(escaped[i + 2 + digits]);
                if (value < 0)
                    break;
                code = code * 16 + static_cast<unsigned>(value);
                ++digits;
            }
            if (digits > 0) {
                // Codes below 0x80 give one byte and codes below 0x800 give two; for example,
                // 0x100 gives 0xC4 0x80. Larger codes are consumed and give nothing.
                if (code < 0x80) {
                    result += static_cast<char>(code);
                } else if (code < 0x800) {
                    result += static_cast<char>(0xC0 | (code >> 6));
                    result += static_cast<char>(0x80 | (code & 0x3F));
                }
                i += 2 + digits;
                continue;
            }
        }
        // A backslash not followed by u and a hex digit is kept as itself, while any remaining
        // byte of 128 or more is dropped here.
        if (static_cast<unsigned char>(escaped[i]) < 128)
            result += escaped[i];
        ++i;
    }
    return result;
}
