#include "tavin/core/signal.h"

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tavin::Connection;
using tavin::Scoped_connection;
using Int_signal = tavin::Signal<void(int)>;

TEST(Signal, RunsGroupsInAscendingOrderThenUngroupedInConnectionOrder) {
    Int_signal signal;
    std::string calls;
    auto record = [&calls](char c) { return [&calls, c](int) { calls += c; }; };
    signal.connect(record('u'));
    signal.connect(1, record('b'));
    signal.connect(0, record('a'));
    signal.connect(1, record('c'));
    signal.connect(record('v'));
    signal.connect(0, record('A'));
    signal(1);
    EXPECT_EQ(calls, "aAbcuv");
}

TEST(Signal, EmitExcludingSkipsOneConnectionForOneEmission) {
    Int_signal signal;
    std::vector<int> owner, other;
    Connection own = signal.connect(0, [&owner](int v) { owner.push_back(v); });
    signal.connect(1, [&other](int v) { other.push_back(v); });
    signal.emit_excluding(own.id(), 1);
    signal(2);
    EXPECT_EQ(owner, (std::vector<int>{2}));
    EXPECT_EQ(other, (std::vector<int>{1, 2}));
}

TEST(Signal, StandardExceptionDoesNotStopTheOthersOtherExceptionsEndTheEmission) {
    Int_signal signal;
    std::string calls;
    signal.connect([&](int) { calls += '1'; });
    signal.connect([&](int v) {
        if (v == 1) throw std::runtime_error("boom");
        if (v == 2) throw 42;
    });
    signal.connect([&](int) { calls += '3'; });
    EXPECT_NO_THROW(signal(1));
    EXPECT_EQ(calls, "13");
    EXPECT_THROW(signal(2), int);
    EXPECT_EQ(calls, "131");
}

TEST(Signal, ExpiredTrackedObjectEndsTheConnection) {
    Int_signal signal;
    auto tracked = std::make_shared<int>(0);
    int calls = 0;
    tavin::Slot<int> slot([&calls](int) { ++calls; });
    slot.track(tracked);
    Connection connection = signal.connect(std::move(slot));
    signal(1);
    tracked.reset();
    signal(2);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(connection.connected());
    EXPECT_EQ(signal.num_slots(), 0u);
}

TEST(Signal, ScopedConnectionDisconnectsOnDestructionAndAssignment) {
    Int_signal signal;
    int first = 0, second = 0;
    {
        Scoped_connection scoped = signal.connect([&first](int) { ++first; });
        signal(1);
        scoped = signal.connect([&second](int) { ++second; });
        signal(2);
        EXPECT_FALSE(signal.empty());
    }
    signal(3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(signal.empty());
}

TEST(Signal, SlotMayDisconnectItselfAndConnectOthersDuringEmission) {
    Int_signal signal;
    int calls = 0, late = 0;
    Connection self;
    self = signal.connect([&](int) {
        ++calls;
        self.disconnect();
        signal.connect([&late](int) { ++late; });
    });
    signal(1);  // the new slot is not part of this emission's snapshot
    signal(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(late, 1);
}

TEST(Signal, SlotMayDestroyTheSignalThatCallsIt) {
    auto signal = std::make_unique<Int_signal>();
    int after = 0;
    signal->connect([&signal](int) { signal.reset(); });
    signal->connect([&after](int) { ++after; });
    (*signal)(1);
    EXPECT_EQ(signal, nullptr);
    EXPECT_EQ(after, 0);
}

// An emission holds the list while more emissions than the taking count
// wraps at (2^16) take and give it back, then the list is replaced: it must
// live until the holding emission ends (ASan) and be freed then (LSan).
TEST(Signal, ListOutlivesItsReplacementWhileAnEmissionHoldsIt) {
    Int_signal signal;
    bool nested = false;
    int inner_calls = 0, after = 0;
    Connection first;
    first = signal.connect([&](int) {
        if (nested) {
            ++inner_calls;
            return;
        }
        nested = true;
        for (int i = 0; i < 70000; ++i) signal(0);
        first.disconnect();
    });
    signal.connect([&after](int) { ++after; });
    signal(1);
    EXPECT_EQ(inner_calls, 70000);
    EXPECT_EQ(after, 70001);
    signal(1);
    EXPECT_EQ(after, 70002);
    EXPECT_EQ(signal.num_slots(), 1u);
}

TEST(Signal, DestroyingTheSignalEndsItsConnections) {
    Connection connection;
    {
        Int_signal signal;
        connection = signal.connect([](int) {});
        EXPECT_TRUE(connection.connected());
    }
    EXPECT_FALSE(connection.connected());
    connection.disconnect();  // harmless
}

TEST(Signal, ConcurrentEmissionAndConnectionChurn) {
    Int_signal signal;
    std::atomic<long> sum{0};
    Scoped_connection base = signal.connect([&sum](int v) { sum += v; });
    std::atomic<bool> stop{false};
    std::vector<std::thread> emitters;
    for (int t = 0; t < 3; ++t)
        emitters.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) signal(1);
        });
    std::thread churn([&] {
        while (!stop) {
            auto tracked = std::make_shared<int>(0);
            tavin::Slot<int> slot([](int) {});
            slot.track(tracked);
            Scoped_connection c = signal.connect(1, std::move(slot));
            tracked.reset();
        }
    });
    for (auto& e : emitters) e.join();
    stop = true;
    churn.join();
    EXPECT_EQ(sum.load(), 6000);
}

// Emitters race a thread that connects a slot and ends it again, by each way
// a connection ends. Each emission passes the phase it saw before it began:
// 3k once slot k is connected, 3k+1 while it is being ended, 3k+2 once that
// returned (for a tracked object: once it was destroyed). An emission begun after slot k was connected and over before its
// end began must call it; one begun after its end returned must not.
TEST(Signal, EndedSlotIsNotCalledByLaterEmissionsConnectedOneIs) {
    using Phase_signal = tavin::Signal<void(int, long)>;
    enum class End { Disconnect, Scoped, Tracked };
    constexpr int emitter_count = 3;
    constexpr long cycles = 120;
    Phase_signal signal;
    std::atomic<long> phase{-1};
    std::atomic<bool> stop{false};
    std::array<std::atomic<long>, emitter_count> called_in{};
    std::array<std::atomic<long>, emitter_count> seen{};
    for (auto& s : seen) s = -1;
    std::atomic<int> late{0}, missed{0};

    std::vector<std::thread> emitters;
    for (int e = 0; e < emitter_count; ++e)
        emitters.emplace_back([&, e] {
            while (!stop.load()) {
                const long begun = phase.load();
                called_in[e] = -1;
                signal(e, begun);
                if (begun >= 0 && begun % 3 == 0 && phase.load() == begun && called_in[e].load() != begun) ++missed;
                seen[e] = begun;
            }
        });

    for (long k = 0; k < cycles; ++k) {
        // A stall is a cycle that makes no progress; the whole run may take
        // long on a loaded machine under a sanitizer (seen: 99 cycles in 20 s).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const End end = static_cast<End>(k % 3);
        // A tracked object ends the slot when it is destroyed, which an
        // emission holding it may delay past the reset.
        std::atomic<bool> destroyed{false};
        std::shared_ptr<int> tracked(new int(0), [&destroyed](int* object) {
            delete object;
            destroyed = true;
        });
        tavin::Slot<int, long> slot([&, k](int e, long begun) {
            if (begun >= 3 * k + 2) ++late;
            if (begun == 3 * k) called_in[e] = begun;
        });
        if (end == End::Tracked) slot.track(tracked);
        std::optional<Scoped_connection> scoped;
        Connection connection = signal.connect(std::move(slot));
        if (end == End::Scoped) scoped.emplace(connection);
        phase = 3 * k;
        bool all_seen = false;
        while (!all_seen && std::chrono::steady_clock::now() < deadline) {
            all_seen = true;
            for (const auto& s : seen) all_seen = all_seen && s.load() >= 3 * k;
            std::this_thread::yield();
        }
        if (!all_seen) {
            ADD_FAILURE() << "emitters stalled at cycle " << k;
            break;
        }
        phase = 3 * k + 1;
        switch (end) {
        case End::Disconnect: connection.disconnect(); break;
        case End::Scoped: scoped.reset(); break;
        case End::Tracked:
            tracked.reset();
            while (!destroyed && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            break;
        }
        phase = 3 * k + 2;
    }
    stop = true;
    for (auto& e : emitters) e.join();
    EXPECT_EQ(late.load(), 0) << "a slot ended before an emission began was called by it";
    EXPECT_EQ(missed.load(), 0) << "a slot connected before an emission began was left out";
}

} // namespace
