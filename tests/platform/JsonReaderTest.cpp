/*
 * Checks that platform::repeatsJsonKey reports a key that appears twice in one object at any
 * nesting depth, comparing keys after their escapes are decoded. It also checks that
 * platform::readJsonDocument returns a null document for such text and otherwise returns exactly
 * what QJsonDocument::fromJson gives.
 */
#include "platform/JsonReader.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using platform::readJsonDocument;
using platform::repeatsJsonKey;

namespace {

TEST(JsonReader, FindsAKeyRepeatedInAnyObject)
{
    struct Case
    {
        const char *legend;
        const char *text;
        bool repeats;
    };
    // The false rows mark the boundaries. The same key in different objects does not count, and
    // neither does a key's text used as a value or braces and commas inside strings. Keys
    // differing by an escape ("a" + newline versus "a" + backslash + "n") are distinct. Unparsable
    // or empty text is never reported as repeating.
    const Case cases[] = {
        {"Qt's leak: an object value repeated", R"({"":{"":[]},"":""})", true},
        {"an array value repeated", R"({"tokens": [{"Name": "A"}], "tokens": ""})", true},
        {"scalars repeated", R"({"a": 1, "b": 2, "a": 3})", true},
        {"in an object inside an array", R"([{"x": 1}, {"a": [1], "a": 1}])", true},
        {"spelled with an escape", R"({"a": 1, "\u0061": 2})", true},
        {"escaped quote in both", R"({"a\"b": 1, "a\"b": 2})", true},
        {"after a nested object closed", R"({"a": {"b": 1, "c": 2}, "b": 3, "a": 4})", true},
        {"one key in two objects", R"({"a": {"a": 1}, "b": [{"a": 1}, {"a": 2}]})", false},
        {"a key's text as a value", R"({"a": "a", "b": ["a", "a"]})", false},
        {"braces and commas inside strings", R"({"a": "},{\"a\":", "b": "[,"})", false},
        {"keys that differ by an escape", R"({"a\n": 1, "a\\n": 2, "a": 3})", false},
        {"the token cache", R"({"version": "1", "lastsave": "20240101_120000",
             "tokens": [{"Name": "A", "Descr": "", "Type": 2, "Value": "1"},
                        {"Name": "A", "Descr": "", "Type": 2, "Value": "2"}]})", false},
        {"not JSON", "{\"a\": \"unterminated", false},
        {"empty", "", false},
    };
    // Each row is checked twice: the detector alone, and the reader, which must refuse exactly the
    // repeating rows.
    for (const Case &c : cases) {
        EXPECT_EQ(repeatsJsonKey(c.text), c.repeats) << c.legend;
        // What is refused never reaches Qt's parser; the rest reads as Qt reads it.
        const QJsonDocument read = readJsonDocument(c.text);
        if (c.repeats)
            EXPECT_TRUE(read.isNull()) << c.legend;
        else
            EXPECT_EQ(read, QJsonDocument::fromJson(c.text)) << c.legend;
    }
}

TEST(JsonReader, ReadsDeepNestingWithoutRecursion)
{
    // 200000 nested arrays, then 200000 nested objects whose only repeat sits at the innermost
    // level. The scan must go through all 200000 opened objects (1,000,000 bytes of prefix) to
    // report it.
    const int depth = 200000;
    const QByteArray deep = QByteArray(depth, '[') + QByteArray(depth, ']');
    EXPECT_FALSE(repeatsJsonKey(deep));
    const QByteArray deepObjects = QByteArray("{\"a\":").repeated(depth) + "{\"b\":1,\"b\":2}" + QByteArray(depth, '}');
    EXPECT_TRUE(repeatsJsonKey(deepObjects));
}

} // namespace
