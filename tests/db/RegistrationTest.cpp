// Registering echo sounders from the demo templates and deleting them again.
#include "RegistrationFixture.h"

#include "db/CDBstatement.h"

#include <initializer_list>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// A socket row as the templates have it: UDP on the local host, and the
// reading end (read_write 0) is the server.
std::string socket(int id, int port, int readWrite, int peer)
{
    return "sockets|" + std::to_string(id) + "|" + std::to_string(port) + "|127.0.0.1|0|"
        + std::to_string(1 - readWrite) + "|" + std::to_string(readWrite) + "|" + std::to_string(peer);
}

Rows table(const std::string &name, std::initializer_list<const char *> values)
{
    Rows rows;
    for (const char *value : values)
        rows.insert(name + "|" + value);
    return rows;
}

Rows merged(std::initializer_list<Rows> parts)
{
    Rows all;
    for (const Rows &part : parts)
        all.insert(part.begin(), part.end());
    return all;
}

// The rows the first registration on the demo database writes, apart from
// the two parameter rows. Draw order: ports P1 6000, P2 6002, P3 6004; process
// ids X 1000 (no process), DDS 1001, HDDS 1002, PD 1003, HD 1004, SID 1005;
// then sockets from 1000 and ports from 6006 link by link, datagrams from 1000.
Rows firstRegistrationRows()
{
    const Rows sockets = {
        socket(1000, 6006, 1, 1001), socket(1001, 6006, 0, 1),    // CCU -> DDS
        socket(1002, 6008, 0, 1001), socket(1003, 6008, 1, 1),    // DDS -> CCU
        socket(1004, 6010, 1, 1002), socket(1005, 6012, 0, 1002), // CCU's ends toward the HDDS
        socket(1006, 5220, 1, 2),                                 // numeric display, shared port
        socket(1007, 6014, 1, 1002),                              // DDS -> HDDS
        socket(1008, 6000, 1, 1003),                              // DDS -> PD on P1
        socket(1009, 5250, 1, 7),                                 // external subscriber, shared
        socket(1010, 6010, 0, 1),    socket(1011, 6012, 1, 1),    // HDDS's ends toward the CCU
        socket(1012, 6014, 0, 1001),                              // HDDS's end of DDS -> HDDS
        socket(1013, 6016, 1, 1001),                              // HDDS -> DDS
        socket(1014, 6018, 0, 1005), socket(1015, 6020, 1, 1005), // HDDS's ends toward the SID
        socket(1016, 5270, 1, 8),    socket(1017, 5271, 1, 6),    // shared HDDS outputs
        socket(1018, 5280, 1, 3),    socket(1019, 5281, 1, 2),
        socket(1020, 6018, 1, 1002), socket(1021, 6020, 0, 1002), // SID's ends
        socket(1022, 6016, 0, 1002),                              // DDS's end of HDDS -> DDS
        socket(1023, 6000, 0, 1000),                              // PD's end, peer the spare id
    };
    return merged({
        table("process", {"1001|DDS_XJ2040_1187", "1002|HDDS_XJ2040_1187", "1003|PD_2040_1187", "1004|HD_2040_1187",
                          "1005|SID_2040_1187"}),
        sockets,
        table("process_socket", {"1001|1001", "1001|1003", "1001|1006", "1001|1007", "1001|1008", "1001|1009",
                                 "1002|1010", "1002|1011", "1002|1012", "1002|1013", "1002|1014", "1002|1015",
                                 "1002|1016", "1002|1017", "1002|1018", "1002|1019", "1005|1020", "1005|1021",
                                 "1001|1022", "1003|1023"}),
        table("ccu_dds_sockets", {"1|1001|1000|1002"}),
        table("ccu_hdds_sockets", {"1|1002|1004|1005"}),
        table("adm_echosounder_inst", {"1001|1007|1006"}),
        table("distr_internal_dgm", {"1001|6000|6002"}),
        table("distr_dgm_newfmt", {"1001|0||0|6004|0||"}),
        table("dds_datagram_send", {"1000|1|0|0|1001", "1001|2|0|0|1001", "1002|3|1|1|1001", "1003|4|1|10|1001",
                                    "1004|5|0|0|1001"}),
        table("dds_sockets_send", {"1000|1003|0", "1003|1003|0", "1002|1006|0", "1000|1007|0", "1001|1007|0",
                                   "1001|1008|0", "1000|1009|0", "1004|1009|0"}),
        table("dds_periodic_datagrams", {"1001|1002", "1001|1003"}),
        table("dds_never_log", {"1001|1002"}),
        table("dds_additional_log", {"1001|1004"}),
        table("pd_parameters", {"1003|1001"}),
        table("hd_parameters", {"1004|1001"}),
        table("sid_parameters", {"1005|1001"}),
    });
}

const std::set<std::string> ParameterTables = {"dds_parameters", "hdds_parameters"};

// The new parameter rows: type, serial and rewritten arguments, every other
// column as the template's.
Texts parameterRows(const std::string &path, int dds, int hdds)
{
    const std::string d = std::to_string(dds);
    const std::string h = std::to_string(hdds);
    Texts rows = columnOnFile(
        path, "SELECT n.soundertype || '|' || n.serialnumber || '|' || n.dds_argument_str FROM dds_parameters n, "
              "dds_parameters t WHERE n.id = " + d + " AND t.id = 20 AND n.rawdata_location = t.rawdata_location "
              "AND n.rawdata_location_structure = t.rawdata_location_structure AND n.file_name_structure = "
              "t.file_name_structure AND n.dds_path = t.dds_path AND n.fallback_survey = t.fallback_survey AND "
              "n.comment = t.comment");
    const Texts hddsRows = columnOnFile(
        path, "SELECT n.dds_process_id || '|' || n.hdds_argument_str FROM hdds_parameters n, hdds_parameters t "
              "WHERE n.id = " + h + " AND t.id = 21 AND n.userinterface_process_id = t.userinterface_process_id "
              "AND n.geographic_display_id = t.geographic_display_id AND n.hdds_path = t.hdds_path AND "
              "n.grid_num_of_cells_x = t.grid_num_of_cells_x AND n.grid_num_of_cells_y = t.grid_num_of_cells_y "
              "AND n.grid_size_of_cells_x = t.grid_size_of_cells_x AND n.grid_size_of_cells_y = "
              "t.grid_size_of_cells_y AND n.max_interpol_seconds = t.max_interpol_seconds AND "
              "n.max_interpol_meters = t.max_interpol_meters AND n.ping_interval_treshold = "
              "t.ping_interval_treshold AND n.best_fit_plane_index = t.best_fit_plane_index AND n.grid_action = "
              "t.grid_action AND n.comment = t.comment");
    rows.insert(rows.end(), hddsRows.begin(), hddsRows.end());
    return rows;
}

TEST_F(RegistrationTest, TwoSoundersAreClonedFromTheTemplatesAndDeletingOneLeavesTheOther)
{
    const Rows pristine = rows();

    std::string messages;
    ASSERT_EQ(instantiate(2040, 1187, "XJ2040_1187", &messages), 0);
    EXPECT_EQ(messages, "");
    const Rows withFirst = rows();
    const Rows firstRows = rowsMinus(withFirst, pristine);
    EXPECT_EQ(rowsMinus(pristine, withFirst), Rows()) << "registration removed rows";
    EXPECT_EQ(rowsMinus(firstRows, rowsOf(firstRows, ParameterTables)), firstRegistrationRows());
    EXPECT_EQ(parameterRows(dbFile(), 1001, 1002),
              (Texts{"2040|1187|-v -logfile C:/hyxdata/log/XJ2040_1187_dds.log",
                     "1001|-v -logfile C:/hyxdata/log/XJ2040_1187_hdds.log"}));
    EXPECT_EQ(counters(dbFile()), "6022 1006 1024 1005");

    // The second sounder draws on from where the first left the counters.
    ASSERT_EQ(instantiate(1830, 305, "XJ1830_305"), 0);
    const Rows withBoth = rows();
    const Rows secondRows = rowsMinus(withBoth, withFirst);
    EXPECT_EQ(secondRows.size(), firstRows.size());
    EXPECT_EQ(rowsOf(secondRows, {"process"}),
              (Rows{"process|1007|DDS_XJ1830_305", "process|1008|HDDS_XJ1830_305", "process|1009|PD_1830_305",
                    "process|1010|HD_1830_305", "process|1011|SID_1830_305"}));
    EXPECT_EQ(rowsOf(secondRows, {"distr_internal_dgm"}), Rows{"distr_internal_dgm|1007|6022|6024"});
    EXPECT_EQ(parameterRows(dbFile(), 1007, 1008),
              (Texts{"1830|305|-v -logfile C:/hyxdata/log/XJ1830_305_dds.log",
                     "1007|-v -logfile C:/hyxdata/log/XJ1830_305_hdds.log"}));
    EXPECT_EQ(counters(dbFile()), "6044 1012 1048 1010");

    // Exactly the first sounder's rows go; the second's stay as they were.
    ASSERT_EQ(remove(2040, 1187, &messages), 0);
    EXPECT_EQ(messages, "");
    EXPECT_EQ(rows(), rowsMinus(withBoth, firstRows));

    ASSERT_EQ(remove(1830, 305), 0);
    EXPECT_EQ(rows(), pristine);
    EXPECT_EQ(counters(dbFile()), "6044 1012 1048 1010") << "deletion gives no id back";
}

TEST_F(RegistrationTest, AHostileNameIsOnlyAName)
{
    const Rows pristine = rows();
    const std::string name = "X'); DELETE FROM sockets; --";
    std::string messages;
    ASSERT_EQ(instantiate(2040, 9, name, &messages), 0) << messages;

    EXPECT_EQ(columnOnFile(dbFile(), "SELECT processname FROM process WHERE pid IN (1001, 1002) ORDER BY pid"),
              (Texts{"DDS_" + name, "HDDS_" + name}));
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT dds_argument_str FROM dds_parameters WHERE id = 1001"),
              Texts{"-v -logfile C:/hyxdata/log/" + name + "_dds.log"});
    EXPECT_EQ(rowsOf(rows(), {"sockets"}).size(), rowsOf(pristine, {"sockets"}).size() + 24);

    ASSERT_EQ(remove(2040, 9), 0);
    EXPECT_EQ(rows(), pristine);
}

TEST_F(RegistrationTest, AnOpenOdbcTransactionIsCommittedBeforeTheRegistration)
{
    ASSERT_EQ(ops().setAutoCommitOff(), 0);
    // This write holds the file's write lock until committed: the direct
    // handle would otherwise wait for it and fail.
    ASSERT_EQ(execStatement(ops(), "INSERT INTO pid_list(pid, proc_name) VALUES(77, 'CCU.exe')"), 0);

    ASSERT_EQ(instantiate(2040, 1187, "XJ2040_1187"), 0);
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT pid FROM pid_list"), Texts{"77"});
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT pid FROM process WHERE processname = 'DDS_XJ2040_1187'"), Texts{"1001"});
    bool autoCommit = true;
    ASSERT_EQ(ops().getAutoCommit(autoCommit), 0);
    EXPECT_FALSE(autoCommit);

    ASSERT_EQ(execStatement(ops(), "DELETE FROM pid_list"), 0);
    ASSERT_EQ(remove(2040, 1187), 0);
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM pid_list"), Texts{"0"});
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM process WHERE pid >= 1000"), Texts{"0"});
    ASSERT_EQ(ops().setAutoCommitOn(), 0);
}

TEST_F(RegistrationTest, CountersGiveTheValueBeforeTheIncrement)
{
    sqlOnFile(dbFile(), "UPDATE inst_sounders SET curr_socket_id = 40, curr_socket_incr = 5");
    EXPECT_EQ(ops().nextPort(), 6000);
    EXPECT_EQ(ops().nextPort(), 6002);
    EXPECT_EQ(ops().nextPort(), 6004);
    EXPECT_EQ(ops().nextSocketId(), 40);
    EXPECT_EQ(ops().nextSocketId(), 45);
    EXPECT_EQ(ops().nextProcessId(), 1000);
    EXPECT_EQ(ops().nextDatagramId(), 1000);
    EXPECT_EQ(counters(dbFile()), "6006 1001 50 1001");

    sqlOnFile(dbFile(), "DELETE FROM inst_sounders");
    CStderrCapture captured;
    EXPECT_EQ(ops().nextPort(), -1);
    EXPECT_EQ(captured.text(), "SQLite statement SELECT DISTINCT curr_port FROM inst_sounders;: \nreturned no data.");
}

// The statements of the registration are prepared once and kept with the
// handle: one that failed must run again cleanly, and a new connection must
// not run the old handle's statements.
TEST_F(RegistrationTest, KeptStatementsRunAgainAfterAFailureAndOnANewConnection)
{
    const Rows pristine = rows();
    sqlOnFile(dbFile(), "INSERT INTO process(pid, processname) VALUES(1003, 'TAKEN')");
    ASSERT_EQ(instantiate(2040, 1187, "XJ2040_1187"), -1);
    sqlOnFile(dbFile(), "DELETE FROM process WHERE pid = 1003");
    EXPECT_EQ(rows(), pristine);

    std::string messages;
    ASSERT_EQ(instantiate(2040, 1187, "XJ2040_1187", &messages), 0);
    EXPECT_EQ(messages, "");
    const Rows written = rowsMinus(rows(), pristine);
    EXPECT_EQ(rowsMinus(written, rowsOf(written, ParameterTables)), firstRegistrationRows());
    EXPECT_EQ(counters(dbFile()), "6022 1006 1024 1005");

    // A new database file under the same data source: the old handle still
    // reaches the old file, so anything it ran would be missing here.
    suite().reset();
    CStderrCapture quiet;
    ASSERT_EQ(ops().connect("OHYXDB", "hyxuser", "quenby5"), 0);
    ASSERT_EQ(instantiate(2040, 1187, "XJ2040_1187"), 0);
    EXPECT_EQ(rowsMinus(rows(), pristine), written);
    EXPECT_EQ(counters(dbFile()), "6022 1006 1024 1005");
}

// A list's new sounders in one transaction are written exactly as one by
// one; a sounder that aborts leaves nothing and gives its ids back.
TEST_F(RegistrationTest, SoundersOfOneTransactionAreWrittenAsOneByOne)
{
    // Names are unique here, so that a second sounder of the same name aborts.
    const char *const uniqueNames = "CREATE UNIQUE INDEX process_names ON process(processname)";
    sqlOnFile(dbFile(), uniqueNames);
    ASSERT_EQ(instantiate(2040, 1187, "XJ2040_1187"), 0);
    ASSERT_EQ(instantiate(1830, 305, "XJ1830_305"), 0);
    ASSERT_EQ(instantiate(2040, 9, "XJ2040_9"), 0);
    const Rows oneByOne = rows();
    const std::string countersOneByOne = counters(dbFile());

    freshDatabase();
    sqlOnFile(dbFile(), uniqueNames);
    const std::vector<CDBoperations::tagNewSounder> sounders = {
        {2040, 1187, "XJ2040_1187"}, {1830, 305, "XJ1830_305"}, {2040, 77, "XJ1830_305"}, {9999, 5, "OTHER_5"},
        {2040, 9, "XJ2040_9"}};
    CStderrCapture captured;
    EXPECT_EQ(ops().instantiateSounders(sounders, Template), (std::vector<int>{0, 0, -1, 0, 0}));
    EXPECT_EQ(captured.text().find("Can't execute SQLite statement INSERT INTO process(pid, processname) "
                                   "VALUES(1013, 'DDS_XJ1830_305');: UNIQUE constraint failed"),
              0u)
        << captured.text();
    EXPECT_EQ(rows(), oneByOne);
    EXPECT_EQ(counters(dbFile()), countersOneByOne);
}

} // namespace
