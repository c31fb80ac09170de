// The version row of the system database: the first query of the start-up,
// whose failure ends it.
#include "db/CDBoperations.h"

#include "db/CDBstatement.h"

namespace {
constexpr std::size_t VersionNameBuffer = 200;
constexpr int VersionColumns = 2;
}

int CDBoperations::readDbVersion(std::uint32_t &version, std::string &name)
{
    if (!isConnected())
        return -1;

    CDBstatement statement(*this, "SELECT current_version,current_versionname FROM hyx_version");
    std::uint32_t rowVersion = 0;
    std::string rowName;
    int columns = 0;
    if (statement.allocate() != 0 || statement.bindColumn(rowVersion) != 0
        || statement.bindColumn(rowName, VersionNameBuffer) != 0 || statement.execute() != 0
        || statement.columnCount(columns, VersionColumns) != 0)
        return -1;

    // Several rows are possible; the last one is the version in force.
    std::uint32_t lastVersion = 0;
    std::string lastName;
    for (;;) {
        const int fetched = statement.fetch();
        if (fetched < 0)
            return -1;
        if (fetched == 0)
            break;
        lastVersion = rowVersion;
        lastName = rowName;
    }
    version = lastVersion;
    name = lastName;
    return 0;
}
