#pragma once

#include "app/IDatagramDistStore.h"

class CDBoperations;

// The distribution rows of sentence 471, read and replaced through the
// executive's database operations object.
class CDatagramDistDb : public IDatagramDistStore
{
public:
    explicit CDatagramDistDb(CDBoperations &db)
        : m_db(db)
    {
    }

    int readDatagramDist(int soundertype, int serialnumber, std::vector<tagDatagramDistEntry> &entries) override;
    int deleteDatagramDist(int soundertype, int serialnumber) override;
    int insertDatagramDist(const tagDatagramDistEntry &entry) override;

private:
    CDBoperations &m_db;
};
