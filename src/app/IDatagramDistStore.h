#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One datagram-distribution row of a sounder's DDS.
struct tagDatagramDistEntry
{
    std::uint32_t conf_id = 0;
    std::uint32_t soundertype = 0;
    std::uint32_t serialnumber = 0;
    QString datagram;
    QString ip;
    std::uint32_t port = 0;
    std::int32_t udp_tcp = 0;
    std::int32_t distr_mode = 0;
    std::int32_t distr_param = 0;
    std::int32_t intern = 0;
};

// The distribution rows the hub reports and replaces for sentence 471; the
// database operations object answers them. 0 = success, -1 = failure.
class IDatagramDistStore
{
public:
    virtual ~IDatagramDistStore() = default;
    virtual int readDatagramDist(int soundertype, int serialnumber, std::vector<tagDatagramDistEntry> &entries) = 0;
    virtual int deleteDatagramDist(int soundertype, int serialnumber) = 0;
    virtual int insertDatagramDist(const tagDatagramDistEntry &entry) = 0;
};
