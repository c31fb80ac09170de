#pragma once

// Step codes written in front of a failure in the debug file: they tell which
// call of the statement pattern failed.
namespace dbstep {
constexpr int Execute = 505;     // execute, fetch, transaction or attribute call
constexpr int Allocate = 506;    // statement handle allocation
constexpr int Bind = 508;        // column or parameter binding
constexpr int ColumnCount = 509; // result-column count
} // namespace dbstep
