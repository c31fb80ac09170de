// The suite's processes, their sockets and start parameters as the executive
// reads them, and how a failing catalogue query is reported.
#include "CatalogueFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Quotes, semicolons and a comment marker that would end and extend the statement if pasted into
// the SQL; every case using it expects it handled as an ordinary name.
const std::string Hostile = "x'); DELETE FROM pid_list; DROP TABLE process; --";

TEST_F(CatalogueTest, ReplacingAPidListEntryKeepsOneRowPerNameAndBindsTheName)
{
    // Two SSV rows are preloaded; after the replace only one SSV row, with the new pid 44, is
    // left, while OTHER is untouched.
    sqlOnFile(dbFile(), "INSERT INTO pid_list(pid, proc_name) VALUES(1, 'SSV'), (2, 'SSV'), (3, 'OTHER')");
    EXPECT_EQ(db().replacePidListEntry(44, "SSV"), 0);
    EXPECT_EQ(db().replacePidListEntry(45, "NEW"), 0); // deleting nothing is no failure
    EXPECT_EQ(db().replacePidListEntry(46, Hostile), 0);

    // Ordered by pid: 3:OTHER survives, pids 1 and 2 are gone, and the hostile name is stored
    // verbatim as pid 46's name.
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT pid || ':' || proc_name FROM pid_list ORDER BY pid"),
              (std::vector<std::string>{"3:OTHER", "44:SSV", "45:NEW", "46:" + Hostile}));
    // The process table still holds its 14 rows, so the DROP TABLE inside the name never ran.
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM process"), std::vector<std::string>{"14"});
    EXPECT_EQ(debugText(), "");
}

TEST_F(CatalogueTest, PidAndNameOfAProcessWithZeroOrNoneWhenUnknown)
{
    // Starting from 77 makes it visible that the method writes the pid: 9 for SSV, and 0 rather
    // than a failure for a name that matches nothing.
    std::uint32_t pid = 77;
    EXPECT_EQ(db().readPidOfProcess(pid, "SSV"), 0);
    EXPECT_EQ(pid, 9u);
    pid = 77;
    EXPECT_EQ(db().readPidOfProcess(pid, "ssv"), 0); // compared as it is
    EXPECT_EQ(pid, 0u);
    pid = 77;
    // The quote trick matches no process and yields pid 0 like any unknown name.
    EXPECT_EQ(db().readPidOfProcess(pid, "SSV' OR '1'='1"), 0);
    EXPECT_EQ(pid, 0u);

    EXPECT_EQ(db().readProcessNameOfPid(21), std::optional<std::string>("HDDS_GENERIC_XJ"));
    // An unknown pid gives no value rather than an empty name.
    EXPECT_EQ(db().readProcessNameOfPid(999), std::nullopt);
    const std::string longName(400, 'P');
    sqlOnFile(dbFile(), "INSERT INTO process(pid, processname) VALUES(500, '" + longName + "')");
    // A 400-character name comes back cut to its first 299 characters.
    EXPECT_EQ(db().readProcessNameOfPid(500), std::optional<std::string>(longName.substr(0, 299)));
    EXPECT_EQ(debugText(), "");
}

TEST_F(CatalogueTest, SocketsOfAProcessComeReversedWithTheirPeersNames)
{
    // A link whose peer has no process row gets an empty peer name.
    sqlOnFile(dbFile(), "INSERT INTO sockets(id, port, ip, udp_tcp, server_client, read_write, pid) "
                        "VALUES(190, 5290, '10.0.0.9', 1, 1, 0, 999);"
                        "INSERT INTO process_socket(process_id, socket_id) VALUES(1, 190)");
    // The CCU's links in the demo data are 100, 102, 110 and 112, then the new one.
    const std::vector<std::string> expectedIds{"190", "112", "110", "102", "100"};

    std::vector<tagProcessSocket> sockets;
    // The list comes back in reverse: the added link 190 first, then the demo links from 112 down
    // to 100.
    ASSERT_EQ(db().readProcessSockets("ccu", sockets), 0);
    std::vector<std::string> ids;
    for (const tagProcessSocket &s : sockets)
        ids.push_back(std::to_string(s.id));
    EXPECT_EQ(ids, expectedIds);

    // Dereferences the find_if result, so it must only be asked for ids known to be in the list.
    const auto byId = [&](std::uint32_t id) {
        return *std::find_if(sockets.begin(), sockets.end(), [id](const tagProcessSocket &s) { return s.id == id; });
    };
    // Field order follows the inserted row of 190 below: id, port, ip, udp_tcp, server_client,
    // read_write, pid, then the peer's process name.
    EXPECT_EQ(byId(100), (tagProcessSocket{100, 5201, "127.0.0.1", 0, 0, 1, 20, "DDS_GENERIC_XJ"}));
    EXPECT_EQ(byId(112), (tagProcessSocket{112, 5212, "127.0.0.1", 0, 1, 0, 21, "HDDS_GENERIC_XJ"}));
    // Pid 999 has no process row, so its peer name is empty.
    EXPECT_EQ(byId(190), (tagProcessSocket{190, 5290, "10.0.0.9", 1, 1, 0, 999, ""}));
}

TEST_F(CatalogueTest, AProcessWithoutSocketsIsAFailureThatLeavesTheListAlone)
{
    const std::vector<tagProcessSocket> before{tagProcessSocket{1, 2, "kept", 0, 0, 0, 0, ""}};
    // A process with no sockets, an unknown name and the hostile name each return -1 and leave the
    // caller's list as it was.
    for (const std::string &name : {std::string("GRID"), std::string("NOSUCHPROCESS"), Hostile}) {
        std::vector<tagProcessSocket> sockets = before;
        EXPECT_EQ(db().readProcessSockets(name, sockets), -1) << name;
        EXPECT_EQ(sockets, before) << name;
    }
}

TEST_F(CatalogueTest, StartParametersOfTheCommunicationAndSoundSpeedProcesses)
{
    CcuStartParameters ccu;
    // Preset to 7, with the token set to 1 and the column to 5, so the result shows which source
    // wins.
    ccu.pu_autostart = 7;
    sqlOnFile(dbFile(), "UPDATE integer_values SET value = 1 WHERE id = (SELECT value_id FROM token_value WHERE token "
                        "= 'AUTOSTART_SOUNDERS'); UPDATE ccu_parameters SET pu_autostart = 5");
    ASSERT_EQ(db().readCcuStartParams(ccu), 0);
    // Compared with what the file holds rather than a literal path.
    EXPECT_EQ(ccu.ccu_path, columnOnFile(dbFile(), "SELECT ccu_path FROM ccu_parameters").at(0));
    EXPECT_EQ(ccu.ccu_argument_str, "-v");
    EXPECT_EQ(ccu.ccu_name, "CCU");
    EXPECT_EQ(ccu.guipu_name, "GUIPU");
    EXPECT_EQ(ccu.pu_autostart, 1); // the token's, not the column's

    // Without the token the caller's value stays.
    sqlOnFile(dbFile(), "DELETE FROM token_value WHERE token = 'AUTOSTART_SOUNDERS'");
    // Reset to 7 after the token row is deleted; the read succeeds and keeps it.
    ccu.pu_autostart = 7;
    ASSERT_EQ(db().readCcuStartParams(ccu), 0);
    EXPECT_EQ(ccu.pu_autostart, 7);

    SsvParameters ssv;
    ASSERT_EQ(db().readSsvParams(ssv), 0);
    // Pid 9 is the same SSV process readPidOfProcess found.
    EXPECT_EQ(ssv.ssv_pid, 9u);
    EXPECT_EQ(ssv.processname, "SSV");
    EXPECT_EQ(ssv.ssv_path, columnOnFile(dbFile(), "SELECT ssv_path FROM ssv_parameters").at(0));
    EXPECT_EQ(ssv.ssv_argument_str, "-v");
    EXPECT_EQ(ssv.rs232_port, 1u);
    EXPECT_EQ(ssv.comment, "Sound speed probe at the transducer");
    EXPECT_EQ(ssv.ComParams, "x,9600,8,N,1");
}

TEST_F(CatalogueTest, AMissingRequiredRowIsAFailureReportedAsNoData)
{
    // Each case names a statement that empties its table, the read to run, and the start its debug
    // report must have.
    struct Case
    {
        const char *legend;
        const char *emptying;
        std::function<int(CDBoperations &)> run;
        const char *sqlStart;
    };
    const Case cases[] = {
        {"ccu", "DELETE FROM ccu_parameters",
         [](CDBoperations &ops) {
             CcuStartParameters p;
             return ops.readCcuStartParams(p);
         },
         "select ccu_path,ccu_argument_str, ccu_name"},
        {"ssv", "DELETE FROM ssv_parameters",
         [](CDBoperations &ops) {
             SsvParameters p;
             return ops.readSsvParams(p);
         },
         "select ssv_pid,processname"},
        {"hdds start", "SELECT 1",
         [](CDBoperations &ops) {
             HddsParameters p;
             return ops.readHddsStartParams(5, 13, p);
         },
         "select processname,hdds_path,hdds_argument_str,hdds_send_socket_id,hdds_recv_socket_id from "
         "ccu_proc_param_hdds_v where soundertype='5' and serialnumber ='13'"},
        {"hdds grid", "SELECT 1",
         [](CDBoperations &ops) {
             tagHddsGridParams p;
             return ops.readHddsParams(p, "HDDS_NONE");
         },
         "select hdds_path, hdds_argument_str"},
        {"dds", "SELECT 1",
         [](CDBoperations &ops) {
             tagDdsParams p;
             return ops.readDdsParams(p, "DDS_NONE");
         },
         "select soundertype, serialnumber, rawdata_location"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // Drops the query object and runs the fixture setup again, so each case starts from the
        // setup's state instead of the table the previous case emptied.
        m_ops.reset();
        SetUp();
        sqlOnFile(dbFile(), c.emptying);
        EXPECT_EQ(c.run(db()), -1);
        // The error text stops after the status; the statement itself only goes to the debug file.
        EXPECT_EQ(db().errorText(), "505: (SQL_NO_DATA): ");
        const std::string text = debugText();
        EXPECT_EQ(text.rfind(std::string("505: (SQL_NO_DATA): ") + c.sqlStart, 0), 0u) << text;
        // Exactly one newline: one report line per failing read.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

TEST_F(CatalogueTest, AFailingQueryIsReportedWithStep505AndResultMinus1)
{
    struct Case
    {
        const char *legend;
        const char *drop;
        std::function<int(CDBoperations &)> run;
    };
    const Case cases[] = {
        {"pid entry", "DROP TABLE pid_list", [](CDBoperations &ops) { return ops.replacePidListEntry(1, "SSV"); }},
        {"pid of process", "DROP TABLE process",
         [](CDBoperations &ops) {
             std::uint32_t pid = 0;
             return ops.readPidOfProcess(pid, "SSV");
         }},
        {"name of pid", "DROP TABLE process",
         [](CDBoperations &ops) { return ops.readProcessNameOfPid(9) ? 0 : -1; }},
        {"sockets", "DROP TABLE process_socket",
         [](CDBoperations &ops) {
             std::vector<tagProcessSocket> s;
             return ops.readProcessSockets("CCU", s);
         }},
        {"sounders", "DROP TABLE dds_parameters",
         [](CDBoperations &ops) {
             std::vector<tagSounderPair> s;
             return ops.listSounders(s);
         }},
        {"real sounders", "DROP TABLE dds_parameters",
         [](CDBoperations &ops) {
             std::vector<tagSounderPair> s;
             return ops.listRealSounders(s);
         }},
        {"sounder processes", "DROP TABLE dds_parameters",
         [](CDBoperations &ops) {
             std::vector<tagSounderProcess> s;
             return ops.listSounderProcesses(s);
         }},
        {"sounder name", "DROP VIEW dds_all_parameters_v",
         [](CDBoperations &ops) {
             std::string name;
             return ops.readSounderNameOfDds(name, 5, 12);
         }},
        {"detected insert", "DROP TABLE detected_echosounders",
         [](CDBoperations &ops) { return ops.insertDetectedSounder(5, 12, 1); }},
        {"detected delete", "DROP TABLE detected_echosounders",
         [](CDBoperations &ops) { return ops.deleteDetectedSounder(5, 12); }},
        {"hdds of sounder", "DROP TABLE hdds_parameters",
         [](CDBoperations &ops) {
             tagHddsOfSounder e;
             return ops.readHddsOfSounder(e, 5, 12);
         }},
        {"dist read", "DROP TABLE datagram_dist",
         [](CDBoperations &ops) {
             std::vector<tagDatagramDistRow> rows;
             return ops.readDatagramDist(1, 0, rows);
         }},
        {"dist delete", "DROP TABLE datagram_dist",
         [](CDBoperations &ops) { return ops.deleteDatagramDist(1, 0); }},
        {"dist insert", "DROP TABLE datagram_dist",
         [](CDBoperations &ops) {
             tagDatagramDistRow row;
             // Type 1, serial 0 has a DDS row (stored successfully in the distribution test), so
             // the insert gets past the lookup and fails on the dropped table.
             row.soundertype = 1;
             return ops.insertDatagramDist(row);
         }},
        {"newfmt read", "DROP TABLE distr_dgm_newfmt",
         [](CDBoperations &ops) {
             tagDistrDgmNewfmt s;
             return ops.readDistrDgmNewfmt(1, 0, s);
         }},
        {"newfmt delete", "DROP TABLE distr_dgm_newfmt",
         [](CDBoperations &ops) { return ops.deleteDistrDgmNewfmt(1, 0); }},
        {"newfmt insert", "DROP TABLE distr_dgm_newfmt",
         [](CDBoperations &ops) { return ops.insertDistrDgmNewfmt(1, 0, tagDistrDgmNewfmt{}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        m_ops.reset();
        SetUp();
        sqlOnFile(dbFile(), c.drop);
        EXPECT_EQ(c.run(db()), -1);
        // A failing statement reports status -1 where a missing row reports SQL_NO_DATA; the step
        // number 505 is the same.
        EXPECT_EQ(db().errorText(), "505 (-1): ");
        const std::string text = debugText();
        EXPECT_EQ(text.rfind("505 (-1): ", 0), 0u) << text;
        // Again one report line per case, checked after the same fresh setup as above.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

} // namespace
