/*
 * Stands in for the page interface the hub drives: each operation the hub calls appends one text
 * "op(arg|arg)" to calls, in call order, with texts as Latin-1 bytes and flags and numbers as
 * decimal digits, so a test compares the whole sequence with one expected list. Operations that
 * return a code look it up by name in results and answer 0 when none was set. Queries answer from
 * public fields the test fills beforehand and are not recorded. HubBench records the hub's signals
 * through record too, so they sit in the same list among the page calls.
 */
#pragma once

#include "pages/IPageInterface.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The page interface as the hub sees it: every operation the hub may call is
// written down as "op(arg|arg)" in call order (texts and bytes as the 8-bit
// bytes they carry), and the codes the handlers return are the test's choice.
class FakePage : public IPageInterface
{
public:
    // Plain strings so a test compares the list with a vector of literals; HubBench::clearRecords
    // empties it between steps.
    std::vector<std::string> calls;
    // Return code per operation name; absent means 0.
    std::map<std::string, int> results;

    // Default active sounder, answered by currentSounder, currentSounderName and
    // matchesActiveSounder until a test assigns another.
    QString activeName = QStringLiteral("ALPHA");
    tagSEchosounderId active{2040, 12};
    QStringList addresses;
    // Returned unchanged by buildSounderListText.
    QString sounderList = QStringLiteral(",");
    // Left empty, findSounderIdByName answers nullopt for every name.
    std::map<QString, tagSEchosounderId> sounderIds;
    // An interval never set reads as 0 through edgeInterval.
    std::map<EEdgeInterval, int> intervals;

    // Builds the string from the array's data and size, so zero bytes inside a datagram stay in
    // the recorded argument.
    static std::string bytes(const QByteArray &data) { return data.toStdString(); }
    // Characters outside Latin-1 do not keep their own bytes here, so expected texts should stay
    // within that range.
    static std::string bytes(const QString &text) { return text.toLatin1().toStdString(); }

    // Example: record("relayToEdge", {"A", "xy", "3"}) appends "relayToEdge(A|xy|3)";
    // record("generateNewLine") appends "generateNewLine()".
    void record(const std::string &op, const std::vector<std::string> &args = {})
    {
        std::string call = op + "(";
        for (std::size_t i = 0; i < args.size(); ++i)
            call += (i ? "|" : "") + args[i];
        calls.push_back(call + ")");
    }

    // Keyed by the bare operation name, so one entry sets the code for every call of that
    // operation in a run.
    int result(const std::string &op) const
    {
        const auto it = results.find(op);
        return it == results.end() ? 0 : it->second;
    }

    // Gives setEdgeInterval a readable first argument; "?" is reached only for a value outside the
    // four listed enumerators.
    static const char *intervalName(EEdgeInterval which)
    {
        switch (which) {
        case EEdgeInterval::General: return "General";
        case EEdgeInterval::Type7: return "Type7";
        case EEdgeInterval::Type11: return "Type11";
        case EEdgeInterval::Types1And2: return "Types1And2";
        }
        return "?";
    }

    // Fire-and-forget operations only record; nothing is sent anywhere.
    void sendQaMainappRT(const QString &text) override { record("sendQaMainappRT", {bytes(text)}); }
    void fnRelayToPUSide(const QString &text) override { record("fnRelayToPUSide", {bytes(text)}); }
    void relayToEdge(const QString &name, const QByteArray &data, int edgeType) override
    {
        record("relayToEdge", {bytes(name), bytes(data), std::to_string(edgeType)});
    }
    void sendToExternalGui(const QByteArray &datagram, bool suppress, bool alternativePort) override
    {
        record("sendToExternalGui", {bytes(datagram), std::to_string(suppress), std::to_string(alternativePort)});
    }
    void sendStatusItem(const QString &key, const QString &value, int number) override
    {
        record("sendStatusItem", {bytes(key), bytes(value), std::to_string(number)});
    }

    int decodeDatagram(const QByteArray &datagram, int length) override
    {
        // Records first, so the call is in the list even when the test makes it fail; with
        // results["decodeDatagram"] = 3 the hub sees 3.
        record("decodeDatagram", {bytes(datagram), std::to_string(length)});
        return result("decodeDatagram");
    }
    int onProcessCmd() override
    {
        record("onProcessCmd");
        return result("onProcessCmd");
    }
    // Not recorded; code 7 gives "error text 7", a text expected log lines can quote.
    QString getErrorText(int code) const override { return QStringLiteral("error text %1").arg(code); }

    void onDetectedSounders(const QByteArray &datagram, bool notEmpty) override
    {
        record("onDetectedSounders", {bytes(datagram), std::to_string(notEmpty)});
    }
    int onStartedSounders(const QByteArray &datagram, int length) override
    {
        record("onStartedSounders", {bytes(datagram), std::to_string(length)});
        return result("onStartedSounders");
    }
    int onPUStatus(const QByteArray &datagram, int length) override
    {
        record("onPUStatus", {bytes(datagram), std::to_string(length)});
        return result("onPUStatus");
    }
    bool onSounderStarted(const QByteArray &datagram, int size) override
    {
        // Always true whatever results holds; the same goes for updateMcastInfo.
        record("onSounderStarted", {bytes(datagram), std::to_string(size)});
        return true;
    }
    int onPingSentence(const QByteArray &datagram, int length) override
    {
        record("onPingSentence", {bytes(datagram), std::to_string(length)});
        return result("onPingSentence");
    }
    int onSounderAddressedCommand(const QByteArray &datagram, int length) override
    {
        record("onSounderAddressedCommand", {bytes(datagram), std::to_string(length)});
        return result("onSounderAddressedCommand");
    }
    int generateNewLine() override
    {
        record("generateNewLine");
        return result("generateNewLine");
    }
    bool updateMcastInfo(const QByteArray &datagram, bool force) override
    {
        record("updateMcastInfo", {bytes(datagram), std::to_string(force)});
        return true;
    }
    void reloadESStatusMap() override { record("reloadESStatusMap"); }
    void resetRuntimeStates() override { record("resetRuntimeStates"); }
    void saveESStausMap() override { record("saveESStausMap"); }
    // Not recorded, since it only reports state.
    QString buildSounderListText() const override { return sounderList; }

    // Each controller handler only records the datagram it was handed.
    void onControllerR00(const QByteArray &datagram) override { record("onControllerR00", {bytes(datagram)}); }
    void onControllerR10(const QByteArray &datagram) override { record("onControllerR10", {bytes(datagram)}); }
    void onControllerR12(const QByteArray &datagram) override { record("onControllerR12", {bytes(datagram)}); }
    void onControllerR14(const QByteArray &datagram) override { record("onControllerR14", {bytes(datagram)}); }
    void onControllerR20(const QByteArray &datagram) override { record("onControllerR20", {bytes(datagram)}); }

    // State queries stay out of calls, so the list holds operations only.
    tagSEchosounderId currentSounder() const override { return active; }
    QString currentSounderName() const override { return activeName; }
    // The family rule is the model table's business; here only the exact sounder matches.
    bool matchesActiveSounder(int soundertype, int serialnumber) const override
    {
        // With the defaults, (2040, 12) matches and (2040, 13) does not.
        return soundertype == active.soundertype && serialnumber == active.serialnumber;
    }
    std::optional<tagSEchosounderId> findSounderIdByName(const QString &name) const override
    {
        // Exact key match on the name.
        const auto it = sounderIds.find(name);
        return it == sounderIds.end() ? std::nullopt : std::optional<tagSEchosounderId>(it->second);
    }
    QStringList puAddresses() const override { return addresses; }

    int edgeInterval(EEdgeInterval which) const override
    {
        const auto it = intervals.find(which);
        return it == intervals.end() ? 0 : it->second;
    }
    void setEdgeInterval(EEdgeInterval which, int ms) override
    {
        // A call with Type7 and 500 records "setEdgeInterval(Type7|500)" and then stores the
        // value, so a later edgeInterval(Type7) answers 500.
        record("setEdgeInterval", {intervalName(which), std::to_string(ms)});
        intervals[which] = ms;
    }

    int startCCU(bool supervised) override
    {
        // Always 0, not taken from results; the flag is recorded as "1" or "0".
        record("startCCU", {std::to_string(supervised)});
        return 0;
    }
    int startWebServer(bool supervised) override
    {
        record("startWebServer", {std::to_string(supervised)});
        return 0;
    }
    void startSsvProcess() override { record("startSsvProcess"); }
};
