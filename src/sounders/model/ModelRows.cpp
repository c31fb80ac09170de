#include "sounders/model/ModelTable.h"

// The sounder models this executive knows. Keep every model-dependent value
// here: the lookups in ModelTable.cpp only read these rows.

namespace {

// System descriptor bits that tell models of one type apart.
constexpr int kDescrPtpClock = 0x08;
constexpr int kDescrShallowWater = 0x10;

// Units that are registered when first seen are those the database can clone
// from its generic template (db/InstantiableSounderTypes.h); the others work
// once an installer has configured them.
constexpr unsigned kConfiguredByHand = MODEL_PING_HANDSHAKE;
constexpr unsigned kWcolByHand = kConfiguredByHand | MODEL_WATER_COLUMN;
constexpr unsigned kWcolSounder = MODEL_REGISTRABLE | MODEL_PING_HANDSHAKE | MODEL_WATER_COLUMN;
constexpr unsigned kConfiguredSounder = kWcolSounder | MODEL_CONFIG_AFTER_START;

tagModelName named(const char *name)
{
    return {name, std::nullopt};
}

tagModelName namedWhen(const char *name, int bits)
{
    return {name, tagSystemDescrCondition{bits, bits}};
}

} // namespace

const std::vector<tagSounderModel> &sounderModelTable()
{
    // The XJ70 models plan their ports below their type numbers: the port base
    // (plan + 1000) x 10 would pass 65535 for a plan of 7010 and wrap onto the
    // ports of other models.
    static const std::vector<tagSounderModel> rows = {
        // type, names, depth min/max (m), minimum PU software, PUVer.json key, flags, port plan

        // Shallow-water units of the XJ12 family. The XJ1200 runs software older
        // than any this executive speaks to.
        {1200, {named("XJ1200")}, 0.5, 100.0, std::nullopt, "XJ1200", kConfiguredByHand, std::nullopt},
        {1210, {named("XJ1210")}, 0.5, 150.0, tagPuVersion{1, 4, 0}, "XJ1210", kConfiguredByHand, std::nullopt},
        {1220, {named("XJ1220")}, 0.5, 400.0, tagPuVersion{1, 4, 2}, "XJ1220", kWcolByHand, std::nullopt},

        // Mid-water units of the XJ18 family, among them the compact dual-head.
        {1810, {named("XJ1810")}, 1.0, 1500.0, tagPuVersion{1, 6, 0}, "XJ1810", kWcolByHand, std::nullopt},
        {MODEL_TYPE_COMPACT_DUAL, {named(MODEL_NAME_COMPACT_DUAL)}, 0.5, 1200.0, tagPuVersion{1, 6, 0}, "XJ1830",
         kConfiguredSounder, std::nullopt},

        // The modular multi-head family of the XJ20 models. The XJ2041 with a
        // shallow-water transmitter is sold as the XJ2041S; portable and mobile
        // variants share one type, the mobile one being installed with the
        // vessel's PTP clock.
        {MODEL_TYPE_MODULAR, {named("XJ2040")}, 1.0, 3000.0, tagPuVersion{2, 1, 0}, "XJ2040", kConfiguredSounder,
         std::nullopt},
        {MODEL_TYPE_MODULAR + 1, {namedWhen("XJ2041S", kDescrShallowWater), named("XJ2041")}, 0.5, 2000.0,
         tagPuVersion{2, 1, 0}, "XJ2041", kConfiguredSounder, std::nullopt},
        {MODEL_TYPE_MODULAR_VARIANT,
         {namedWhen(MODEL_NAMES_MODULAR_VARIANT[1], kDescrPtpClock), named(MODEL_NAMES_MODULAR_VARIANT[0])}, 1.0,
         1000.0, tagPuVersion{2, 2, 0}, "XJ2042", kConfiguredSounder, std::nullopt},
        // A single-head XJ20 model outside the modular family.
        {2045, {named("XJ2045")}, 1.0, 4000.0, tagPuVersion{2, 3, 0}, "XJ2045", kWcolSounder, std::nullopt},

        // A hull-mounted mid-water unit that belongs to no grid-cell family.
        {3020, {named("XJ3020")}, 2.0, 5000.0, tagPuVersion{2, 0, 0}, "XJ3020", kWcolSounder, std::nullopt},

        // Deep-water units of the XJ70 family.
        {7010, {named("XJ7010")}, 20.0, 7000.0, tagPuVersion{3, 0, 0}, "XJ7010", kWcolByHand, 4010},
        {7020, {named("XJ7020")}, 50.0, 11500.0, tagPuVersion{3, 0, 0}, "XJ7020", kWcolByHand, 4020},

        // Pseudo types that travel in the same lists but are no sounders.
        {MODEL_TYPE_GPS, {named("GPS")}, 5.0, 12000.0, std::nullopt, "", MODEL_PSEUDO, std::nullopt},
        {19, {}, 5.0, 12000.0, std::nullopt, "", MODEL_PSEUDO, std::nullopt},
    };
    return rows;
}

const tagSounderModel &defaultSounderModel()
{
    // Unknown models: not supported, not registered, and the ping-off restore
    // waits as long as the deepest water needs.
    static const tagSounderModel row{0, {}, 5.0, 12000.0, std::nullopt, "", MODEL_PING_HANDSHAKE, std::nullopt};
    return row;
}

const std::array<tagGridCellFamily, 4> &gridCellFamilies()
{
    static constexpr std::array<tagGridCellFamily, 4> families = {{
        {"XJ12", 100},
        {"XJ18", 500},
        {"XJ20", 1000},
        {"XJ70", 5000},
    }};
    return families;
}
