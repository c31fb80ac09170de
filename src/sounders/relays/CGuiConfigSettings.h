#pragma once

#include <QString>

// The operator GUI's settings file "gui.ini", shared with the suite's other
// processes, as the main-window updates read it.

// gui.ini in the suite data folder.
QString guiIniPath();

// The value of key in group of the INI file; empty when the file, the group
// or the key is missing.
QString readGuiSetting(const QString &iniPath, const QString &group, const QString &key);

// A settings text read as a flag the way the suite's settings read them:
// empty, "0" and "false" (any case) are false, anything else true.
bool settingIsTrue(const QString &value);

// The vessel id the operator GUI and the edge know this vessel by: "default",
// or on a vessel set up for remote operation (mode 2) Vessel_ID of group
// REMOTESETTINGS when that is not empty.
QString initialVesselId(int remoteMode, const QString &iniPath);
