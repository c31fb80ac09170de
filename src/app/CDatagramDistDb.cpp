#include "app/CDatagramDistDb.h"

#include "db/CDBoperations.h"

// The catalogue's distribution operations are not in the database layer yet;
// until they are, every request fails, which the hub answers with silence and
// no relay, never with a half-replaced distribution.

int CDatagramDistDb::readDatagramDist(int, int, std::vector<tagDatagramDistEntry> &entries)
{
    entries.clear();
    return -1;
}

int CDatagramDistDb::deleteDatagramDist(int, int)
{
    return -1;
}

int CDatagramDistDb::insertDatagramDist(const tagDatagramDistEntry &)
{
    return -1;
}
