#include "tavin/core/signal.h"

#include <atomic>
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

} // namespace
