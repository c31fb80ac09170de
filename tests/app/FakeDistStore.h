#pragma once

#include "app/IDatagramDistStore.h"

#include <string>
#include <vector>

// Distribution rows in memory. Every operation is written down as text, and
// each can be made to fail.
class FakeDistStore : public IDatagramDistStore
{
public:
    std::vector<std::string> calls;
    std::vector<tagDatagramDistEntry> rows; // what a read answers
    int readResult = 0;
    int deleteResult = 0;
    // Inserts of rows whose datagram name is this fail.
    QString failInsertOf;

    int readDatagramDist(int soundertype, int serialnumber, std::vector<tagDatagramDistEntry> &entries) override
    {
        calls.push_back("read " + std::to_string(soundertype) + "_" + std::to_string(serialnumber));
        if (readResult == 0)
            entries = rows;
        return readResult;
    }

    int deleteDatagramDist(int soundertype, int serialnumber) override
    {
        calls.push_back("delete " + std::to_string(soundertype) + "_" + std::to_string(serialnumber));
        return deleteResult;
    }

    // "insert type_serial conf;datagram;mode;param;ip:port transport intern"
    int insertDatagramDist(const tagDatagramDistEntry &e) override
    {
        calls.push_back("insert " + std::to_string(e.soundertype) + "_" + std::to_string(e.serialnumber) + " "
                        + std::to_string(e.conf_id) + ";" + e.datagram.toStdString() + ";"
                        + std::to_string(e.distr_mode) + ";" + std::to_string(e.distr_param) + ";"
                        + e.ip.toStdString() + ":" + std::to_string(e.port) + " " + std::to_string(e.udp_tcp)
                        + " " + std::to_string(e.intern));
        return !failInsertOf.isEmpty() && e.datagram == failInsertOf ? -1 : 0;
    }
};
