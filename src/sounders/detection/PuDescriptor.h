#pragma once

#include "sounders/status/SounderStatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A processing unit describes itself in a descriptor: KEY=VALUE items joined
// by "~~". Its SYSTEM_DESC item is a free text of comma-separated sections
// ("CPU:", "System:", "SONARHEAD:", "TX:" ...) that tells the heads, the
// options and the software. These functions turn both into a status record;
// they touch no database, file or socket.

// The descriptors of a processing-unit list (sentence 12): everything after
// the second ",", split at "$$$", empty pieces and the datagram's closing line
// ends dropped.
std::vector<std::string> splitDescriptorList(std::string_view sentence);

// Decides whether the unit's software is new enough; called when the
// SYSTEM_DESC item is reached, with the type and serial number known by then
// and the CPU version the system descriptor gave. False marks the record
// unsupported.
using PuSoftwareCheck = std::function<bool(int soundertype, int serialnumber, const std::string &cpuVersion)>;

// A fresh record filled from one descriptor, the items handled in order:
// texts cut to their fields' limits (NAME to 49 characters), a missing or zero
// multicast port taken as 6020, the slave address kept for a master unit only.
// Without a check every unit counts as supported.
std::unique_ptr<tagSESounderStat> fnDecodeDetectedNewFmt(std::string_view descriptor,
                                                         const PuSoftwareCheck &check = {});

// Fills the record from a system descriptor for a unit of the given type:
// heads and their serial numbers (modular and compact dual-head families),
// array sizes, descriptor bits, the multiport state and the descriptor text.
// The CPU version (digits and dots only) is handed out.
void extractFromSystemDescToSounderStat(std::string_view systemDesc, int soundertype, int serialnumber,
                                        tagSESounderStat &record, std::string &cpuVersion);

// The descriptor bits (system_descr) of a system descriptor; 0 for types
// outside the modular and compact dual-head families.
std::uint32_t systemDescrBits(std::string_view systemDesc, int soundertype);

// Why a decoded record cannot stand for a sounder, or empty when it can: a
// unit without a positive type and serial number or without a name has no
// identity to register, and a name or address that holds a field separator
// or a control character would break every sentence that carries it.
std::string descriptorRefusal(const tagSESounderStat &record);

// Names are compared as the processing units send them: ASCII letters in
// upper case, every other byte as it is, whatever the locale.
std::string upperAscii(std::string_view text);

// The default data multicast port of a processing unit.
inline constexpr int DefaultPuMulticastPort = 6020;
// NAME is cut to this many characters.
inline constexpr std::size_t PuNameMax = 49;
