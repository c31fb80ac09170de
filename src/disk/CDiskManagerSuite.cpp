// The disk manager as the executive runs it: everything the task touches is
// its own, so nothing of the GUI thread is shared with the task's thread.
#include "disk/CDiskManager.h"

#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "disk/CDoDiskCheck.h"
#include "disk/DiskTable.h"
#include "messages/CMessages.h"
#include "messages/MessageSystem.h"
#include "sounders/relays/CWebServerSenderAsync.h"

#include <QDebug>

namespace {

constexpr const char *DataSourceName = "OHYXDB";
constexpr const char *DatabaseUser = "hyxuser";
constexpr const char *DatabasePassword = "quenby5";

// The task's own database connection, message list and socket, kept alive
// as long as the manager (it stops the task before they go).
class CSuiteDiskManager : public CDiskManager
{
public:
    struct tagOwn
    {
        CDBoperations db{"Unknown"};
        CMessages messages;
        CAsyncUdpSender sender;
    };

    CSuiteDiskManager(std::unique_ptr<tagOwn> own, const tagDiskTaskSettings &settings, bool startTask)
        : CDiskManager(settings, own->sender, [] { return disk::listDrives(CDriveMap::fromEnvironment()); },
                       messageRaiser(*own), startTask)
        , m_own(std::move(own))
    {
    }

    ~CSuiteDiskManager() override { task().stop(); }

private:
    static MessageRaiser messageRaiser(tagOwn &own)
    {
        return [&own](int number, const QStringList &arguments) {
            own.messages.raiseMessageFormatted(number, arguments);
        };
    }

    std::unique_ptr<tagOwn> m_own;
};

} // namespace

std::unique_ptr<CDiskManager> CDiskManager::createFromSuite(bool startTask)
{
    auto own = std::make_unique<CSuiteDiskManager::tagOwn>();
    if (own->db.connect(DataSourceName, DatabaseUser, DatabasePassword) != 0)
        qWarning() << "Disk manager: no connection to" << DataSourceName << "; its messages are not stored";
    own->messages.setDatabase(&own->db);
    own->messages.setNotifyAddress(QStringLiteral("127.0.0.1:4002"));
    own->messages.loadMessageTypes();
    // The task raises on its own thread; what the database refuses is shown
    // by the alert dispatcher on the GUI thread, where this runs.
    own->messages.setUnstoredArrival(CMessages::showThrough(MessageSystem::instance()));

    CGetToken &tokens = CGetToken::instance();
    tagDiskTaskSettings settings;
    const QString base = QString::fromStdString(tokens.getTokValueStr("DISK_VOLUME_LABEL_BASIC_NAME"));
    settings.baseLabel = base.isEmpty() ? QStringLiteral("RAW") : base;
    const int limit = tokens.getTokValueInt("LOW_DISKSPACE_WARNING_LIMIT");
    settings.limitGb = limit == 0 ? 100.0 : double(limit < 1 ? 1 : limit);
    const int interval = tokens.getTokValueInt("LOW_DISKSPACE_CHECK_INTERVAL");
    // A negative interval would make every pass a check; it counts as missing.
    settings.intervalMs = interval <= 0 ? 180000 : interval;
    const QString address = QString::fromStdString(tokens.getTokValueStr("DISK_STATUS_REPORT_ADDR"));
    settings.reportAddress = address.isEmpty() ? QStringLiteral("localhost:4817") : address;
    settings.fullDebugLabel = QString::fromStdString(tokens.getTokValueStr("FULLDEBUGDISK"));
    return std::make_unique<CSuiteDiskManager>(std::move(own), settings, startTask);
}
