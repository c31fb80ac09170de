#pragma once

#include <string>

// Name of the properties file that configures the executive's loggers.
inline constexpr const char *LoggingConfigName = "log4cplus_configureCorvane.ini";

// Configures log4cplus from the properties file in the suite data folder, or
// else from the one in the working directory. With neither present the loggers
// still reach the standard error stream, so nothing the program says is lost.
// TEMP is given a value first when it has none: the shipped configuration
// places its files under ${TEMP}. The Qt messages the handler writes to the
// error stream itself are kept off the console appenders (keepQtMessagesOffTheConsoleLog).
// Returns the file used, or "" for the fallback.
// A log4cplus::Initializer must be alive while logging is used.
std::string configureLogging(const std::string &suiteDataFolder, const std::string &fallbackTempFolder = "/tmp");
