#include "app/CCorvane.h"

#include "db/CDBoperations.h"
#include "logging/LogSetup.h"
#include "platform/DataFolders.h"
#include "platform/DisplayPlatform.h"

#include <QApplication>

#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

int main(int argc, char **argv)
{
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
