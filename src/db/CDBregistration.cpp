// Echo-sounder registration and deletion: the transactions around the
// procedures, the ODBC hand-over, and the counters new ids are drawn from.
#include "db/CDBoperations.h"

#include "db/CDBregistrationSteps.h"
#include "db/CDBstatement.h"
#include "db/InstantiableSounderTypes.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

using namespace registration;

namespace {

// One draw straight from the table: the value before the increment, so two
// draws never hand out the same id, and a failed increment still gives the
// value read.
int drawCounter(CDBoperations &ops, CCounterDraws::ECounter counter)
{
    CCounterDraws counters(ops);
    const int value = counters.draw(counter);
    if (available(value))
        counters.write();
    return value;
}

// Rolls back what the procedure wrote: a sounder is registered or deleted
// whole, or not at all.
void rollBack(CDBoperations &ops)
{
    if (runStatement(ops, "ROLLBACK TRANSACTION") != 0)
        writeMessage(AbortedMessage);
}

// Commits; a commit that fails (another process kept reading past the busy
// timeout) must not leave the shared handle inside the transaction, or every
// later statement of this process would join it.
int endTransaction(CDBoperations &ops)
{
    if (runStatement(ops, "END TRANSACTION") == 0)
        return 0;
    writeMessage(AbortedMessage);
    if (!sqlite3_get_autocommit(ops.directHandle()))
        rollBack(ops);
    return -1;
}

} // namespace

int CDBoperations::nextPort()
{
    return hasDirectHandle() ? drawCounter(*this, CCounterDraws::Port) : Unavailable;
}

int CDBoperations::nextProcessId()
{
    return hasDirectHandle() ? drawCounter(*this, CCounterDraws::ProcessId) : Unavailable;
}

int CDBoperations::nextSocketId()
{
    return hasDirectHandle() ? drawCounter(*this, CCounterDraws::SocketId) : Unavailable;
}

int CDBoperations::nextDatagramId()
{
    return hasDirectHandle() ? drawCounter(*this, CCounterDraws::DatagramId) : Unavailable;
}

int CDBoperations::instantiateEchoSounder(int type, int serial, const std::string &name,
                                          const std::string &ddsTemplateName)
{
    return instantiateEchoSounders({tagNewSounder{type, serial, name}}, ddsTemplateName).front();
}

std::vector<int> CDBoperations::instantiateEchoSounders(const std::vector<tagNewSounder> &sounders,
                                                        const std::string &ddsTemplateName)
{
    std::vector<int> results(sounders.size(), -1);
    if (!hasDirectHandle() || sounders.empty())
        return results;
    // IMMEDIATE takes the write lock at once, so no other process draws from
    // the counters between our draws.
    if (runStatement(*this, "BEGIN IMMEDIATE TRANSACTION") != 0) {
        writeMessage(AbortedMessage);
        return results;
    }
    // Nothing of the transaction is kept: every registration in it is lost.
    const auto abandon = [&] {
        rollBack(*this);
        for (std::size_t i = 0; i < sounders.size(); ++i) {
            if (isInstantiableSounderType(sounders[i].type))
                results[i] = -1;
        }
        return results;
    };

    CCounterDraws counters(*this);
    tagCloneTemplate from;
    bool haveTemplate = false;
    for (std::size_t i = 0; i < sounders.size(); ++i) {
        const tagNewSounder &s = sounders[i];
        if (!isInstantiableSounderType(s.type)) {
            results[i] = 0;
            continue;
        }
        if (!haveTemplate) {
            if (!readCloneTemplate(*this, ddsTemplateName, from))
                return abandon();
            haveTemplate = true;
        }
        // Each sounder is registered whole or not at all, whatever becomes
        // of the others.
        if (runStatement(*this, "SAVEPOINT registration") != 0) {
            writeMessage(AbortedMessage);
            return abandon();
        }
        const CCounterDraws::tagState before = counters.state();
        if (cloneEchoSounder(*this, from, counters, s.type, s.serial, s.name) == EProcedureEnd::Aborted) {
            if (runStatement(*this, "ROLLBACK TO SAVEPOINT registration") != 0) {
                writeMessage(AbortedMessage);
                return abandon();
            }
            counters.restore(before);
        } else {
            results[i] = 0;
        }
        if (runStatement(*this, "RELEASE SAVEPOINT registration") != 0) {
            writeMessage(AbortedMessage);
            return abandon();
        }
    }
    // Counters that do not move would hand the same ids out again.
    if (counters.write() != 0) {
        writeMessage(AbortedMessage);
        return abandon();
    }
    if (endTransaction(*this) != 0) {
        std::fill(results.begin(), results.end(), -1);
    }
    return results;
}

int CDBoperations::deleteEchoSounder(int type, int serial)
{
    if (type == 0 || serial == 0 || !hasDirectHandle())
        return -1;
    int ddsPid = Unavailable;
    if (lookup(*this,
               formatSql("SELECT pid FROM process, dds_parameters WHERE pid = dds_parameters.id AND "
                         "dds_parameters.soundertype = %d AND dds_parameters.serialnumber = %d;",
                         type, serial),
               ddsPid)
        != 0) {
        writeMessage(ContinueMessage);
        return -1;
    }
    if (!available(ddsPid))
        return -1;

    if (runStatement(*this, "BEGIN EXCLUSIVE TRANSACTION") != 0) {
        writeMessage(AbortedMessage);
        return -1;
    }
    int result = -1;
    if (isInstantiableSounderType(type)) {
        const EProcedureEnd end = deleteEchoSounderRows(*this, ddsPid);
        if (end == EProcedureEnd::Aborted) {
            rollBack(*this);
            return -1;
        }
        result = end == EProcedureEnd::Completed ? 0 : -1;
    }
    if (endTransaction(*this) != 0)
        return -1;
    return result;
}

int CDBoperations::instantiateSounder(int type, int serial, const std::string &name,
                                      const std::string &ddsTemplateName)
{
    return runWithDirectHandle(
        [&](sqlite3 *) { return instantiateEchoSounder(type, serial, name, ddsTemplateName); });
}

std::vector<int> CDBoperations::instantiateSounders(const std::vector<tagNewSounder> &sounders,
                                                    const std::string &ddsTemplateName)
{
    std::vector<int> results(sounders.size(), hasDirectHandle() ? -1 : 0);
    runWithDirectHandle([&](sqlite3 *) {
        results = instantiateEchoSounders(sounders, ddsTemplateName);
        return 0;
    });
    return results;
}

int CDBoperations::deleteSounderInstance(int type, int serial)
{
    if (!hasDirectHandle())
        return 0;
    const int deleted = runWithDirectHandle([&](sqlite3 *) { return deleteEchoSounder(type, serial); });
    // The installation's dummy sounder keeps its pseudo type whatever was deleted.
    if (execStatement(*this, "UPDATE dds_parameters SET soundertype = 19 where id = 14;") != 0)
        writeMessage("\n#####dummy_test aborted due to error!\n");
    return deleted < 0 ? -1 : 0;
}
