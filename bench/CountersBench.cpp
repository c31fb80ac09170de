// What the traffic counters add to every datagram the hub relays, under
// Google Benchmark: the counting the input port and the sender do for one
// received sentence that makes one send, as the hub does it at saturation.
// scripts/bench.sh sets the figure beside the processor time Corvane spends
// on a datagram at saturation; their quotient is the counters' share of it.
#include "diag/TrafficCounters.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint16_t InputPort = 14814;
constexpr std::uint16_t CcuPort = 4002;
constexpr int Sentence = 71;
constexpr std::size_t Bytes = 60;

// Peers: one, as in a flood from one sender, or a vessel's handful taking
// turns datagram by datagram, the worst case of the peer lookup.
std::vector<diag::tagPeerKey> peers(benchmark::State &state)
{
    std::vector<diag::tagPeerKey> keys(std::size_t(state.range(0)));
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = diag::tagPeerKey::ipv4(0x7f000001u + std::uint32_t(i));
    return keys;
}

// One datagram after another through the counters, from peers taking turns;
// outcome is what the hub does with it once it is named.
template <typename Outcome>
void countDatagrams(benchmark::State &state, Outcome outcome)
{
    diag::CTrafficCounters counters({InputPort, CcuPort});
    const int slot = counters.portSlot(InputPort);
    const auto keys = peers(state);
    std::size_t next = 0;
    for (auto _ : state) {
        const diag::CTrafficCounters::CScope scope(&counters, slot, keys[next], Bytes);
        counters.classify(Sentence);
        outcome(counters);
        next = (next + 1) % keys.size();
    }
    benchmark::DoNotOptimize(counters.snapshot());
    state.SetItemsProcessed(state.iterations());
}

// A relayed datagram: sent once.
void RelayedDatagram(benchmark::State &state)
{
    countDatagrams(state, [](diag::CTrafficCounters &counters) { counters.sent(Bytes, true); });
}
BENCHMARK(RelayedDatagram)->Arg(1)->Arg(8);

// A dropped one: refused.
void DroppedDatagram(benchmark::State &state)
{
    countDatagrams(state, [](diag::CTrafficCounters &counters) { counters.drop(diag::EDrop::UnknownId); });
}
BENCHMARK(DroppedDatagram)->Arg(1)->Arg(8);

} // namespace

BENCHMARK_MAIN();
