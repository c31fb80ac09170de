#pragma once

#include <QLatin1String>

#include <array>
#include <cstddef>

// The keys of SurveyInfo.ini and the values an absent key reads as.
namespace survey {

// QLatin1String's constructor from a bare pointer measures the text with
// strlen, which only GCC evaluates in a constant expression; the length of a
// literal is known from its type on every compiler.
template <std::size_t N>
constexpr QLatin1String latin1Key(const char (&text)[N])
{
    return QLatin1String(text, int(N - 1));
}

namespace common {
inline constexpr QLatin1String Group = latin1Key("Common");
inline constexpr QLatin1String RawDataRoot = latin1Key("RawDataRoot");
inline constexpr QLatin1String GridDataRoot = latin1Key("GridDataRoot");
inline constexpr QLatin1String CommonDataPath = latin1Key("CommonDataPath");
inline constexpr QLatin1String RawdataLocationStructure = latin1Key("RawdataLocationStructure");
inline constexpr QLatin1String RawFileNameStructure = latin1Key("RawFileNameStructure");
inline constexpr QLatin1String VesselName = latin1Key("VesselName");
inline constexpr QLatin1String AppendName = latin1Key("AppendName");
inline constexpr QLatin1String NumGridCells = latin1Key("NumGridCells");
// Followed by a family's designation less its two-letter family prefix.
inline constexpr QLatin1String CellSizePrefix = latin1Key("CellSize");

inline constexpr QLatin1String DefaultRawDataRoot = latin1Key("C:/hyxdata/raw/");
inline constexpr QLatin1String DefaultGridDataRoot = latin1Key("C:/hyxdata/grids/");
inline constexpr QLatin1String DefaultCommonDataPath = latin1Key("C:/hyxdata/common/");
inline constexpr QLatin1String DefaultRawdataLocationStructure = latin1Key("SURVEYNAME");
inline constexpr QLatin1String DefaultVesselName = latin1Key("SURVEYNAME");
inline constexpr bool DefaultAppendName = false;
inline constexpr int DefaultNumGridCells = 512;

inline constexpr QLatin1String FileNameStructure = latin1Key("CNT _ YEAR MONTH DAY _ HOUR MIN SEC");
inline constexpr QLatin1String FileNameShipSuffix = latin1Key(" _ SHIP");
} // namespace common

// One group per sounder, named by the sounder's name.
namespace sounder {
inline constexpr QLatin1String CurrentSurvey = latin1Key("CurrentSurvey");
inline constexpr QLatin1String Projection = latin1Key("Projection");
inline constexpr QLatin1String GridSize = latin1Key("GridSize");
inline constexpr QLatin1String Comment = latin1Key("Comment");
inline constexpr QLatin1String PreviousSurveys = latin1Key("PreviousSurveys");
inline constexpr QLatin1String RawPath = latin1Key("RawPath");
inline constexpr QLatin1String GridPath = latin1Key("GridPath");
inline constexpr QLatin1String CurrLine = latin1Key("CurrLine");
inline constexpr QLatin1String NumHeads = latin1Key("NumHeads");

inline constexpr QLatin1String FallbackSurveyPrefix = latin1Key("Fallback_");
inline constexpr QLatin1String DefaultProjection = latin1Key("Mercator");
// A grid size for a sounder of none of the grid-cell families.
inline constexpr int OtherGridSize = 100;
} // namespace sounder

// The four model families that have a default grid cell size, in the order
// the sounder groups are tested against them. A sounder's name begins with its
// family's designation; the CellSize key drops the designation's two-letter
// family prefix ("CellSize12"). The same four rows are in the model table of
// the sounder side, which may not be reached from here.
struct tagGridCellFamily
{
    const char *designation;
    int defaultCellSize; // hundredths of a metre
};

inline constexpr std::array<tagGridCellFamily, 4> GridCellFamilies{{
    {"XJ12", 100},
    {"XJ18", 500},
    {"XJ20", 1000},
    {"XJ70", 5000},
}};

} // namespace survey
