// Registration and deletion when something is missing or fails: aborted
// procedures leave nothing half done, failing side statements do not stop
// them, and types outside the instantiable set are left alone.
#include "RegistrationFixture.h"

#include "db/CDBregistrationSteps.h"
#include "db/InstantiableSounderTypes.h"

#include <vector>

namespace {

using Texts = std::vector<std::string>;

// The line a registration or deletion prints last when it gives up and undoes its work.
const std::string Aborted = "\n#####Instantiation of echo sounder aborted due to error!\n";

// The size check comes first, so a text shorter than its end is false without comparing.
bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(RegistrationTest, ARegistrationThatAbortsLeavesNothingBehind)
{
    struct Case
    {
        const char *legend;
        const char *prepare; // run on the fresh database first
        const char *ddsTemplate;
    };
    // Each case damages a fresh database in one way. It takes pid 1003, which the registration
    // writes, or pre-creates a snapshot table, renames the template's argument column, names a
    // missing template or empties the counters table.
    const Case cases[] = {
        {"a process row cannot be written", "INSERT INTO process(pid, processname) VALUES(1003, 'TAKEN')", Template},
        {"the socket snapshot cannot be taken", "CREATE TABLE temp_process_socket(process_id, socket_id)", Template},
        {"the datagram snapshot cannot be taken", "CREATE TABLE temp_dds_datagram_send(id_datagram)", Template},
        {"the template argument cannot be read", "ALTER TABLE dds_parameters RENAME COLUMN dds_argument_str TO a",
         Template},
        {"no such DDS template", "SELECT 1", "DDS_NOT_THERE"},
        {"no counters", "DELETE FROM inst_sounders", Template},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // Each case needs an undamaged file, since its prepare statement changes it.
        freshDatabase();
        sqlOnFile(dbFile(), c.prepare);
        const Rows before = rows();
        // The counters are kept apart because rows() leaves inst_sounders out.
        const std::string countersBefore = counters(dbFile());

        std::string messages;
        EXPECT_EQ(instantiate(2040, 1187, "XJ2040_1187", &messages, c.ddsTemplate), -1);
        EXPECT_TRUE(endsWith(messages, Aborted)) << messages;
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(counters(dbFile()), countersBefore);

        // The handle is out of the transaction: the next registration works.
        freshDatabase();
        // Registering again on a restored file and a new query object has to succeed after the
        // abort.
        EXPECT_EQ(instantiate(2040, 1187, "XJ2040_1187"), 0);
    }
}

TEST_F(RegistrationTest, FailingSideStatementsDoNotStopTheRegistration)
{
    // Without GRID the lookup finds nothing, which is no failure; without
    // the port table its insert fails with a message and the rest goes on.
    sqlOnFile(dbFile(), "DELETE FROM process WHERE processname = 'GRID'; DROP TABLE distr_internal_dgm");
    std::string messages;
    // Registration still returns 0. The failed insert prints its prepare message and then a
    // "continues processing" line, which must be the last output.
    EXPECT_EQ(instantiate(2040, 1187, "XJ2040_1187", &messages), 0);
    EXPECT_NE(messages.find("Can't prepare SQLite statement INSERT INTO distr_internal_dgm"), std::string::npos)
        << messages;
    EXPECT_TRUE(endsWith(messages, "\n#####Instantiation of echo sounder: error in distr_internal_dgm table, "
                                   "continues processing!\n"))
        << messages;
    // The DDS row 1001 and the ten sockets of process 1002 show that the steps after the failing
    // insert ran.
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT soundertype || '_' || serialnumber FROM dds_parameters WHERE id = 1001"),
              Texts{"2040_1187"});
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM process_socket WHERE process_id = 1002"), Texts{"10"});

    // The deletion reaches every row but the missing table's and says so.
    EXPECT_EQ(remove(2040, 1187, &messages), -1);
    EXPECT_TRUE(endsWith(messages, "\n#####Instantiation of echo sounder error, continues processing!\n"))
        << messages;
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM sockets WHERE id >= 1000"), Texts{"0"});
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM process WHERE pid >= 1000"), Texts{"0"});
}

TEST_F(RegistrationTest, TypesOutsideTheSetAndUnknownSoundersAreLeftAlone)
{
    EXPECT_TRUE(isInstantiableSounderType(2040));
    EXPECT_TRUE(isInstantiableSounderType(1830));
    EXPECT_FALSE(isInstantiableSounderType(1));

    // A hand-made sounder of a type outside the set, and the dummy sounder
    // row every deletion resets.
    sqlOnFile(dbFile(), "INSERT INTO process(pid, processname) VALUES(500, 'DDS_OTHER'); "
                        "INSERT INTO dds_parameters(id, soundertype, serialnumber) VALUES(500, 9999, 3), (14, 5, 1)");
    const Rows before = rows();

    std::string messages;
    // A type outside the set, and type 1, are accepted with 0 but write nothing, print nothing and
    // leave the counters at their demo values.
    EXPECT_EQ(instantiate(9999, 4, "OTHER_4", &messages), 0);
    EXPECT_EQ(instantiate(1, 4, "TEMPLATE_4"), 0);
    EXPECT_EQ(messages, "");
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(counters(dbFile()), PristineCounters);

    struct Case
    {
        const char *legend;
        int type;
        int serial;
    };
    const Case cases[] = {
        {"type outside the set", 9999, 3},
        {"serial 0", 2040, 0},
        {"type 0", 0, 3},
        {"not registered", 2040, 4242},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // Each refused deletion returns -1 silently but still sets the dummy row 14 to sounder
        // type 19. The test puts 5 back, so that rows() can equal the snapshot taken before.
        EXPECT_EQ(remove(c.type, c.serial, &messages), -1);
        EXPECT_EQ(messages, "");
        EXPECT_EQ(columnOnFile(dbFile(), "SELECT soundertype FROM dds_parameters WHERE id = 14"), Texts{"19"});
        sqlOnFile(dbFile(), "UPDATE dds_parameters SET soundertype = 5 WHERE id = 14");
        EXPECT_EQ(rows(), before);
    }
}

TEST_F(RegistrationTest, ADeletionThatAbortsIsRolledBack)
{
    const Rows pristine = rows();
    ASSERT_EQ(instantiate(2040, 1187, "XJ2040_1187"), 0);
    // The table is created only after the registration, so the deletion's socket snapshot cannot
    // be made and the deletion aborts.
    sqlOnFile(dbFile(), "CREATE TABLE temp_process_socket(process_id, socket_id)");
    const Rows registered = rows();

    // The datagrams go before the sockets' snapshot is taken: all of it
    // comes back.
    std::string messages;
    EXPECT_EQ(remove(2040, 1187, &messages), -1);
    EXPECT_TRUE(endsWith(messages, Aborted)) << messages;
    EXPECT_EQ(rows(), registered);

    // With the blocking table gone, the deletion succeeds and leaves exactly the rows from before
    // the registration.
    sqlOnFile(dbFile(), "DROP TABLE temp_process_socket");
    EXPECT_EQ(remove(2040, 1187), 0);
    EXPECT_EQ(rows(), pristine);
}

TEST_F(RegistrationTest, ADdsWithoutHddsRowKeepsTheHddsRows)
{
    ASSERT_EQ(instantiate(2040, 1187, "XJ2040_1187"), 0);
    // The registration's HDDS row 1002 is removed before the deletion.
    sqlOnFile(dbFile(), "DELETE FROM hdds_parameters WHERE id = 1002");

    EXPECT_EQ(remove(2040, 1187), 0);
    // The HDDS process 1002 keeps its ten sockets and its ccu_hdds_sockets row, while processes
    // 1001, 1003 and 1005 lose all of theirs.
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT pid FROM process WHERE pid >= 1000"), Texts{"1002"});
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM process_socket WHERE process_id = 1002"), Texts{"10"});
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT hdds_pid FROM ccu_hdds_sockets WHERE hdds_pid >= 1000"), Texts{"1002"});
    EXPECT_EQ(columnOnFile(dbFile(), "SELECT count(*) FROM process_socket WHERE process_id IN (1001, 1003, 1005)"),
              Texts{"0"});
}

TEST(RegistrationLogFile, TheLastPathPartBecomesTheNameAndSuffix)
{
    struct Case
    {
        const char *legend;
        const char *arguments;
        const char *rewritten;
    };
    // The text is trimmed of blanks, tabs and line ends. After -logfile, the last path part, found
    // after the last slash or backslash or else after the last blank, becomes the name plus the
    // suffix, and anything after the path is dropped. " -logfile " only trims to "-logfile".
    const Case cases[] = {
        {"after the last slash", "-v -logfile C:/hyxdata/log/generic_dds.log", "-v -logfile C:/hyxdata/log/N_dds.log"},
        {"later arguments are lost", "-logfile C:/log/x.log -v", "-logfile C:/log/N_dds.log"},
        {"backslashes, trimmed", " \t-logfile D:\\logs\\old_dds.log\r\n", "-logfile D:\\logs\\N_dds.log"},
        {"after the last blank without a separator", "-v -logfile x.log", "-v -logfile N_dds.log"},
        {"without -logfile only trimmed", "\n -v -o C:/x/y \r", "-v -o C:/x/y"},
        {"-logfile alone", " -logfile ", "-logfile"},
        {"blanks only", " \t\r\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        // Name "N" and suffix "_dds.log" give, for example, C:/log/x.log becoming
        // C:/log/N_dds.log.
        EXPECT_EQ(registration::rewriteLogFileArgument(c.arguments, "N", "_dds.log"), c.rewritten);
    }
}

} // namespace
