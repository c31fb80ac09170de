#pragma once

#include <QLatin1String>

#include <array>

// The keys of SurveyInfo.ini and the values an absent key reads as.
namespace survey {

namespace common {
inline constexpr QLatin1String Group{"Common"};
inline constexpr QLatin1String RawDataRoot{"RawDataRoot"};
inline constexpr QLatin1String GridDataRoot{"GridDataRoot"};
inline constexpr QLatin1String CommonDataPath{"CommonDataPath"};
inline constexpr QLatin1String RawdataLocationStructure{"RawdataLocationStructure"};
inline constexpr QLatin1String RawFileNameStructure{"RawFileNameStructure"};
inline constexpr QLatin1String VesselName{"VesselName"};
inline constexpr QLatin1String AppendName{"AppendName"};
inline constexpr QLatin1String NumGridCells{"NumGridCells"};
// Followed by a family's designation less its two-letter family prefix.
inline constexpr QLatin1String CellSizePrefix{"CellSize"};

inline constexpr QLatin1String DefaultRawDataRoot{"C:/hyxdata/raw/"};
inline constexpr QLatin1String DefaultGridDataRoot{"C:/hyxdata/grids/"};
inline constexpr QLatin1String DefaultCommonDataPath{"C:/hyxdata/common/"};
inline constexpr QLatin1String DefaultRawdataLocationStructure{"SURVEYNAME"};
inline constexpr QLatin1String DefaultVesselName{"SURVEYNAME"};
inline constexpr bool DefaultAppendName = false;
inline constexpr int DefaultNumGridCells = 512;

inline constexpr QLatin1String FileNameStructure{"CNT _ YEAR MONTH DAY _ HOUR MIN SEC"};
inline constexpr QLatin1String FileNameShipSuffix{" _ SHIP"};
} // namespace common

// One group per sounder, named by the sounder's name.
namespace sounder {
inline constexpr QLatin1String CurrentSurvey{"CurrentSurvey"};
inline constexpr QLatin1String Projection{"Projection"};
inline constexpr QLatin1String GridSize{"GridSize"};
inline constexpr QLatin1String Comment{"Comment"};
inline constexpr QLatin1String PreviousSurveys{"PreviousSurveys"};
inline constexpr QLatin1String RawPath{"RawPath"};
inline constexpr QLatin1String GridPath{"GridPath"};
inline constexpr QLatin1String CurrLine{"CurrLine"};
inline constexpr QLatin1String NumHeads{"NumHeads"};

inline constexpr QLatin1String FallbackSurveyPrefix{"Fallback_"};
inline constexpr QLatin1String DefaultProjection{"Mercator"};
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
