#pragma once

class CDBoperations;

// The statements of one piece of work (a processing unit's descriptor list)
// committed together: the file is synced once at the end rather than after
// every statement. The batch does not nest: an inner one on a connection
// that is already in a transaction leaves the outer one to commit. A
// registration on the direct handle in between commits what came before it;
// the statements after it form the rest of the batch. A commit that fails is
// rolled back, so that the connection never stays inside the transaction.
class CDBbatch
{
public:
    explicit CDBbatch(CDBoperations &ops);
    ~CDBbatch();
    CDBbatch(const CDBbatch &) = delete;
    CDBbatch &operator=(const CDBbatch &) = delete;

    // Commits now; 0 on success or when this batch holds no transaction.
    int commit();

private:
    CDBoperations &m_ops;
    bool m_open = false;
};
