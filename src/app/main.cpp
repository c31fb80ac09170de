#include "app/CCorvane.h"
#include "app/ReadArg.h"

#include "db/CDBoperations.h"
#include "logging/LogSetup.h"
#include "platform/DataFolders.h"
#include "platform/DisplayPlatform.h"

#include <QApplication>

#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdio>

namespace {

// One sentence that tells a new user what to do; said before any lock, folder
// or log file exists, so a wrong ProgramData leaves nothing behind.
QString missingDataRootText()
{
    return QStringLiteral("Corvane has no data root (no database at \"%1\"): make one with "
                          "corvane-make-suite-folder DIR (scripts/make-suite-folder.sh DIR in a source tree), then run . DIR/env "
                          "and start Corvane again.")
        .arg(platform::suiteDatabaseFile());
}

} // namespace

int main(int argc, char **argv)
{
    // Asking for the usage touches nothing: no lock, no folder, no log, no database.
    if (parseCommandLine(argc, argv).help) {
        std::fputs(usageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!platform::hasDataRoot()) {
        std::fprintf(stderr, "%s\n", missingDataRootText().toLocal8Bit().constData());
        return 1;
    }

    // The process-wide objects come first: the role locks tell whether another
    // executive, a CCU or a web server already runs.
    tagRoleLocks locks = tagRoleLocks::createAll();
    CDBoperations db("Corvane");

    log4cplus::Initializer logInitializer;
    configureLogging(platform::suiteDataFolder().toStdString(), platform::tempFolder().toStdString());
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CORVANEGUI")), LOG4CPLUS_TEXT("Start CORVANEGUI"));

    platform::chooseDisplayPlatform();
    QApplication application(argc, argv);
    auto *window = new CCorvane(argc, argv, locks, db);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QApplication::setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}
