/*
 * Exercises Subject through a small counter, and the signal that carries its announcements through
 * receivers that throw. A change opens a Change_scope, writes the value and leaves the scope, and
 * receivers are told once the exclusive lock is gone. Receivers record what they see in local
 * vectors, which are then compared with the expected order.
 */
#include "tavin/core/subject.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavin {
namespace {

class Counter : public Subject<> {
public:
    void set(int value) {
        Change_scope change(*this);
        value_ = value;
    }
    void fail_midway(int value) {
        Change_scope change(*this);
        value_ = value;
        // The value is already written when the throw unwinds the scope, so receivers are still
        // told and get() returns the new value.
        throw std::runtime_error("midway");
    }
    int get() const {
        Read_scope read(*this);
        return value_;
    }

private:
    int value_ = 0;
};

TEST(CatchingCombiner, RunsEveryReceiverWhenOneThrows) {
    Subject_signal<int> signal;
    std::vector<std::string> calls;
    signal.connect([&](const int&) { calls.push_back("first"); });
    signal.connect([&](const int&) {
        calls.push_back("second");
        throw std::runtime_error("boom");
    });
    signal.connect([&](const int&) { calls.push_back("third"); });
    EXPECT_NO_THROW(signal(1));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(CatchingCombiner, NonStandardExceptionLeavesTheEmission) {
    Subject_signal<int> signal;
    int later = 0;
    // An int does not derive from std::exception, so it passes through the combiner to the caller
    // and the second receiver is not reached.
    signal.connect([](const int&) { throw 42; });
    signal.connect([&](const int&) { ++later; });
    EXPECT_THROW(signal(1), int);
    EXPECT_EQ(later, 0);
}

TEST(Subject, AnnouncesAfterTheLockIsReleased) {
    Counter counter;
    std::vector<int> seen;
    counter.connect([&](const Simple_subject_change_event& event) {
        EXPECT_EQ(event, Simple_subject_change_event::Changed);
        // Reading takes the shared lock: this would wait for itself if the
        // change still held the exclusive lock.
        seen.push_back(counter.get());
        // A nested change from a receiver.
        if (counter.get() == 1) counter.set(2);
    });
    // set(1) makes the receiver record 1 and call set(2); that announces again, records 2 and
    // stops there, as the value is no longer 1.
    counter.set(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(counter.get(), 2);
}

TEST(Subject, OrdersReceiversByGroupAndAnnouncesFailedChanges) {
    Counter counter;
    std::vector<int> order;
    // Connected in reverse, so that the order {1, 2} can come from the group numbers alone.
    counter.connect(2, [&](const Simple_subject_change_event&) { order.push_back(2); });
    counter.connect(1, [&](const Simple_subject_change_event&) { order.push_back(1); });
    EXPECT_THROW(counter.fail_midway(5), std::runtime_error);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(counter.get(), 5);
}

} // namespace
} // namespace tavin
