// The national-character translator of message texts.
#include "db/CTranslateChar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A translation table file of the given size whose byte i is 'A' + i.
std::string tableFile(std::size_t size)
{
    // mkstemp replaces the six X with a unique suffix and creates the file; each caller unlinks
    // the returned path.
    char name[] = "/tmp/corvane-translate-XXXXXX";
    const int fd = ::mkstemp(name);
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes += static_cast<char>('A' + i % 26);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        ADD_FAILURE() << "cannot write " << name;
    ::close(fd);
    return name;
}

TEST(TranslateCharTest, EnabledOnlyByATableOfExactly100Bytes)
{
    const std::string full = tableFile(100);
    const std::string shortTable = tableFile(99);
    // Only a table of exactly 100 bytes enables translation; 99 bytes or a missing file leaves it
    // off.
    EXPECT_TRUE(CTranslateChar(full).enabled());
    EXPECT_FALSE(CTranslateChar(shortTable).enabled());
    EXPECT_FALSE(CTranslateChar("/nonexistent/translate.bin").enabled());
    ::unlink(full.c_str());
    ::unlink(shortTable.c_str());
}

TEST(TranslateCharTest, EscapesBecomeTheirTableBytes)
{
    const std::string path = tableFile(100);
    // The file is removed right after construction and translation still works, so the constructor
    // has already read the table.
    const CTranslateChar translator(path);
    ::unlink(path.c_str());

    // "!!oe" becomes table byte 3, 'D'.
    EXPECT_EQ(translator.translateEscapes("Sj!!oe"), std::string("Sj") + 'D');
    // These fourteen escapes, in this order, become table bytes 0 to 13, 'A' to 'N'; a repeated
    // escape is translated at each place.
    EXPECT_EQ(translator.translateEscapes("!!AE!!ae!!OE!!oe!!AA!!aa!!o-!!u-!!n-!!e-!!i-!!a-!!u_!!o_"),
              "ABCDEFGHIJKLMN");
    EXPECT_EQ(translator.translateEscapes("!!AE and !!AE"), "A and A");
    // An escape not in the list is copied unchanged.
    EXPECT_EQ(translator.translateEscapes("!!XY stays"), "!!XY stays");

    // A text of 2000 bytes, escape at the end, comes back untranslated.
    const std::string longText = std::string(1996, '.') + "!!AE";
    EXPECT_EQ(translator.translateEscapes(longText), longText);
    // Without a table, escapes are left as they are.
    EXPECT_EQ(CTranslateChar("/nonexistent").translateEscapes("Sj!!oe"), "Sj!!oe");
}

TEST(TranslateCharTest, OtherLanguagesBecomeUtf8)
{
    CTranslateChar::buildTables();
    struct Case
    {
        const char *legend;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"ascii", "Depth 12.5 m", "Depth 12.5 m"},
        {"latin-1 e acute", "caf\xe9", "caf\xc3\xa9"},
        {"norwegian letters", "\xe6\xf8\xe5", "\xc3\xa6\xc3\xb8\xc3\xa5"},
        {"byte 186 removed", "a\xba" "b", "ab"},
        {"unknown high byte dropped", "a\x80" "b", "ab"},
        {"escape in the text", "\\u00e9 and \\u41", "\xc3\xa9 and A"},
        {"code above 2047 gives nothing", "x\\u4e2dy", "xy"},
        {"backslash u without digits kept", "\\uzz", "\\uzz"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CTranslateChar::toUtf8(c.in), c.out) << c.legend;
}

} // namespace
