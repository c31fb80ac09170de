/*
 * Converts sounder status records to and from their stored row form, clears the runtime part of a
 * record, and names a sounder as text. toStatusRow and assignStatusRow copy one field list in
 * opposite directions. A field added to one must be added to the other, or a save followed by a
 * load loses it. Text fields leave as plain strings through str(). They come back through
 * CBoundedText assignment, which cuts them at their field length and at a zero byte.
 * resetRuntimeState is the step CSounderStatusMap::resetRuntimeStates applies to each record
 * before saving.
 */
#include "sounders/status/SounderStatus.h"

std::string sounderIdText(const tagSEchosounderId &id)
{
    // For example, type 7 and serial 1234 give "7_1234". A negative number keeps its minus sign,
    // as in "7_-1".
    return std::to_string(id.soundertype) + "_" + std::to_string(id.serialnumber);
}

void resetRuntimeState(tagSESounderStat &r)
{
    // bist99 is not among the fields cleared, so a self-test marker that a sounder turned off
    // stays off after a reset.
    r.started = false;
    r.initSounderStart = false;
    r.pinging = false;
    r.pingStatus = false;
    r.initialPingCnt = 0;
    r.logging = false;
    r.wcol_logging = false;
    r.stave_logging = false;
    r.error = 0;
    r.ping_error = 0;
    r.trans = 0;
    r.prev_pinging = 0;
    r.logging_only_mode = false;
    r.pu_drop_status = false;
}

tagSounderStatusRow toStatusRow(const tagSESounderStat &r)
{
    tagSounderStatusRow row;
    // The text is at most 51 characters, because assignment to the record already cut it.
    row.name = r.name.str();
    row.soundertype = r.soundertype;
    row.serialnumber = r.serialnumber;
    row.headno = r.headno;
    row.ip = r.ip.str();
    row.port = r.port;
    // Numeric and flag fields are copied unchanged. The types are the record's, so no range check
    // happens here.
    row.system_descr = r.system_descr;
    row.bist99 = r.bist99;
    row.started = r.started;
    row.initSounderStart = r.initSounderStart;
    row.pinging = r.pinging;
    row.pingStatus = r.pingStatus;
    row.initialPingCnt = r.initialPingCnt;
    row.logging = r.logging;
    row.wcol_logging = r.wcol_logging;
    row.stave_logging = r.stave_logging;
    row.error = r.error;
    row.ping_error = r.ping_error;
    row.trans = r.trans;
    row.prev_pinging = r.prev_pinging;
    row.tx_arraysize = r.tx_arraysize;
    row.rx_arraysize = r.rx_arraysize;
    row.tx1_serno = r.tx1_serno;
    row.tx2_serno = r.tx2_serno;
    row.tx3_serno = r.tx3_serno;
    row.rx1_serno = r.rx1_serno;
    row.rx2_serno = r.rx2_serno;
    row.rx3_serno = r.rx3_serno;
    row.rx4_serno = r.rx4_serno;
    row.dummy_es = r.dummy_es;
    row.logging_only_mode = r.logging_only_mode;
    // The descriptor text can reach 2999 characters.
    row.str_system_descr = r.str_system_descr.str();
    row.mcast_log = r.mcast_log.str();
    row.multisocket = r.multisocket;
    row.pu_drop_status = r.pu_drop_status;
    return row;
}

void assignStatusRow(tagSESounderStat &r, const tagSounderStatusRow &row)
{
    // Assigning the row's string to a bounded field cuts it. A stored name longer than 51
    // characters, or one holding a zero byte, comes back shorter than it was stored.
    r.name = row.name;
    r.soundertype = row.soundertype;
    r.serialnumber = row.serialnumber;
    r.headno = row.headno;
    r.ip = row.ip;
    r.port = row.port;
    r.system_descr = row.system_descr;
    r.bist99 = row.bist99;
    r.started = row.started;
    r.initSounderStart = row.initSounderStart;
    r.pinging = row.pinging;
    r.pingStatus = row.pingStatus;
    r.initialPingCnt = row.initialPingCnt;
    r.logging = row.logging;
    r.wcol_logging = row.wcol_logging;
    r.stave_logging = row.stave_logging;
    r.error = row.error;
    r.ping_error = row.ping_error;
    r.trans = row.trans;
    r.prev_pinging = row.prev_pinging;
    r.tx_arraysize = row.tx_arraysize;
    r.rx_arraysize = row.rx_arraysize;
    r.tx1_serno = row.tx1_serno;
    r.tx2_serno = row.tx2_serno;
    r.tx3_serno = row.tx3_serno;
    r.rx1_serno = row.rx1_serno;
    r.rx2_serno = row.rx2_serno;
    r.rx3_serno = row.rx3_serno;
    r.rx4_serno = row.rx4_serno;
    r.dummy_es = row.dummy_es;
    r.logging_only_mode = row.logging_only_mode;
    r.str_system_descr = row.str_system_descr;
    // Limited to 49 characters. loadESStatusMap overwrites this afterwards with the distribution
    // settings when they can be read.
    r.mcast_log = row.mcast_log;
    r.multisocket = row.multisocket;
    r.pu_drop_status = row.pu_drop_status;
}
