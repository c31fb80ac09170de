#pragma once

// Every numbered operator message Corvane raises, in one place: the demo
// catalogue must hold each of them in languages 1 and 3, and a test reads
// this list to keep it so. Add a number here before raising it.
namespace msgno {

// Process supervision
inline constexpr int ProcessCreateFailed = 404;
inline constexpr int SsvSpawnFailed = 441;
inline constexpr int SsvParamsUnread = 442;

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

// Every number above, for the catalogue check.
inline constexpr int kAll[] = {
    ProcessCreateFailed, SsvSpawnFailed, SsvParamsUnread,
    AutoStartOn, AutoStartOff, CurrentSounderGone, NameMismatch, Rescan,
    DiskSwitchFailedPingOn, DiskSwitchFailedLoggingOff, DiskSwitchFailedLoggingOn, DiskSwitchFailedLineLogging,
    DiskSwitchFailedLinePinging, DiskSwitchFailedPingOff, SounderInError, PingExpectedPuPassive,
    PuPingsUnexpected,
};

} // namespace msgno
