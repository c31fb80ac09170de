/*
 * Opens a transaction by turning auto-commit off, only when it was on; commit, called directly or
 * by the destructor, commits once, rolls back on failure and turns auto-commit back on.
 */
#include "db/CDBbatch.h"

#include "db/CDBoperations.h"

CDBbatch::CDBbatch(CDBoperations &ops)
    : m_ops(ops)
{
    bool autoCommit = false;
    if (m_ops.getAutoCommit(autoCommit) == 0 && autoCommit)
        m_open = m_ops.setAutoCommitOff() == 0;
}

CDBbatch::~CDBbatch()
{
    commit();
}

int CDBbatch::commit()
{
    if (!m_open)
        return 0;
    m_open = false;
    int result = m_ops.commitTransaction();
    if (result != 0)
        m_ops.rollbackTransaction();
    if (m_ops.setAutoCommitOn() != 0)
        result = -1;
    return result;
}
