/*
 * Answers every per-model question by finding the sounder type's row in sounderModelTable() with a
 * linear search, using defaultSounderModel() when no row has the type. Names, depth ranges,
 * processing-unit version minimums, flag tests and port plans are all read from that one row.
 * modelTypeFromText runs the other way, from "name_serial" text back to a type and serial, with
 * decimalSerial reading the serial part.
 */
#include "sounders/model/ModelTable.h"

#include <algorithm>
#include <limits>

namespace {

// Plain decimal digits that fit a 32-bit int; anything else is no serial number.
std::optional<std::int32_t> decimalSerial(const QString &text)
{
    // An empty serial part, as in "XJ1830_", yields no serial, so the caller stores 0.
    if (text.isEmpty())
        return std::nullopt;
    // A 64-bit accumulator with a check after each digit stops before any wrap: "2147483648"
    // reaches 2147483648, which exceeds the int32 maximum, so the result is nullopt rather than a
    // negative number.
    qint64 value = 0;
    for (const QChar c : text) {
        // Only ASCII digits pass, so a sign, a space or a decimal point rejects the whole text.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

QString compactDualShortName()
{
    QString name = QString::fromLatin1(MODEL_NAME_COMPACT_DUAL);
    const QString prefix = QString::fromLatin1(MODEL_FAMILY_PREFIX);
    // The prefix is removed only when the name starts with it; any other name is returned whole.
    if (name.startsWith(prefix))
        name.remove(0, prefix.size());
    return name;
}

QString withCompactDualShortName(const QString &text)
{
    QString out = text;
    // This is a plain substring replace on a copy, so each occurrence of the decimal digits is
    // replaced, wherever it appears in the text.
    return out.replace(QString::number(MODEL_TYPE_COMPACT_DUAL), compactDualShortName());
}

const tagSounderModel *findSounderModel(std::int32_t type)
{
    const std::vector<tagSounderModel> &rows = sounderModelTable();
    // The first row with the type wins, and any later row with the same type is never reached.
    const auto row = std::find_if(rows.begin(), rows.end(), [type](const tagSounderModel &m) { return m.type == type; });
    return row == rows.end() ? nullptr : &*row;
}

const tagSounderModel &sounderModel(std::int32_t type)
{
    const tagSounderModel *row = findSounderModel(type);
    return row ? *row : defaultSounderModel();
}

tagModelTypeAndSerial modelTypeFromText(const QString &text)
{
    // Only the first underscore splits: "A_B_7" gives the name "A" and the serial text "B_7",
    // which is not all digits, so the serial is 0.
    const int cut = text.indexOf(QLatin1Char('_'));
    if (cut < 0)
        return {};
    tagModelTypeAndSerial result;
    const QString name = text.left(cut);
    for (const tagSounderModel &row : sounderModelTable()) {
        for (const tagModelName &model : row.names) {
            if (name == QLatin1String(model.name)) {
                // Both loops stop at the first row whose names include the text. The type is
                // narrowed to 16 bits here.
                result.type = static_cast<std::uint16_t>(row.type);
                break;
            }
        }
        if (result.type != 0)
            break;
    }
    // The serial is read even when no name matched, so the result can be a type of 0 with a real
    // serial.
    result.serial = decimalSerial(text.mid(cut + 1)).value_or(0);
    return result;
}

QString modelNameForDescr(std::int32_t type, std::optional<int> systemDescr)
{
    const tagSounderModel *row = findSounderModel(type);
    if (!row || row->names.empty())
        return QString::number(type);
    // The first name without a condition becomes the fallback. A conditioned name that matches
    // returns at once, so table order decides between several matching conditions. Without
    // descriptor bits, every conditioned name is skipped.
    const char *fallback = nullptr;
    for (const tagModelName &model : row->names) {
        if (!model.condition) {
            if (!fallback)
                fallback = model.name;
        } else if (systemDescr && model.condition->matches(*systemDescr)) {
            return QLatin1String(model.name);
        }
    }
    // Every named row has a default name; the type number stays a usable name if
    // a row is ever added without one.
    return fallback ? QString(QLatin1String(fallback)) : QString::number(type);
}

QString modelName(std::int32_t type, std::int32_t serial, const SystemDescrLookup &systemDescrOf)
{
    // An empty lookup function counts as "no record", which gives the default name.
    const std::optional<int> descr = systemDescrOf ? systemDescrOf(type, serial) : std::nullopt;
    return modelNameForDescr(type, descr);
}

tagDepthRange depthRange(std::int32_t type)
{
    const tagSounderModel &row = sounderModel(type);
    return {row.minDepth, row.maxDepth};
}

std::optional<tagMinimumPuVersion> minimumPuVersion(std::int32_t type)
{
    const tagSounderModel &row = sounderModel(type);
    if (!row.minimumPuVersion)
        return std::nullopt;
    return tagMinimumPuVersion{*row.minimumPuVersion, QLatin1String(row.puVerKey)};
}

bool isRegistrable(std::int32_t type)
{
    return sounderModel(type).has(MODEL_REGISTRABLE);
}

bool isWaterColumnCapable(std::int32_t type)
{
    return sounderModel(type).has(MODEL_WATER_COLUMN);
}

bool isConfiguredAfterStart(std::int32_t type)
{
    return sounderModel(type).has(MODEL_CONFIG_AFTER_START);
}

bool hasPingHandshake(std::int32_t type)
{
    return sounderModel(type).has(MODEL_PING_HANDSHAKE);
}

bool isPseudoType(std::int32_t type)
{
    return sounderModel(type).has(MODEL_PSEUDO);
}

std::int32_t portPlanNumber(std::int32_t type)
{
    // With no port plan in the row, the type number is the plan.
    return sounderModel(type).portPlan.value_or(type);
}

std::vector<std::int32_t> registrableSounderTypes()
{
    std::vector<std::int32_t> types;
    for (const tagSounderModel &row : sounderModelTable()) {
        if (row.has(MODEL_REGISTRABLE))
            types.push_back(row.type);
    }
    // The result is ascending whatever the table order is. A type listed in two registrable rows
    // appears twice.
    std::sort(types.begin(), types.end());
    return types;
}

bool isModularFamily(std::int32_t type)
{
    // The range is inclusive, 2040 through 2042.
    return type >= MODEL_TYPE_MODULAR && type <= MODEL_TYPE_MODULAR_LAST;
}

bool isSameSounderFamily(std::int32_t typeA, std::int32_t typeB)
{
    // For example, 2040 and 2042 are the same family, but 2042 and 2043 are not.
    return typeA == typeB || (isModularFamily(typeA) && isModularFamily(typeB));
}
