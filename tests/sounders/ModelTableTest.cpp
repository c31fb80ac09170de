/*
 * Checks the sounder model table and the lookups built on it against fixed expectations. Types
 * without a row get a default row; GPS and 19 are pseudo types. Text such as "XJ2040_1187" is
 * parsed into type and serial, and a model name is chosen from a record's system descriptor. Other
 * cases check that every row is well formed, that named constants, PU version ordering, port
 * plans, sounder and grid-cell families behave as expected, and that the registrable set equals
 * the types the database can instantiate.
 */
#include "sounders/model/ModelTable.h"

#include "db/InstantiableSounderTypes.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>

#include <ostream>

// Lets googletest print a tagModelTypeAndSerial as "(type, serial)" in failure messages. It sits
// outside the anonymous namespace so lookup by the argument's type finds it.
void PrintTo(const tagModelTypeAndSerial &value, std::ostream *os)
{
    *os << '(' << value.type << ", " << value.serial << ')';
}

namespace {

// Software versions of the two demo units; each must not be older than its model's minimum PU
// version.
const tagPuVersion kDemoModularSoftware{2, 3, 1};
const tagPuVersion kDemoCompactSoftware{1, 9, 4};

// Every type without a row, including 0, negatives and values above 0xFFFF, gets depths 5 to
// 12000, no minimum version, every flag off except the ping handshake, its own number as port
// plan, and its number as its name.
TEST(ModelTable, TypeWithoutRowGetsTheDefaultRow)
{
    for (const std::int32_t type : {0, 4242, -1, 70000}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(findSounderModel(type), nullptr);
        EXPECT_EQ(depthRange(type).minimum, 5.0);
        EXPECT_EQ(depthRange(type).maximum, 12000.0);
        EXPECT_FALSE(minimumPuVersion(type));
        EXPECT_FALSE(isRegistrable(type));
        EXPECT_FALSE(isWaterColumnCapable(type));
        EXPECT_FALSE(isConfiguredAfterStart(type));
        EXPECT_TRUE(hasPingHandshake(type));
        EXPECT_FALSE(isPseudoType(type));
        EXPECT_EQ(portPlanNumber(type), type);
        EXPECT_EQ(modelNameForDescr(type, 0x83), QString::number(type));
        EXPECT_EQ(modelName(type, 5, nullptr), QString::number(type));
    }
}

// GPS and 19 both have rows marked pseudo. GPS has a name and 19 has none, so 19 is named by its
// number. The loop checks that no other row carries the pseudo flag.
TEST(ModelTable, PseudoTypesAreNoSoundersAndHaveNoHandshake)
{
    for (const std::int32_t type : {MODEL_TYPE_GPS, 19}) {
        SCOPED_TRACE(type);
        ASSERT_NE(findSounderModel(type), nullptr);
        EXPECT_TRUE(isPseudoType(type));
        EXPECT_FALSE(hasPingHandshake(type));
        EXPECT_FALSE(isRegistrable(type));
        EXPECT_FALSE(minimumPuVersion(type));
    }
    EXPECT_EQ(modelNameForDescr(MODEL_TYPE_GPS, std::nullopt), "GPS");
    EXPECT_EQ(modelNameForDescr(19, std::nullopt), "19");
    for (const tagSounderModel &row : sounderModelTable())
        EXPECT_EQ(row.has(MODEL_PSEUDO), row.type == MODEL_TYPE_GPS || row.type == 19) << row.type;
}

TEST(ModelTable, ModelTypeFromText)
{
    struct Row { const char *text; tagModelTypeAndSerial expected; };
    // The text before the first "_" must match a model name exactly, or the type is 0. The serial
    // must be plain decimal digits that fit a signed 32-bit value, or it is 0. Text without any
    // "_" gives {0, 0} even for a known name, and "2147483648" overflows to serial 0.
    const Row rows[] = {
        {"GPS_5", {9, 5}},
        {"GPS", {0, 0}},
        {"", {0, 0}},
        {"XJ2040", {0, 0}},
        {"XJ2040_1187", {2040, 1187}},
        {"XJ1830_305", {1830, 305}},
        {"XJ2041S_8", {2041, 8}},
        {"XJ2042M_77", {2042, 77}},
        {"XJ2042P_77", {2042, 77}},
        {"xj2040_5", {0, 5}},   // names are case-sensitive
        {"XJ2040 _5", {0, 5}},  // and exact
        {"XJ9999_5", {0, 5}},
        {"19_4", {0, 4}},       // a type without names is not found by its number
        {"_5", {0, 5}},
        {"GPS_", {9, 0}},
        {"GPS_x", {9, 0}},
        {"GPS_5x", {9, 0}},
        {"GPS_-5", {9, 0}},
        {"GPS_ 5", {9, 0}},
        {"XJ2040_12_3", {2040, 0}}, // cut at the first "_"
        {"XJ2040_2147483647", {2040, 2147483647}},
        {"XJ2040_2147483648", {2040, 0}},
        {"XJ2040_99999999999999999999", {2040, 0}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(modelTypeFromText(QString::fromLatin1(row.text)), row.expected) << '"' << row.text << '"';
}

TEST(ModelTable, ModelNameFollowsTheRecordsSystemDescriptor)
{
    struct Row { std::int32_t type; std::optional<int> descr; const char *expected; };
    // For 2041, bit 0x10 of the descriptor picks the S name whatever other bits are set; 0x83 |
    // 0x08 without 0x10 keeps the default. For the modular variant, 0x08 picks its second name.
    const Row rows[] = {
        {2041, std::nullopt, "XJ2041"},
        {2041, 0x00, "XJ2041"},
        {2041, 0x10, "XJ2041S"},
        {2041, 0x83 | 0x10 | 0x40, "XJ2041S"},
        {2041, 0x83 | 0x08, "XJ2041"},
        {MODEL_TYPE_MODULAR_VARIANT, std::nullopt, MODEL_NAMES_MODULAR_VARIANT[0]},
        {MODEL_TYPE_MODULAR_VARIANT, 0x03, MODEL_NAMES_MODULAR_VARIANT[0]},
        {MODEL_TYPE_MODULAR_VARIANT, 0x08 | 0x03, MODEL_NAMES_MODULAR_VARIANT[1]},
        {MODEL_TYPE_MODULAR, 0x10 | 0x08, "XJ2040"},
        {MODEL_TYPE_COMPACT_DUAL, 0x01, MODEL_NAME_COMPACT_DUAL},
    };
    for (const Row &row : rows)
        EXPECT_EQ(modelNameForDescr(row.type, row.descr), row.expected) << row.type;

    // The record is looked up by the sounder's id; a sounder without a record
    // gets the default name.
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    // Records every query, to show that modelName asks once per call with the sounder's own type
    // and serial.
    const SystemDescrLookup map = [&asked](std::int32_t type, std::int32_t serial) -> std::optional<int> {
        asked.emplace_back(type, serial);
        if (type == 2041 && serial == 7)
            return 0x10;
        return std::nullopt;
    };
    EXPECT_EQ(modelName(2041, 7, map), "XJ2041S");
    EXPECT_EQ(modelName(2041, 8, map), "XJ2041");
    // A null lookup gives the default name without asking anything.
    EXPECT_EQ(modelName(2041, 7, nullptr), "XJ2041");
    const std::vector<std::pair<std::int32_t, std::int32_t>> expectedAsks = {{2041, 7}, {2041, 8}};
    EXPECT_EQ(asked, expectedAsks);
}

// Rules every row must keep. Types are unique and within 1..0xFFFF, minimum depth is positive and
// below maximum, and names are non-empty, free of "_" and unique across the whole table. A row
// with names has exactly one unconditional name, and a conditional one must match a non-zero
// descriptor.
TEST(ModelTable, EveryRowIsWellFormed)
{
    QSet<QString> names;
    QSet<QString> puVerKeys;
    QSet<std::int32_t> types;
    for (const tagSounderModel &row : sounderModelTable()) {
        SCOPED_TRACE(row.type);
        EXPECT_FALSE(types.contains(row.type)) << "type in two rows";
        types.insert(row.type);
        EXPECT_GT(row.type, 0);
        EXPECT_LE(row.type, 0xFFFF) << "types are read back as 16-bit numbers";
        EXPECT_GT(row.minDepth, 0.0);
        EXPECT_LT(row.minDepth, row.maxDepth);

        int defaults = 0;
        for (const tagModelName &model : row.names) {
            const QString name = QLatin1String(model.name);
            EXPECT_FALSE(name.isEmpty());
            EXPECT_FALSE(name.contains(QLatin1Char('_'))) << "the serial is cut off at the first _";
            EXPECT_FALSE(names.contains(name)) << "a name must give one type: " << model.name;
            names.insert(name);
            if (!model.condition) {
                ++defaults;
            } else {
                EXPECT_NE(model.condition->value & model.condition->mask, 0) << "would name a record without a descriptor";
            }
        }
        if (!row.names.empty()) {
            EXPECT_EQ(defaults, 1);
        }

        // A row with a minimum PU version needs a non-empty key of its own.
        if (row.minimumPuVersion) {
            const QString key = QLatin1String(row.puVerKey);
            EXPECT_FALSE(key.isEmpty());
            EXPECT_FALSE(puVerKeys.contains(key)) << row.puVerKey;
            puVerKeys.insert(key);
        }
        // Detection drops an unsupported unit before it could be registered.
        if (row.has(MODEL_REGISTRABLE)) {
            EXPECT_TRUE(row.minimumPuVersion);
        }
        // A port base that wraps past 65535 lands on another model's ports.
        if (row.type != MODEL_TYPE_COMPACT_DUAL && !row.has(MODEL_PSEUDO)) {
            // The highest port of a plan is (plan + 1000) * 10 + 5. For plan 4010 that is 50105;
            // any plan above 5553 passes 65535.
            EXPECT_LT((portPlanNumber(row.type) + 1000) * 10 + 5, 0x10000);
        }
    }
}

// The three modular types have rows and form the modular family; the types just outside that range
// do not. The compact-dual name parses back to its type, and its short name is that name without
// the family prefix.
TEST(ModelTable, NamedConstantsAgreeWithTheRows)
{
    for (std::int32_t type = MODEL_TYPE_MODULAR; type <= MODEL_TYPE_MODULAR + 2; ++type)
        EXPECT_NE(findSounderModel(type), nullptr) << type;
    EXPECT_TRUE(isModularFamily(MODEL_TYPE_MODULAR_VARIANT));
    EXPECT_FALSE(isModularFamily(MODEL_TYPE_MODULAR - 1));
    EXPECT_FALSE(isModularFamily(MODEL_TYPE_MODULAR + 3));

    const QString compact = QLatin1String(MODEL_NAME_COMPACT_DUAL);
    EXPECT_EQ(modelTypeFromText(compact + "_1").type, MODEL_TYPE_COMPACT_DUAL);
    EXPECT_EQ(modelNameForDescr(MODEL_TYPE_COMPACT_DUAL, std::nullopt), compact);
    // Where the family's type number is replaced for the other processes,
    // the name goes without its family prefix.
    EXPECT_EQ(QLatin1String(MODEL_FAMILY_PREFIX) + compactDualShortName(), compact);
    const QString number = QString::number(MODEL_TYPE_COMPACT_DUAL);
    const QString shortName = compactDualShortName();
    // Every occurrence of the compact-dual type number in the text is replaced by the short name;
    // text without that number is returned unchanged.
    EXPECT_EQ(withCompactDualShortName(number + "_305," + number), shortName + "_305," + shortName);
    EXPECT_EQ(withCompactDualShortName(compact + "_305"), compact.left(compact.indexOf(number)) + shortName + "_305");
    EXPECT_EQ(withCompactDualShortName("2040_1187"), "2040_1187");

    // Command 452 swaps five characters of a type text for the portable name
    // without its prefix, starting where the variant's type number stands.
    const QString variantNumber = QString::number(MODEL_TYPE_MODULAR_VARIANT);
    // Each variant name is the family prefix followed by five characters, starting with the
    // variant's type number. None may contain the compact name.
    for (const char *name : MODEL_NAMES_MODULAR_VARIANT) {
        const QString variant = QLatin1String(name);
        SCOPED_TRACE(name);
        EXPECT_EQ(modelTypeFromText(variant + "_3").type, MODEL_TYPE_MODULAR_VARIANT);
        EXPECT_TRUE(variant.startsWith(QLatin1String(MODEL_FAMILY_PREFIX)));
        EXPECT_EQ(variant.mid(2).size(), 5);
        EXPECT_TRUE(variant.mid(2).startsWith(variantNumber));
        EXPECT_FALSE(variant.contains(compact)) << "detection tests the compact name first";
    }

    EXPECT_EQ(modelTypeFromText("GPS_1").type, MODEL_TYPE_GPS);
}

// Each demo type has a minimum PU version with a key that its demo software meets, and is
// registrable. Type 1200 has a row but no minimum, so it is not registrable.
TEST(ModelTable, DemoSoundersAreSupportedAndRegistrable)
{
    struct Row { std::int32_t type; tagPuVersion software; };
    for (const Row &demo : {Row{MODEL_TYPE_MODULAR, kDemoModularSoftware}, Row{MODEL_TYPE_COMPACT_DUAL, kDemoCompactSoftware}}) {
        SCOPED_TRACE(demo.type);
        const std::optional<tagMinimumPuVersion> minimum = minimumPuVersion(demo.type);
        ASSERT_TRUE(minimum);
        EXPECT_FALSE(demo.software < minimum->version);
        EXPECT_FALSE(minimum->puVerKey.isEmpty());
        EXPECT_TRUE(isRegistrable(demo.type));
    }
    // A type in the table without a minimum version is still not supported.
    const tagSounderModel *legacy = findSounderModel(1200);
    ASSERT_NE(legacy, nullptr);
    EXPECT_FALSE(minimumPuVersion(1200));
    EXPECT_FALSE(isRegistrable(1200));
}

// Versions compare by major, then minor, then patch: 0.99.99 sorts before 1.0.0.
TEST(ModelTable, PuVersionsCompareLexicographically)
{
    struct Row { tagPuVersion a; tagPuVersion b; bool less; };
    const Row rows[] = {
        {{1, 5, 9}, {1, 6, 0}, true},
        {{1, 6, 0}, {1, 6, 0}, false},
        {{2, 0, 0}, {1, 6, 0}, false},
        {{1, 6, 0}, {2, 0, 0}, true},
        {{1, 6, 0}, {1, 6, 1}, true},
        {{0, 99, 99}, {1, 0, 0}, true},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.a < row.b, row.less) << row.a.majorPart << '.' << row.a.minorPart << '.' << row.a.patchPart;
    }
}

// A row may plan another model's ports, as 7010 does with 4010; otherwise the plan is the type
// itself.
TEST(ModelTable, PortPlanIsTheTypeUnlessTheRowPlansOtherwise)
{
    EXPECT_EQ(portPlanNumber(MODEL_TYPE_MODULAR), MODEL_TYPE_MODULAR);
    EXPECT_EQ(portPlanNumber(1810), 1810);
    EXPECT_EQ(portPlanNumber(7010), 4010);
}

TEST(ModelTable, SameSounderFamily)
{
    struct Row { std::int32_t a; std::int32_t b; bool same; };
    // 2040, 2041 and 2042 share a family while 2039 and 2043 fall outside it, 1830 and 1810
    // differ, and 0 matches itself.
    const Row rows[] = {
        {2040, 2040, true},  {2040, 2042, true}, {2041, 2040, true}, {2042, 2043, false},
        {2039, 2040, false}, {1830, 1830, true}, {1830, 1810, false}, {0, 0, true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(isSameSounderFamily(row.a, row.b), row.same) << row.a << " " << row.b;
}

// Four families in a fixed order, each with a default cell size. Each sounder name starts with at
// most one designation, and the type starts with the name's third and fourth characters: "XJ2040"
// gives "20", and the type is 2040. Every family has at least one name.
TEST(ModelTable, GridCellFamilies)
{
    const std::array<tagGridCellFamily, 4> &families = gridCellFamilies();
    const char *designations[] = {"XJ12", "XJ18", "XJ20", "XJ70"};
    const std::int32_t cellSizes[] = {100, 500, 1000, 5000};
    for (std::size_t i = 0; i < families.size(); ++i) {
        EXPECT_STREQ(families[i].designation, designations[i]);
        EXPECT_EQ(families[i].defaultCellSize, cellSizes[i]);
    }

    // A sounder's name (and so its survey group) begins with the designation of
    // at most one family, whose number its type shares; every family has sounders.
    std::array<int, 4> members{};
    for (const tagSounderModel &row : sounderModelTable()) {
        if (row.has(MODEL_PSEUDO))
            continue;
        for (const tagModelName &model : row.names) {
            const QString name = QLatin1String(model.name);
            int family = -1;
            for (std::size_t i = 0; i < families.size(); ++i) {
                if (name.startsWith(QLatin1String(families[i].designation))) {
                    EXPECT_EQ(family, -1) << model.name << " in two families";
                    family = static_cast<int>(i);
                }
            }
            if (family < 0)
                continue;
            ++members[static_cast<std::size_t>(family)];
            EXPECT_TRUE(QString::number(row.type).startsWith(name.mid(2, 2))) << model.name;
        }
    }
    for (std::size_t i = 0; i < members.size(); ++i)
        EXPECT_GT(members[i], 0) << families[i].designation;
}

// The registrable list is sorted, holds each registrable row exactly once, and equals the
// database's instantiable types once those are sorted.
TEST(ModelTable, RegistrableRowsAreTheTypesTheDatabaseCanInstantiate)
{
    const std::vector<std::int32_t> types = registrableSounderTypes();
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    for (const tagSounderModel &row : sounderModelTable())
        EXPECT_EQ(std::count(types.begin(), types.end(), row.type), row.has(MODEL_REGISTRABLE) ? 1 : 0) << row.type;

    // Detection registers exactly what the database knows how to clone.
    std::vector<std::int32_t> instantiable(instantiableSounderTypes.begin(), instantiableSounderTypes.end());
    std::sort(instantiable.begin(), instantiable.end());
    EXPECT_EQ(types, instantiable);
    for (const std::int32_t type : instantiable)
        EXPECT_TRUE(isRegistrable(type)) << type;
}

} // namespace
