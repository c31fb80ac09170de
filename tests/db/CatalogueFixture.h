#pragma once

// A query object connected to a fresh database made from data/, and the rows
// a case needs beyond the demo content.

#include "DbSuiteFolder.h"
#include "support/StderrCapture.h"

#include "db/CDBoperations.h"

#include <memory>
#include <string>

class CatalogueTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        m_ops = std::make_unique<CDBoperations>("Corvane");
        CStderrCapture quiet;
        ASSERT_EQ(m_ops->connect("OHYXDB", "hyxuser", "quenby5"), 0);
        ASSERT_TRUE(m_ops->hasDirectHandle());
    }

    CDBoperations &db() { return *m_ops; }

    // What the query object wrote to its debug file in this case.
    static std::string debugText() { return fileText(temp() + "/db_Corvane_0.txt"); }

    // A registered sounder as registration leaves it: a DDS process "DDS_"
    // + name with pid ddsPid, its HDDS "HDDS_" + name with pid ddsPid + 1,
    // their parameter rows and the communication process's sockets toward the HDDS.
    static void addSounder(int ddsPid, int type, int serial, const std::string &name)
    {
        const std::string dds = std::to_string(ddsPid);
        const std::string hdds = std::to_string(ddsPid + 1);
        sqlOnFile(dbFile(), "INSERT INTO process(pid, processname) VALUES(" + dds + ", 'DDS_" + name + "'), (" + hdds
                                + ", 'HDDS_" + name + "');"
                                + "INSERT INTO dds_parameters(id, soundertype, serialnumber, rawdata_location, "
                                  "comment) VALUES("
                                + dds + ", " + std::to_string(type) + ", " + std::to_string(serial)
                                + ", 'C:/hyxdata/raw/', 'sounder " + name + "');"
                                + "INSERT INTO hdds_parameters(id, dds_process_id, hdds_path, hdds_argument_str) "
                                  "VALUES("
                                + hdds + ", " + dds + ", 'HDDS.exe', '-name HDDS_" + name + "');"
                                + "INSERT INTO ccu_hdds_sockets(ccu_pid, hdds_pid, hdds_send_socket_id, "
                                  "hdds_recv_socket_id) VALUES(1, "
                                + hdds + ", 110, 112);");
    }

    std::unique_ptr<CDBoperations> m_ops;
};
