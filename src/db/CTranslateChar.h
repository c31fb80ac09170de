#pragma once

#include <array>
#include <string>

// Turns the national characters of message texts into what the operator's
// screen shows. Language 3 texts carry four-character escapes ("!!AE", ...)
// that the installation's "translate.bin" maps to single bytes; other
// languages are 8-bit texts turned into UTF-8.
class CTranslateChar
{
public:
    static constexpr int TableSize = 100;
    static constexpr int EscapeCount = 14;
    static constexpr std::size_t MaxTextLength = 2000;

    // Reads the table from the file (raw bytes); the translator is enabled
    // only when exactly TableSize bytes could be read.
    explicit CTranslateChar(const std::string &tablePath = "translate.bin");

    bool enabled() const { return m_enabled; }
    unsigned char tableByte(int index) const { return m_table[static_cast<std::size_t>(index)]; }

    // Language 3: every escape is replaced by its table byte (escape i by
    // byte i) until none is left. Unchanged when the translator is disabled or
    // the text is MaxTextLength characters or longer.
    std::string translateEscapes(const std::string &text) const;

    // Other languages: Latin-1 national characters become "\uXXXX" escapes,
    // then the escapes are decoded to UTF-8 (codes of 2048 and above give
    // nothing) and any other byte of 128 or more is dropped.
    static std::string toUtf8(const std::string &text);

    // Builds the national-character table; once per process, safe from any
    // thread, and idempotent.
    static void buildTables();

private:
    std::array<unsigned char, TableSize> m_table{};
    bool m_enabled = false;
};
