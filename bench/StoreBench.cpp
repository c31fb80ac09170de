// The database side of the executive under Google Benchmark, on a real suite
// folder: token lookups in a cache of 500 tokens, and detection (with the
// registration of the new sounders) of a processing-unit list of 32 units.
//
// Runs on the suite folder its environment names (ProgramData, ODBCSYSINI,
// ODBCINI, TEMP), as scripts/bench.sh sets it up: source the env file of a
// folder made by scripts/make-suite-folder.sh, then run this program. It
// changes that folder's database and token caches.
#include "corvane-sim/SimSentences.h"
#include "db/CDBoperations.h"
#include "db/CGetToken.h"
#include "protocol/DatagramSender.h"
#include "sounders/relays/CRelaySenders.h"
#include "sounders/detection/CSounderDetection.h"
#include "sounders/status/CSounderStatusMap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTokens = 500;
constexpr int kUnits = 32;

// Messages are built as in the program, but not written: the figures are the
// store's and detection's, not the terminal's.
void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

QString path(const std::string &file)
{
    return QFile::decodeName(file.c_str());
}

// Every file whose name starts with the cache's (the cache and any save left
// aside), so that a store starts from the database.
void removeCache(const CGetToken::Files &files)
{
    const QString cache = path(files.cache);
    const QDir folder = QFileInfo(cache).dir();
    for (const QString &name : folder.entryList({QFileInfo(cache).fileName() + "*"}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
}

// The token bench's own cache, lock and missing list beside the suite's, so
// that detection's store and this one never meet.
CGetToken::Files tokenBenchFiles()
{
    CGetToken::Files files = CGetToken::Files::standard();
    const QString folder = QFileInfo(path(files.cache)).dir().filePath("tokenbench");
    QDir().mkpath(folder);
    files.cache = QFile::encodeName(folder + "/HYXTokens.json").toStdString();
    files.lock = QFile::encodeName(folder + "/token.lck").toStdString();
    files.missing = QFile::encodeName(folder + "/missingtokens.txt").toStdString();
    return files;
}

// Two stores on one cache: the one that looks up, and another that changes
// tokens as another suite process would (its saves replace the file by rename,
// as every process's do). The cache holds exactly kTokens tokens.
struct TokenStores
{
    std::unique_ptr<CGetToken> reader;
    std::unique_ptr<CGetToken> other;
    std::string error;

    TokenStores()
    {
        const CGetToken::Files files = tokenBenchFiles();
        removeCache(files);
        reader = std::make_unique<CGetToken>(files);
        int count = int(reader->tokens().size());
        if (count == 0) {
            error = "the token store read no tokens from the database";
            return;
        }
        // The counter the other store changes is one of the kTokens.
        if (reader->addToken("BENCH_COUNTER", 0, "bench") != 0) {
            error = "addToken failed";
            return;
        }
        for (int i = 0; int(reader->tokens().size()) < kTokens; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "BENCH_TOKEN_%03d", i);
            if (reader->addToken(name, i, "bench") != 0) {
                error = "addToken failed";
                return;
            }
        }
        count = int(reader->tokens().size());
        if (count != kTokens)
            error = "the cache holds " + std::to_string(count) + " tokens, not " + std::to_string(kTokens);
        other = std::make_unique<CGetToken>(files);
    }
};

TokenStores &tokenStores()
{
    static TokenStores stores;
    return stores;
}

void TokenLookupUnchanged(benchmark::State &state)
{
    TokenStores &stores = tokenStores();
    if (!stores.error.empty()) {
        state.SkipWithError(stores.error.c_str());
        return;
    }
    for (auto _ : state) {
        const int value = stores.reader->getTokValueInt("BENCH_TOKEN_250");
        if (value != 250) {
            state.SkipWithError("the lookup gave a wrong value");
            break;
        }
    }
}

// Another process changes a token between two lookups; each lookup must see
// the new value.
void TokenLookupChanged(benchmark::State &state)
{
    TokenStores &stores = tokenStores();
    if (!stores.error.empty()) {
        state.SkipWithError(stores.error.c_str());
        return;
    }
    int counter = stores.other->getTokValueInt("BENCH_COUNTER");
    for (auto _ : state) {
        state.PauseTiming();
        ++counter;
        const bool changed = stores.other->setToken("BENCH_COUNTER", counter) == 0;
        state.ResumeTiming();
        const int seen = stores.reader->getTokValueInt("BENCH_COUNTER");
        if (!changed || seen != counter) {
            state.SkipWithError(changed ? "the lookup missed the other process's change" : "setToken failed");
            break;
        }
    }
}

// The network as far as detection is concerned: sends are counted, not made.
class CountingSender : public IDatagramSender
{
public:
    void sendDatagram(std::string_view, const std::string &, std::uint16_t) override { ++sent; }
    long sent = 0;
};

// Sentence 12 with kUnits units: the simulator's two demo units, each made
// into kUnits / 2 units of its kind with serial numbers and addresses of
// their own.
std::string listOfUnits()
{
    auto replaceAll = [](std::string text, const std::string &from, const std::string &to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    const std::vector<std::string> demo = sim::demoSounderItems();
    const char *const demoSerials[] = {"1187", "305"};
    std::vector<std::string> items;
    for (int k = 0; k < kUnits; ++k) {
        const int kind = k % 2;
        const std::string serial = std::to_string(2000 + k);
        std::string item = demo[std::size_t(kind)];
        item = replaceAll(item, std::string("_") + demoSerials[kind], "_" + serial);
        item = replaceAll(item, std::string("SYSTEM_ID=") + demoSerials[kind], "SYSTEM_ID=" + serial);
        item = replaceAll(item, "192.168.10.", "192.168." + std::to_string(20 + k) + ".");
        item = replaceAll(item, "239.192.10.", "239.192." + std::to_string(20 + k) + ".");
        items.push_back(item);
    }
    return sim::puListSentence(items);
}

// The parts detection works on, connected to the suite folder's database as
// the executive connects.
struct DetectionParts
{
    CountingSender sender;
    std::unique_ptr<CDBoperations> db;
    std::unique_ptr<CGetToken> tokens;
    std::unique_ptr<CSounderStatusMap> map;
    std::unique_ptr<CRelaySenders> relays;
    std::unique_ptr<CSounderDetection> detection;
    std::string error;

    DetectionParts()
    {
        db = std::make_unique<CDBoperations>("Corvane");
        if (db->connect("OHYXDB", "hyxuser", "quenby5") != 0) {
            error = "cannot connect to OHYXDB";
            return;
        }
        tokens = std::make_unique<CGetToken>(CGetToken::Files::standard());
        map = std::make_unique<CSounderStatusMap>(*db);
        relays = std::make_unique<CRelaySenders>(sender, nullptr, nullptr);
        detection = std::make_unique<CSounderDetection>(*map, *relays, *db, *tokens, tagDetectionHooks{});
    }

    ~DetectionParts()
    {
        detection.reset();
        relays.reset();
        map.reset();
        tokens.reset();
        db.reset();
    }
};

// The database as make-suite-folder.sh made it, kept aside at the start.
struct PristineDatabase
{
    QString database;
    QString pristine;

    PristineDatabase()
    {
        database = path(CGetToken::Files::standard().database);
        pristine = database + ".bench-pristine";
        QFile::remove(pristine);
        QFile::copy(database, pristine);
    }

    // Puts it back, with no token cache: the next store builds it from there.
    bool restore() const
    {
        QFile::remove(database);
        QFile::remove(database + "-journal");
        removeCache(CGetToken::Files::standard());
        return QFile::copy(pristine, database);
    }
};

PristineDatabase &pristineDatabase()
{
    static PristineDatabase database;
    return database;
}

// One list through detection when none of its units is known: each is
// registered (template processes, sockets, datagram rows) and announced.
void DetectionNew(benchmark::State &state)
{
    const QByteArray list = QByteArray::fromStdString(listOfUnits());
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<DetectionParts> parts;
        if (!pristineDatabase().restore()) {
            state.SkipWithError("cannot restore the database");
            break;
        }
        parts = std::make_unique<DetectionParts>();
        if (!parts->error.empty()) {
            state.SkipWithError(parts->error.c_str());
            break;
        }
        state.ResumeTiming();
        parts->detection->onDetectedSounders(list, true);
        state.PauseTiming();
        const int found = int(parts->map->size());
        parts.reset();
        state.ResumeTiming();
        if (found != kUnits) {
            state.SkipWithError(("detection kept " + std::to_string(found) + " units").c_str());
            break;
        }
    }
}

// The same list again once every unit is registered.
void DetectionKnown(benchmark::State &state)
{
    const QByteArray list = QByteArray::fromStdString(listOfUnits());
    if (!pristineDatabase().restore()) {
        state.SkipWithError("cannot restore the database");
        return;
    }
    DetectionParts parts;
    if (!parts.error.empty()) {
        state.SkipWithError(parts.error.c_str());
        return;
    }
    parts.detection->onDetectedSounders(list, true);
    for (auto _ : state) {
        parts.detection->onDetectedSounders(list, true);
        if (int(parts.map->size()) != kUnits) {
            state.SkipWithError("detection lost units");
            break;
        }
    }
}

} // namespace

BENCHMARK(TokenLookupUnchanged)->Name("TokenLookup500/unchanged")->Unit(benchmark::kMicrosecond);
BENCHMARK(TokenLookupChanged)->Name("TokenLookup500/changed")->Unit(benchmark::kMicrosecond);
BENCHMARK(DetectionNew)->Name("Detection32/new")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(DetectionKnown)->Name("Detection32/known")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    for (const char *name : {"ProgramData", "ODBCSYSINI", "ODBCINI", "TEMP"}) {
        if (qEnvironmentVariableIsEmpty(name)) {
            std::fprintf(stderr,
                         "corvane_bench_store: %s is not set; source the env file of a folder made by "
                         "scripts/make-suite-folder.sh (scripts/bench.sh does)\n",
                         name);
            return 2;
        }
    }
    // Detection's own choices that the environment could change.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *name : {"SKIPPUTST", "GUIREPORT", "userdomain"})
        qunsetenv(name);
    QCoreApplication application(argc, argv);
    qInstallMessageHandler(dropMessages);
    pristineDatabase();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
