/*
 * Tests the platform INI formatter and parser against Qt's own QSettings INI format in both
 * directions, and against a hand-written file. A fixed map of awkward values is formatted by
 * formatIniSettings, written to the fixture's SurveyInfo.ini and read back through QSettings. The
 * same map is then written by QSettings to a second file and read back by parseIniSettings.
 * expectSameSettings compares each result with the map key by key.
 */
#include "platform/SettingsIniFormat.h"

#include "SurveyFixture.h"

#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

using platform::formatIniSettings;
using platform::parseIniSettings;

namespace {

// Values that need Qt's quoting and escaping; Qt's own INI format is the judge.
QSettings::SettingsMap awkwardSettings()
{
    QSettings::SettingsMap map;
    map.insert(QStringLiteral("Common/RawDataRoot"), QStringLiteral("C:/hyxdata/raw/"));
    map.insert(QStringLiteral("Common/Spaces"), QStringLiteral("  padded both sides  "));
    // Commas, semicolons, equals signs, quotes and a backslash all mean something in an INI line,
    // so each must be quoted or escaped to come back as text.
    map.insert(QStringLiteral("Common/Punctuation"), QStringLiteral("a,b;c=d \"quoted\" back\\slash"));
    map.insert(QStringLiteral("Common/Controls"), QStringLiteral("line\nnext\ttab\r"));
    map.insert(QStringLiteral("Common/NonAscii"), QString::fromUtf8("Sj\xC3\xB8" "1lf \xE2\x82\xAC" "A"));
    // In Qt's format a leading @ marks a typed value, so plain text starting with @ must be
    // escaped to read back as text.
    map.insert(QStringLiteral("Common/AtSign"), QStringLiteral("@notatype"));
    map.insert(QStringLiteral("Common/Empty"), QString());
    map.insert(QStringLiteral("Common/Number"), 5000);
    map.insert(QStringLiteral("Common/Flag"), false);
    // Zero bytes, one followed by a digit that must not join its escape.
    map.insert(QStringLiteral("Common/Bytes"), QByteArray("a\0b\0" "1\xFF", 6));
    // The comma inside the third item must not split it into two items on reading.
    map.insert(QStringLiteral("XJ2040_1187/PreviousSurveys"),
               QStringList{QStringLiteral("A:0"), QStringLiteral("B:5"), QStringLiteral("with, comma")});
    map.insert(QStringLiteral("XJ2040_1187/Single"), QStringList{QStringLiteral("only")});
    // A key without a slash belongs to no group; Qt writes such keys under a section named
    // General, so a real group called General must stay apart from it.
    map.insert(QStringLiteral("Top level"), QStringLiteral("no group"));
    map.insert(QStringLiteral("General/Key"), QStringLiteral("a group called General"));
    map.insert(QStringLiteral("Group \xC3\xA6/Sub/Key"), QStringLiteral("nested"));
    return map;
}

// Qt reads a one-item list back as its text, numbers and flags as text.
void expectSameSettings(const QSettings::SettingsMap &expected, const QSettings::SettingsMap &actual)
{
    // SettingsMap is a QMap, so both key lists come out sorted and a missing or extra key fails
    // here.
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant value = actual.value(it.key());
        // The comparison follows the expected value's type: lists item by item, byte arrays as hex
        // so zero bytes show in a failure, and everything else as text, so 5000 matches "5000" and
        // false matches "false".
        if (it.value().userType() == QMetaType::QStringList)
            EXPECT_EQ(value.toStringList(), it.value().toStringList()) << qPrintable(it.key());
        else if (it.value().userType() == QMetaType::QByteArray)
            EXPECT_EQ(value.toByteArray().toHex(), it.value().toByteArray().toHex()) << qPrintable(it.key());
        else
            EXPECT_EQ(value.toString(), it.value().toString()) << qPrintable(it.key());
    }
}

class SettingsIniFormat : public SurveyFixture
{
};

TEST_F(SettingsIniFormat, QtReadsWhatItWritesAndWritesWhatItReads)
{
    const QSettings::SettingsMap settings = awkwardSettings();

    // Ours written, Qt's INI format reading.
    writeSettingsText(formatIniSettings(settings));
    {
        QSettings qt(settingsFile(), QSettings::IniFormat);
        QSettings::SettingsMap read;
        for (const QString &key : qt.allKeys())
            read.insert(key, qt.value(key));
        expectSameSettings(settings, read);
    }

    // Qt's INI format written, ours reading.
    const QString qtFile = path(QStringLiteral("qt.ini"));
    {
        QSettings qt(qtFile, QSettings::IniFormat);
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            qt.setValue(it.key(), it.value());
        // sync writes the file now and sets status, so the check below sees this write's result.
        qt.sync();
        ASSERT_EQ(qt.status(), QSettings::NoError);
    }
    expectSameSettings(settings, parseIniSettings(readAll(qtFile)));
}

TEST_F(SettingsIniFormat, ReadsHandWrittenFiles)
{
    // CRLF line ends, three bytes before a comment line, a trailing comment, a quoted value
    // continued with a backslash, two encodings of one name, an unquoted comma list, a line
    // without an equals sign, a typed invalid value and a lower-case general section.
    const QByteArray text = "\xEF\xBB\xBF; written by hand\r\n"
                            "[Common]\r\n"
                            "VesselName = Ship name   ; trailing comment\r\n"
                            "Comment=\"first,\\\n second\"\r\n"
                            "Latin=S\xF8r\r\n"
                            "Utf8=S\xC3\xB8r\r\n"
                            "Surveys=B:3,A , B:5\r\n"
                            "no equals sign here\r\n"
                            "Invalid=@Invalid()\r\n"
                            "\r\n"
                            "[general]\r\n"
                            "Top=1\r\n";
    const QSettings::SettingsMap map = parseIniSettings(text);

    // Spaces around the equals sign and before the trailing comment are dropped.
    EXPECT_EQ(map.value(QStringLiteral("Common/VesselName")).toString(), QStringLiteral("Ship name"));
    // The continued lines join, and the quoted comma stays text instead of starting a list.
    EXPECT_EQ(map.value(QStringLiteral("Common/Comment")).toString(), QStringLiteral("first, second"));
    // Latin holds one byte where Utf8 holds two, yet both must read as the same text.
    EXPECT_EQ(map.value(QStringLiteral("Common/Latin")).toString(), QString::fromUtf8("S\xC3\xB8r"));
    EXPECT_EQ(map.value(QStringLiteral("Common/Utf8")).toString(), QString::fromUtf8("S\xC3\xB8r"));
    // The unquoted commas make a list, and each item is trimmed, so "A " becomes "A".
    EXPECT_EQ(map.value(QStringLiteral("Common/Surveys")).toStringList(),
              (QStringList{QStringLiteral("B:3"), QStringLiteral("A"), QStringLiteral("B:5")}));
    EXPECT_TRUE(map.contains(QStringLiteral("Common/Invalid")));
    // The key is kept, but its value is an invalid QVariant.
    EXPECT_FALSE(map.value(QStringLiteral("Common/Invalid")).isValid());
    // The lower-case [general] section is read as top level, so its key has no group prefix.
    EXPECT_EQ(map.value(QStringLiteral("Top")).toString(), QStringLiteral("1"));
    // Six Common keys plus Top; the line without an equals sign adds no key.
    EXPECT_EQ(map.size(), 7);
}

} // namespace
