// The counters new ids and ports are drawn from, read and written once per
// registration transaction.
#include "db/CDBregistrationSteps.h"

#include "db/CDBoperations.h"

#include <cstdio>

namespace registration {
namespace {

// The three statement texts of one counter: `read` gives its current value, `readIncrement` gives
// its step, and `advance` moves the stored value on by `%d` steps. `Columns` is indexed by
// `ECounter`.
struct tagCounterColumns
{
    const char *read;
    const char *readIncrement;
    // `%d` becomes a bound parameter when `write` runs this text through the pattern form of
    // `runStatement`, and it receives the number of values drawn.
    const char *advance;
};

// The counters' own statements, one text each, so that each is prepared once.
const tagCounterColumns Columns[CCounterDraws::CounterCount] = {
    {"SELECT DISTINCT curr_port FROM inst_sounders;", "SELECT DISTINCT curr_port_incr FROM inst_sounders;",
     "UPDATE inst_sounders SET curr_port = curr_port + %d * (SELECT DISTINCT curr_port_incr FROM inst_sounders);"},
    {"SELECT DISTINCT curr_proc_id FROM inst_sounders;", "SELECT DISTINCT curr_proc_incr FROM inst_sounders;",
     "UPDATE inst_sounders SET curr_proc_id = curr_proc_id + %d * (SELECT DISTINCT curr_proc_incr FROM "
     "inst_sounders);"},
    {"SELECT DISTINCT curr_socket_id FROM inst_sounders;", "SELECT DISTINCT curr_socket_incr FROM inst_sounders;",
     "UPDATE inst_sounders SET curr_socket_id = curr_socket_id + %d * (SELECT DISTINCT curr_socket_incr FROM "
     "inst_sounders);"},
    {"SELECT DISTINCT curr_datagram_id FROM inst_sounders;",
     "SELECT DISTINCT curr_datagram_id_incr FROM inst_sounders;",
     "UPDATE inst_sounders SET curr_datagram_id = curr_datagram_id + %d * (SELECT DISTINCT curr_datagram_id_incr "
     "FROM inst_sounders);"},
};

// 1 with the value, 0 (after the no-data message) without a row, -1 when
// the statement failed.
int readCounterValue(CDBoperations &ops, const char *sql, int &value)
{
    // A statement failure comes back as -1 and passes through unchanged. Only the no-row case
    // prints here.
    const int found = ops.execScalar(sql, value);
    if (found == 0)
        std::fprintf(stderr, "SQLite statement %s: \nreturned no data.", sql);
    return found;
}

} // namespace

// The first draw of a counter reads its value and its increment from the table and keeps them.
// Later draws count on in memory without touching the database. Example: stored 5000 with
// increment 2, three draws return 5000, 5002 and 5004, leaving next at 5006 and drawn at 3. If
// either read gives no row or fails, `Unavailable` is returned and `loaded` stays false, so the
// next draw reads the table again.
int CCounterDraws::draw(ECounter counter)
{
    if (!m_state.loaded[counter]) {
        int value = Unavailable;
        int increment = 0;
        if (readCounterValue(m_ops, Columns[counter].read, value) != 1
            || readCounterValue(m_ops, Columns[counter].readIncrement, increment) != 1)
            return Unavailable;
        m_state.loaded[counter] = true;
        m_state.next[counter] = value;
        m_state.increment[counter] = increment;
        m_state.drawn[counter] = 0;
    }
    const int value = m_state.next[counter];
    m_state.next[counter] += m_state.increment[counter];
    ++m_state.drawn[counter];
    return value;
}

// Stores in one statement per counter what the draws used. With 3 draws and increment 2, the
// stored value grows by 3 * 2 = 6, which matches the cached next value. Counters never loaded or
// not drawn since the last write are skipped. A failed counter makes the result -1 but does not
// stop the others. It keeps its drawn count, so a later write adds it again.
int CCounterDraws::write()
{
    int result = 0;
    for (int counter = 0; counter < CounterCount; ++counter) {
        if (!m_state.loaded[counter] || m_state.drawn[counter] == 0)
            continue;
        if (runStatement(m_ops, Columns[counter].advance, {m_state.drawn[counter]}) != 0)
            result = -1;
        else
            m_state.drawn[counter] = 0;
    }
    return result;
}

} // namespace registration
