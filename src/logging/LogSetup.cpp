#include "logging/LogSetup.h"

#include "logging/QDebugMessageHandler.h"

#include <log4cplus/configurator.h>
#include <log4cplus/logger.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {
bool isFile(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}

std::string configureLogging(const std::string &suiteDataFolder, const std::string &fallbackTempFolder)
{
    if (!std::getenv("TEMP"))
        ::setenv("TEMP", fallbackTempFolder.c_str(), 0);

    // The suite folder ends in a separator already; the doubled one is harmless
    // and the path is built the way the suite's other processes build it.
    std::string path = suiteDataFolder + "/" + LoggingConfigName;
    if (!isFile(path))
        path = LoggingConfigName;
    if (!isFile(path)) {
        log4cplus::BasicConfigurator config(log4cplus::Logger::getDefaultHierarchy(), true);
        config.configure();
        keepQtMessagesOffTheConsoleLog();
        return std::string();
    }
    log4cplus::PropertyConfigurator::doConfigure(path);
    keepQtMessagesOffTheConsoleLog();
    return path;
}
