// The settings of remote operation: the decimations in gui.ini, values of the
// edge connector's settings file, the service's endpoint in it, and the
// facade that decides from them and keeps a failing service asked again.
#include "remote/RemoteFixture.h"

#include "remote/CHYXProxy.h"
#include "remote/CSkyvaneConnector.h"
#include "remote/EdgeSettings.h"
#include "remote/RemoteSettings.h"
#include "support/MessageCapture.h"

#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace {

using RemoteSettings = RemoteFixture;

// Counts the captured log lines that contain the given text, so a test can demand that a message
// came exactly once and not merely that it came.
int countLines(const CMessageCapture &log, const QString &part)
{
    int count = 0;
    for (const QString &line : log.messages())
        count += line.contains(part) ? 1 : 0;
    return count;
}

// Replaces any earlier content of the file. A failed ASSERT_TRUE in a void helper returns only
// from the helper, so the calling test carries on and fails on its own expectations.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The file starts with POS=7 and DEPTHTAIL_NUMBEAMS=64. Writing the defaults keeps both and fills
// the keys that are missing: terrain interval 60, HYX status decimation 2 and DEPTHTAIL_ACROSS 10.
TEST_F(RemoteSettings, DecimationDefaultsFillTheGapsAndAFirstRunStartsAfresh)
{
    const QString ini = m_folder.filePath("gui.ini");
    writeFile(ini, "[DECIMATIONS]\nPOS=7\nDEPTHTAIL_NUMBEAMS=64\n");
    remote::CRemoteSettings settings(ini);
    settings.writeDecimationDefaults();
    EXPECT_EQ(settings.posDecimation(), 7);
    EXPECT_EQ(settings.terrainInterval(), 60);
    EXPECT_EQ(settings.hyxStatusDecimation(), 2);
    // Each check reads through a fresh QSettings on the file, so it sees what was written to disk
    // and not a value held in the settings object.
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("DECIMATIONS/DEPTHTAIL_ACROSS").toInt(), 10);
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("DECIMATIONS/DEPTHTAIL_NUMBEAMS").toInt(), 64);

    {
        // This QSettings is scoped so that its destructor writes RUNTIME/FirstRun to the file
        // before writeDecimationDefaults runs again.
        QSettings first(ini, QSettings::IniFormat);
        first.setValue("RUNTIME/FirstRun", true);
    }
    settings.writeDecimationDefaults();
    // With FirstRun set, the defaults replace what the file held: POS goes from 7 to 2,
    // DEPTHTAIL_NUMBEAMS disappears from the file and the kill switch reads 0.
    EXPECT_EQ(settings.posDecimation(), 2);
    EXPECT_FALSE(QSettings(ini, QSettings::IniFormat).contains("DECIMATIONS/DEPTHTAIL_NUMBEAMS"));
    EXPECT_EQ(settings.killSwitch(), 0);

    // Setters and the grid engine's default.
    settings.setTerrainInterval(5);
    EXPECT_EQ(settings.terrainInterval(), 5);
    // With nothing set, the grid engine answers 1, and the test expects that default to be written
    // to RUNTIME/GRIDENGINE in the file.
    EXPECT_EQ(settings.getGEType(), 1);
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("RUNTIME/GRIDENGINE").toInt(), 1);
}

// One row of the table: a legend printed with any failure, the JSON text to write (null leaves no
// file at all), the group and key to ask for, and the expected answer.
struct tagAppSettingCase
{
    const char *legend;
    const char *text; // null: no file
    const char *group;
    const char *key;
    QVariant expected;
};

TEST_F(RemoteSettings, ReadAppSettingAnswersEmptyForNoFileAndInvalidForNoValue)
{
    const QString path = m_folder.filePath("appsettings.json");
    // A missing file answers a valid empty QString. Every file that holds no usable value answers
    // an invalid QVariant: null, no key, a group that is not an object, an empty or malformed
    // file, a key repeated in its object, or an empty group or key. A JSON number comes back as a
    // double, so Port 8085 gives 8085.0.
    const tagAppSettingCase cases[] = {
        {"no file", nullptr, "MQTT", "VesselTopicId", QString("")},
        {"value", "{\"MQTT\": {\"VesselTopicId\": \"V1\"}}", "MQTT", "VesselTopicId", QString("V1")},
        {"number", "{\"EdgeConnector\": {\"Port\": 8085}}", "EdgeConnector", "Port", QVariant(8085.0)},
        {"null", "{\"MQTT\": {\"VesselTopicId\": null}}", "MQTT", "VesselTopicId", QVariant()},
        {"no key", "{\"MQTT\": {}}", "MQTT", "VesselTopicId", QVariant()},
        {"group not an object", "{\"MQTT\": 3}", "MQTT", "VesselTopicId", QVariant()},
        {"empty file", "", "MQTT", "VesselTopicId", QVariant()},
        {"malformed", "{\"MQTT\": {", "MQTT", "VesselTopicId", QVariant()},
        {"repeated key", "{\"MQTT\": {\"VesselTopicId\": \"a\", \"VesselTopicId\": \"b\"}}", "MQTT", "VesselTopicId",
         QVariant()},
        {"empty group", "{\"MQTT\": {\"VesselTopicId\": \"V1\"}}", "", "VesselTopicId", QVariant()},
        {"empty key", "{\"MQTT\": {\"VesselTopicId\": \"V1\"}}", "MQTT", "", QVariant()},
    };
    for (const tagAppSettingCase &c : cases) {
        // Each row starts with no file, so the "no file" row and every later row see only their
        // own text and nothing an earlier row left.
        QFile::remove(path);
        if (c.text)
            writeFile(path, c.text);
        const QVariant value = CSkyvaneConnector::readAppSetting(c.group, c.key, path);
        // Validity is checked on its own. The no-file row must come back valid and the failing
        // rows invalid, whatever the comparison below makes of the two.
        EXPECT_EQ(value.isValid(), c.expected.isValid()) << c.legend;
        EXPECT_EQ(value, c.expected) << c.legend;
    }
}

// One endpoint row: the legend, the JSON text, whether an endpoint is expected, and its host, port
// and path when it is.
struct tagEndpointCase
{
    const char *legend;
    const char *text;
    bool found;
    const char *host;
    int port;
    const char *path;
};

TEST_F(RemoteSettings, TheServiceEndpointNeedsHostAndPort)
{
    // An endpoint needs an EdgeConnector object with a non-blank Host and a whole-number Port,
    // which may also be written as text ("5000" gives 5000). Path may be left out and then comes
    // back empty. The table refuses port 0, 70000, 80.5 and "http", a repeated key, a blank or
    // malformed file, and a top level that is not an object.
    const tagEndpointCase cases[] = {
        {"all three", R"({"EdgeConnector": {"Host": "10.0.0.5", "Port": 8085, "Path": "api/upload"}})", true,
         "10.0.0.5", 8085, "api/upload"},
        {"port as text, no path", R"({"EdgeConnector": {"Host": "edge", "Port": "5000"}})", true, "edge", 5000, ""},
        {"empty", "", false, "", 0, ""},
        {"blank", "  \n", false, "", 0, ""},
        {"malformed", R"({"EdgeConnector": )", false, "", 0, ""},
        {"not an object", "[1]", false, "", 0, ""},
        {"no section", R"({"MQTT": {"VesselTopicId": "V1"}})", false, "", 0, ""},
        {"no host", R"({"EdgeConnector": {"Port": 8085}})", false, "", 0, ""},
        {"empty host", R"({"EdgeConnector": {"Host": " ", "Port": 8085}})", false, "", 0, ""},
        {"no port", R"({"EdgeConnector": {"Host": "edge"}})", false, "", 0, ""},
        {"port 0", R"({"EdgeConnector": {"Host": "edge", "Port": 0}})", false, "", 0, ""},
        {"port too large", R"({"EdgeConnector": {"Host": "edge", "Port": 70000}})", false, "", 0, ""},
        {"port fraction", R"({"EdgeConnector": {"Host": "edge", "Port": 80.5}})", false, "", 0, ""},
        {"port word", R"({"EdgeConnector": {"Host": "edge", "Port": "http"}})", false, "", 0, ""},
        {"repeated key", R"({"EdgeConnector": {"Host": "a", "Host": "b", "Port": 1}})", false, "", 0, ""},
    };
    for (const tagEndpointCase &c : cases) {
        QString reason;
        const auto endpoint = remote::parseEdgeEndpoint(c.text, &reason);
        // ASSERT stops the test here, so a row that wrongly finds nothing never reaches the
        // dereference of an empty optional below.
        ASSERT_EQ(endpoint.has_value(), c.found) << c.legend;
        if (!endpoint) {
            // Every refusal must carry a reason, not just an empty result.
            EXPECT_FALSE(reason.isEmpty()) << c.legend;
            continue;
        }
        EXPECT_EQ(endpoint->host, c.host) << c.legend;
        EXPECT_EQ(endpoint->port, c.port) << c.legend;
        EXPECT_EQ(endpoint->path, c.path) << c.legend;
    }
    QString reason;
    // A file that does not exist is refused before any parsing, with a reason saying it cannot be
    // read.
    EXPECT_FALSE(remote::readEdgeEndpoint(m_folder.filePath("missing.json"), &reason));
    EXPECT_TRUE(reason.contains("cannot be read"));
}

TEST_F(RemoteSettings, TheFacadeHandsOutACollectorOnlyForARemoteVesselWithAService)
{
    const QString path = m_folder.filePath("appsettings.json");
    // The good text points at the simulated service's actual port, so the enabled row builds a
    // collector aimed at a reachable endpoint.
    const QByteArray good = "{\"EdgeConnector\": {\"Host\": \"127.0.0.1\", \"Port\": " + QByteArray::number(m_service.port())
                            + ", \"Path\": \"up\"}}";
    // The row gives whether the vessel counts as remote, the settings text, whether a collector is
    // expected, and the one log text expected (null: no "Remote operation" line at all).
    struct tagCase
    {
        const char *legend;
        bool remote;
        const char *text; // null: no file
        bool enabled;
        const char *logged; // null: nothing said
    };
    // A vessel that is not remote gets no collector and no log, even with good settings. A remote
    // vessel with a bad file gets none and one line naming the problem. Only a remote vessel with
    // a valid endpoint gets a collector and a line saying where uploads go.
    const tagCase cases[] = {
        {"not remote", false, good.constData(), false, nullptr},
        {"no file", true, nullptr, false, "cannot be read"},
        {"empty file", true, "", false, "the file is empty"},
        {"malformed", true, "{", false, "not a JSON object"},
        {"no port", true, R"({"EdgeConnector": {"Host": "h"}})", false, "names no \"Port\""},
        {"remote with a service", true, good.constData(), true, "uploads go to HTTP://127.0.0.1:"},
    };
    for (const tagCase &c : cases) {
        QFile::remove(path);
        if (c.text)
            writeFile(path, c.text);
        CMessageCapture log;
        // The sources are the settings path, a callback answering whether the vessel is remote (it
        // reads the current row by reference), gui.ini and the outbox database, all inside the
        // temporary folder.
        CHYXProxy proxy(
            CHYXProxy::tagSources{path, [&] { return c.remote; }, m_folder.filePath("gui.ini"), m_folder.filePath("outbox.db")});
        const auto collector = proxy.getSkyvaneConnectorInstance();
        EXPECT_EQ(collector != nullptr, c.enabled) << c.legend;
        // Asking a second time must hand out the same instance, or null again. The log count below
        // stays at one after both calls, so the outcome is reported once per proxy.
        EXPECT_EQ(proxy.getSkyvaneConnectorInstance(), collector) << c.legend;
        // When a row expects nothing, the test counts lines with "Remote operation" and demands
        // zero, so the not-remote row stays silent.
        EXPECT_EQ(countLines(log, c.logged ? c.logged : "Remote operation"), c.logged ? 1 : 0)
            << c.legend << ": " << log.messages().join("\n").toStdString();
    }
}

TEST_F(RemoteSettings, TheFacadeAsksAFailingServiceAgainLessOftenAndResumesOnRecovery)
{
    const QString path = m_folder.filePath("appsettings.json");
    writeFile(path, "{\"EdgeConnector\": {\"Host\": \"127.0.0.1\", \"Port\": " + QByteArray::number(m_service.port()) + "}}");
    CHYXProxy proxy(CHYXProxy::tagSources{path, [] { return true; }, m_folder.filePath("gui.ini"), m_folder.filePath("outbox.db")});
    // A first delay of 400 ms and a ceiling of 1600 ms give the short series 400, 800, 1600.
    proxy.setRetryDelays(400, 1600);
    const auto collector = proxy.getSkyvaneConnectorInstance();
    ASSERT_TRUE(collector);
    QList<int> levels;
    // Every status level the proxy reports is recorded; the last check expects all of those
    // reported before the ceiling to be 2.
    QObject::connect(&proxy, &CHYXProxy::edgeConnectorStatus, [&](const QString &, int level) { levels << level; });

    // The service refuses until the test lets it recover: how many uploads
    // one error window swallows depends on the machine's speed, how the
    // delays grow must not.
    m_service.setFailFirst(1000000);
    // Status every 50 ms: while an error stands only the newest waits.
    int sent = 0;
    // A status upload goes out every 50 ms in the periodic class, which keeps sends coming
    // throughout the error window and during the recovery.
    QTimer status;
    QObject::connect(&status, &QTimer::timeout, [&] {
        collector->sendData("edgeMainApp_S1.dat", "V1", "status " + QByteArray::number(++sent),
                            remote::EdgeClass::Periodic);
    });
    status.start(50);
    QList<int> delays;
    // Polls nextRetryDelayMs and records a value only when it differs from the last one, so a run
    // of equal readings is one entry. It stops once the wanted delay shows.
    const auto delaysReach = [&](int wanted) {
        return waitFor([&] {
            const int delay = proxy.nextRetryDelayMs();
            if (delays.isEmpty() || delays.last() != delay)
                delays << delay;
            return delay == wanted;
        });
    };
    // Doubled at each error, up to the most, and kept there.
    ASSERT_TRUE(delaysReach(1600)) << delays.size();
    // This is the number of reports when the delay first reached 1600. Waiting for one more report
    // shows that a further error leaves the delay at the ceiling instead of growing it.
    const int errorsAtTheMost = levels.size();
    ASSERT_TRUE(waitFor([&] { return levels.size() > errorsAtTheMost; }));
    EXPECT_EQ(proxy.nextRetryDelayMs(), 1600);
    // The service now accepts again; the first delivery should bring the delay back to 400.
    m_service.setFailFirst(0);
    ASSERT_TRUE(delaysReach(400)); // a delivery starts the delays afresh
    // Each delay seen on the way was a doubling of the first.
    const QList<int> growth = delays.mid(0, delays.indexOf(1600) + 1);
    EXPECT_TRUE(std::is_sorted(growth.begin(), growth.end())) << growth.size();
    for (const int delay : growth)
        EXPECT_TRUE(delay == 400 || delay == 800 || delay == 1600) << delay;
    EXPECT_TRUE(waitForArrivals(6)); // and the status flows again
    status.stop();
    // Fewer arrivals than sends shows that status superseded while the error stood was dropped and
    // not queued.
    EXPECT_LT(arrived(), std::size_t(sent)); // stale status was not kept
    EXPECT_EQ(levels.mid(0, errorsAtTheMost).count(2), errorsAtTheMost); // errors all
}

} // namespace
