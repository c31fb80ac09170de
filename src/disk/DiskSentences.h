#pragma once

#include "disk/DiskStat.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <optional>

// The sentences of disk monitoring, as bytes in and out: the file sizes of
// 751, the raw-data disk usage of 753, the report 754 and the hand-over 758.
namespace disk {

// The longest request the disk task reads; longer ones are cut to it.
inline constexpr int RequestMax = 999;

// A request cut to RequestMax bytes, as the task reads it.
QByteArray boundedRequest(const QByteArray &datagram);
// The number between the first "," and the next ",", "\n" or "\r".
std::optional<int> sentenceId(const QByteArray &datagram);

// 751: the two sizes after the sounder address; absent without the address
// or without two decimal sizes.
struct tagFileSizes
{
    std::uint64_t first = 0;
    std::uint64_t second = 0;
};
std::optional<tagFileSizes> parseFileSizes(const QByteArray &datagram);
// 751's rule: a new line when the first size is above 0 and either exceeds
// the maximum (0 means the default 3900000000).
bool fileTooLarge(const tagFileSizes &sizes, std::uint64_t maximum);
inline constexpr std::uint64_t DefaultMaxFileSize = 3900000000ULL;

// 753: the raw-data disk usage a sounder reports.
struct tagDiskUsage
{
    enum class EResult { Valid, Invalid, SyntaxError };
    EResult result = EResult::SyntaxError;
    tagDiskStat record; // as read; an empty root or label reads "Not Defined"
};
tagDiskUsage parseDiskUsage(const QByteArray &datagram);
inline constexpr const char *DiskUsageSyntaxText = "Syntax error in datagram reporting raw data disk usage.";

using DiskTable = std::map<QString, tagDiskStat>;

// 754: the count, then root, label, state, full, limit, free, total of each
// disk, every field ended by ","; backslashes become "/".
QByteArray diskReport(const DiskTable &table);

// 758: the handle of a pending record as 8 hex digits.
QByteArray handOverSentence(std::uint32_t handle);
std::optional<std::uint32_t> parseHandOver(const QByteArray &datagram);

} // namespace disk
