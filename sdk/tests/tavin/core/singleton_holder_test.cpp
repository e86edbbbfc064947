/*
 * Checks how a group of singletons is acquired, released and reported on, along with the slot and
 * the clean-up registry beneath it. A Singleton_holder calls the instance function of its entries
 * in order and lets go in reverse, then prints an error for a singleton that someone else still
 * owns. The slots do not own their object: it lives as long as some caller holds it. Traced
 * objects log "+name" and "-name", which makes these lifetimes visible as a sequence.
 */
#include "tavin/core/singleton_holder.h"

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tavin/core/cleaner.h"
#include "tavin/core/singleton_slot.h"

namespace tavin {
namespace {

// A singleton type that writes its construction and destruction to a log.
struct Traced {
    Traced(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {
        // The parameter of the same name has already been moved from, so the member must be named
        // explicitly.
        log.push_back("+" + this->name);
    }
    ~Traced() { log.push_back("-" + name); }
    std::vector<std::string>& log;
    std::string name;
};

// The entries capture this object's address, so it must stay in place and outlive each holder
// built from them.
struct Traced_accessors {
    std::vector<std::string> log;
    Singleton_slot<Traced> slots[3];
    std::string failing;

    Singleton_entry entry(int index, const std::string& name) {
        return Singleton_entry{name,
                               [this, index, name] {
                                   // Converting to shared_ptr<void> keeps the shared count and the
                                   // right destructor, so the holder can treat all types alike.
                                   return std::shared_ptr<void>(slots[index].instance([&] {
                                       if (name == failing) throw std::runtime_error("no " + name);
                                       return std::make_shared<Traced>(log, name);
                                   }));
                               },
                               [this, index] { return std::shared_ptr<void>(slots[index].peek()); }};
    }
    std::vector<Singleton_entry> entries() { return {entry(0, "a"), entry(1, "b"), entry(2, "c")}; }
};

TEST(SingletonHolder, AcquiresInOrderAndReleasesInReverse) {
    Traced_accessors accessors;
    testing::internal::CaptureStdout();
    { Singleton_holder holder(accessors.entries()); }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(accessors.log, (std::vector<std::string>{"+a", "+b", "+c", "-c", "-b", "-a"}));
}

TEST(SingletonHolder, ReportsOnlyTheSingletonStillHeld) {
    Traced_accessors accessors;
    // Declared after accessors and thus destroyed first: the late "-b" is still written to a
    // living log.
    std::shared_ptr<Traced> extra_owner;
    testing::internal::CaptureStdout();
    {
        Singleton_holder holder(accessors.entries());
        extra_owner = accessors.slots[1].peek();
    }
    // The printed 2 is extra_owner plus one further reference that exists while the holder counts.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: b use count is not zero but 2.\n");
    EXPECT_EQ(accessors.log, (std::vector<std::string>{"+a", "+b", "+c", "-c", "-a"}));
    // The reported singleton stays alive with its owner, and instance() hands
    // out that same object.
    EXPECT_EQ(accessors.slots[1].instance([]() -> std::shared_ptr<Traced> { return nullptr; }), extra_owner);
}

TEST(SingletonHolder, FailedAcquisitionReleasesWhatItHeldAndReports) {
    Traced_accessors accessors;
    accessors.failing = "c";
    std::shared_ptr<Traced> extra_owner;
    auto entries = accessors.entries();
    // Replaces the first entry's function to keep a second owner of "a", so that there is
    // something to report when "c" throws.
    entries[0].instance = [&] {
        auto a = accessors.slots[0].instance([&] { return std::make_shared<Traced>(accessors.log, "a"); });
        extra_owner = a;
        return std::shared_ptr<void>(a);
    };
    testing::internal::CaptureStdout();
    EXPECT_THROW(Singleton_holder holder(std::move(entries)), std::runtime_error);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: a use count is not zero but 2.\n");
    // Creating "c" throws before its object exists, hence no "+c"; "b" is released during the
    // failure, while extra_owner keeps "a" alive.
    EXPECT_EQ(accessors.log, (std::vector<std::string>{"+a", "+b", "-b"}));
}

TEST(SingletonSlot, PeekNeverCreatesAndInstanceMakesOneObjectForAllThreads) {
    Singleton_slot<int> slot;
    EXPECT_EQ(slot.peek(), nullptr);
    EXPECT_EQ(slot.peek(), nullptr);

    int made = 0;
    // Sized before the threads start, so each one writes its own element. The elements also keep
    // the object alive, so a thread that comes late finds it instead of making another.
    std::vector<std::shared_ptr<int>> seen(8);
    {
        std::vector<std::thread> threads;
        for (auto& s : seen)
            threads.emplace_back([&] { s = slot.instance([&] { ++made; return std::make_shared<int>(7); }); });
        for (auto& t : threads) t.join();
    }
    EXPECT_EQ(made, 1);
    for (const auto& s : seen) EXPECT_EQ(s, seen.front());

    // Once nobody holds it, the next instance() makes a new object.
    seen.clear();
    EXPECT_EQ(slot.peek(), nullptr);
    // The returned pointer is dropped at once, but the slot was empty, so the factory ran a second
    // time.
    slot.instance([&] { ++made; return std::make_shared<int>(8); });
    EXPECT_EQ(made, 2);
}

TEST(SingletonSlot, EmptyResultThrowsInvalidPointer) {
    Singleton_slot<int> slot;
    EXPECT_THROW(slot.instance([] { return std::shared_ptr<int>(); }), Invalid_pointer);
}

TEST(Cleaner, RunsCleanupFunctionsInKeyOrderOnceAtDestruction) {
    std::string order;
    // Registration needs no living Cleaner. The functions refer to a local string, so a cleaner
    // must be destroyed before the test returns, or a later one would use a dead object.
    Cleaner::add_cleanup_function("b", [&] { order += "b"; });
    Cleaner::add_cleanup_function("a", [&] { order += "a"; });
    {
        auto cleaner = Cleaner::instance();
        EXPECT_EQ(Cleaner::peek(), cleaner);
    }
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(Cleaner::peek(), nullptr);
    { auto cleaner = Cleaner::instance(); }
    // Functions that ran are removed, so a second cleaner adds nothing to "ab".
    EXPECT_EQ(order, "ab");
}

TEST(Cleaner, ThrowingOrRegisteringFunctionsNeitherEndTheProcessNorStopTheOthers) {
    std::string order;
    Cleaner::add_cleanup_function("1", [&] {
        order += "1";
        // Thrown while the cleaner is being destroyed; if it escaped the destructor, the process
        // would terminate.
        throw std::runtime_error("clean-up failed");
    });
    Cleaner::add_cleanup_function("2", [&] {
        order += "2";
        Cleaner::add_cleanup_function("4", [&] { order += "4"; });
    });
    Cleaner::add_cleanup_function("3", [&] { order += "3"; });
    { auto cleaner = Cleaner::instance(); }
    // Function "4" was registered while "2" ran and sorts after "3", yet it waits for the next
    // cleaner.
    EXPECT_EQ(order, "123");
    { auto cleaner = Cleaner::instance(); }
    EXPECT_EQ(order, "1234");
}

} // namespace
} // namespace tavin
