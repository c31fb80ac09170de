#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Everything that depends on the echo-sounder model, keyed by the sounder type
// number (TYPE in a processing unit's descriptor). The rows are data in
// ModelRows.cpp; a new model is one row there.

// The family prefix every sounder model name starts with.
inline constexpr char MODEL_FAMILY_PREFIX[] = "XJ";

// The modular multi-head family: this type and the two following ones.
inline constexpr std::int32_t MODEL_TYPE_MODULAR = 2040;
inline constexpr std::int32_t MODEL_TYPE_MODULAR_LAST = MODEL_TYPE_MODULAR + 2;
// The type a processing unit of the family's portable or mobile variant gets.
inline constexpr std::int32_t MODEL_TYPE_MODULAR_VARIANT = 2042;
// The names that mark those variants in a processing unit's NAME; the portable
// variant's name comes first.
inline constexpr std::array<const char *, 2> MODEL_NAMES_MODULAR_VARIANT = {"XJ2042P", "XJ2042M"};
// The compact dual-head family and the name that marks it in a NAME.
inline constexpr std::int32_t MODEL_TYPE_COMPACT_DUAL = 1830;
inline constexpr char MODEL_NAME_COMPACT_DUAL[] = "XJ1830";

// The compact dual-head family's model name without its family prefix: the
// suite's other processes (the data distribution's command line, the
// processing-unit side) know the family by it rather than by its type number.
QString compactDualShortName();
// The text with every occurrence of the compact dual-head family's type number
// (in decimal) replaced by compactDualShortName().
QString withCompactDualShortName(const QString &text);

// The pseudo type of the positioning feed; not a sounder.
inline constexpr std::int32_t MODEL_TYPE_GPS = 9;

// Oldest processing-unit software a model supports.
struct tagPuVersion
{
    std::int32_t majorPart = 0;
    std::int32_t minorPart = 0;
    std::int32_t patchPart = 0;

    bool operator==(const tagPuVersion &other) const
    {
        return majorPart == other.majorPart && minorPart == other.minorPart && patchPart == other.patchPart;
    }
    bool operator!=(const tagPuVersion &other) const { return !(*this == other); }
    // Lexicographic: major first, then minor, then patch.
    bool operator<(const tagPuVersion &other) const
    {
        if (majorPart != other.majorPart)
            return majorPart < other.majorPart;
        if (minorPart != other.minorPart)
            return minorPart < other.minorPart;
        return patchPart < other.patchPart;
    }
};

// Selects a model name from a record's system descriptor bits: it matches when
// the bits under mask equal value. Conditions always ask for at least one set
// bit, so a record without a descriptor (bits 0) gets the default name.
struct tagSystemDescrCondition
{
    int mask = 0;
    int value = 0;

    bool matches(int systemDescr) const { return (systemDescr & mask) == value; }
};

struct tagModelName
{
    const char *name = "";
    std::optional<tagSystemDescrCondition> condition; // absent: the default name
};

enum EModelFlag : unsigned {
    MODEL_REGISTRABLE = 0x01,        // a newly detected unit is registered in the database
    MODEL_WATER_COLUMN = 0x02,       // the main window offers water-column logging
    MODEL_CONFIG_AFTER_START = 0x04, // water-column, stave and logging-only settings follow a start
    MODEL_PING_HANDSHAKE = 0x08,     // ping and logging toggles wait for the unit's confirmation
    MODEL_PSEUDO = 0x10,             // not a sounder; its unit status is not processed
};

struct tagSounderModel
{
    std::int32_t type = 0;
    std::vector<tagModelName> names; // empty: the type number in decimal is the name
    double minDepth = 0.0;           // metres
    double maxDepth = 0.0;
    std::optional<tagPuVersion> minimumPuVersion; // absent: the type is not supported
    const char *puVerKey = "";                    // "Model" of the type's PUVer.json entry
    unsigned flags = 0;                           // EModelFlag bits
    std::optional<std::int32_t> portPlan;         // absent: the type number

    bool has(EModelFlag flag) const { return (flags & flag) != 0; }
};

// One of the four model families that set a default grid cell size.
struct tagGridCellFamily
{
    const char *designation;    // leading part of the model names of the family
    std::int32_t defaultCellSize; // hundredths of a metre
};

// The rows, in table order.
const std::vector<tagSounderModel> &sounderModelTable();
// The row of a type, or nullptr.
const tagSounderModel *findSounderModel(std::int32_t type);
// The row of a type, or the default row for types without one.
const tagSounderModel &sounderModel(std::int32_t type);
const tagSounderModel &defaultSounderModel();

// In the fixed order of the survey settings store's CellSize keys.
const std::array<tagGridCellFamily, 4> &gridCellFamilies();

struct tagModelTypeAndSerial
{
    std::uint16_t type = 0;
    std::int32_t serial = 0;

    bool operator==(const tagModelTypeAndSerial &other) const
    {
        return type == other.type && serial == other.serial;
    }
};

// Reads model name "_" serial: the name is looked up exactly among all model
// names (0 when none matches), the serial is a decimal number (0 otherwise).
// A text without "_" gives (0, 0).
tagModelTypeAndSerial modelTypeFromText(const QString &text);

// The system descriptor bits of the status record of a sounder, absent when the
// status map has no record of it.
using SystemDescrLookup = std::function<std::optional<int>(std::int32_t type, std::int32_t serial)>;

// The model name of a sounder, chosen by its record's system descriptor bits.
QString modelName(std::int32_t type, std::int32_t serial, const SystemDescrLookup &systemDescrOf);
// The same for descriptor bits already at hand (absent: no record).
QString modelNameForDescr(std::int32_t type, std::optional<int> systemDescr);

struct tagDepthRange
{
    double minimum = 0.0;
    double maximum = 0.0;
};
tagDepthRange depthRange(std::int32_t type);

struct tagMinimumPuVersion
{
    tagPuVersion version;
    QString puVerKey;
};
// Absent for a type the processing-unit software check never supports.
std::optional<tagMinimumPuVersion> minimumPuVersion(std::int32_t type);

bool isRegistrable(std::int32_t type);
bool isWaterColumnCapable(std::int32_t type);
bool isConfiguredAfterStart(std::int32_t type);
bool hasPingHandshake(std::int32_t type);
bool isPseudoType(std::int32_t type);
std::int32_t portPlanNumber(std::int32_t type);

// The types of the table's registrable rows, ascending.
std::vector<std::int32_t> registrableSounderTypes();

// The modular family's three type numbers.
bool isModularFamily(std::int32_t type);
// Types that name the same sounder when the serials agree: equal, or both of the
// modular family.
bool isSameSounderFamily(std::int32_t typeA, std::int32_t typeB);
