#pragma once

// Every numbered operator message Corvane raises, in one place: the demo
// catalogue must hold each of them in languages 1 and 3, and a test reads
// this list to keep it so. Add a number here before raising it.
namespace msgno {

// Process supervision
inline constexpr int ProcessCreateFailed = 404;
inline constexpr int SsvSpawnFailed = 441;
inline constexpr int SsvParamsUnread = 442;

// Operator GUI: a sounder removed from the database, or not
inline constexpr int SounderRemoved = 283;
inline constexpr int SounderNotRemoved = 284;

// Detection
inline constexpr int AutoStartOn = 413;
inline constexpr int AutoStartOff = 414;
inline constexpr int CurrentSounderGone = 588;
inline constexpr int NameMismatch = 804;
inline constexpr int Rescan = 1100;

// Sounder control: the raw-data disk could not change at a ping, logging or
// line change
inline constexpr int DiskSwitchFailedPingOn = 834;
inline constexpr int DiskSwitchFailedLoggingOff = 835;
inline constexpr int DiskSwitchFailedLoggingOn = 836;
inline constexpr int DiskSwitchFailedLineLogging = 837;
inline constexpr int DiskSwitchFailedLinePinging = 838;
inline constexpr int DiskSwitchFailedPingOff = 839;
inline constexpr int SounderInError = 1101;
inline constexpr int PingExpectedPuPassive = 1800;
inline constexpr int PuPingsUnexpected = 1801;

// Disk monitoring: space of the raw-data and grid folders, the raw-data
// disk table and its swap
inline constexpr int RawSpaceLow = 826;
inline constexpr int GridSpaceLow = 827;
inline constexpr int RawDiskFull = 853;
inline constexpr int GridDiskFull = 854;
inline constexpr int NoFreeRawDiskNearlyFull = 830;
inline constexpr int InvalidRawDiskReport = 831;
inline constexpr int NoFreeRawDisk = 832;
inline constexpr int RawDiskWillChange = 833;
inline constexpr int NoOtherFreeDisk = 840;
inline constexpr int RawDiskMoved = 841;
inline constexpr int RawDiskReportRejected = 845;

// Every number above, for the catalogue check.
inline constexpr int kAll[] = {
    ProcessCreateFailed, SsvSpawnFailed, SsvParamsUnread,
    SounderRemoved, SounderNotRemoved,
    AutoStartOn, AutoStartOff, CurrentSounderGone, NameMismatch, Rescan,
    DiskSwitchFailedPingOn, DiskSwitchFailedLoggingOff, DiskSwitchFailedLoggingOn, DiskSwitchFailedLineLogging,
    DiskSwitchFailedLinePinging, DiskSwitchFailedPingOff, SounderInError, PingExpectedPuPassive,
    PuPingsUnexpected,
    RawSpaceLow, GridSpaceLow, RawDiskFull, GridDiskFull, NoFreeRawDiskNearlyFull, InvalidRawDiskReport,
    NoFreeRawDisk, RawDiskWillChange, NoOtherFreeDisk, RawDiskMoved, RawDiskReportRejected,
};

} // namespace msgno
