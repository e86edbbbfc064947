/*
 * Tests the Component base class through a probe whose on_ hooks stand in for the virtual
 * functions of a real component. A component goes through initialize, start and stop, and takes
 * messages by process while it is started; what it cannot handle leaves as an error message on
 * each output pipe. Hooks and output recorders are put in place before the start, and a log
 * capture is opened just before the calls whose error lines matter. The threaded tests hold work
 * at a known point with a Gate or a Waiting_runnable, so they wait for events instead of guessing
 * at timing.
 */
#include "tavin/cmp/component.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "probe_component_fixture.h"
#include "support/eventually.h"
#include "support/gate.h"
#include "support/log_capture.h"
#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/error_message.h"
#include "tavin/cmp/property_id_to_value_map.h"
#include "tavin/cmp/synchronization_component.h"
#include "tavin/run/runnable.h"

namespace tavin::cmp {
namespace {

using test::Output_recorder;
using test::Probe_component;
using tavin::test::Log_capture;
using namespace std::chrono_literals;

// Generous bound for waits on a loaded machine; tests never sleep it.
constexpr auto patience = 10s;

// Keeps the order in which the lines were logged and drops the other severities, so additional
// informational lines do not disturb the comparisons.
std::vector<std::string> error_texts(const Log_capture& capture) {
    std::vector<std::string> texts;
    for (const auto& record : capture.records())
        if (record.severity == log::Severity::Error) texts.push_back(record.text);
    return texts;
}

// Its text "boom" turns up again in the expected log lines and error messages, which shows that
// what() is carried through.
struct Failing : std::runtime_error {
    Failing() : std::runtime_error("boom") {}
};

// A failed step has a fixed landing state: initialization falls back to Uninitialized and start to
// Initialized, but a failed stop stays in Stopping, from which none of the three calls gets away.
// In "stop throws", Initialize and Start succeed, then Stop returns false with two error lines,
// the exception first and "Unable to stop." second. The "stopping" rows expect a single line,
// since the step refused afterwards logs no error.
TEST(Component, LifeCycleStateTable) {
    enum class Step { Initialize, Start, Stop };
    struct Case {
        const char* name;
        // Null when the probe needs no preparation; the loop tests for that, as calling an empty
        // std::function would throw.
        std::function<void(Probe_component&)> arrange;
        std::vector<Step> steps;
        bool result;  // of the last step
        Component_state state;
        std::vector<std::string> errors;
    };
    const auto fail_start = [](Probe_component& c) { c.on_start = [] { return false; }; };
    const Case cases[] = {
        {"start uninitialized", nullptr, {Step::Start}, false, Component_state::Uninitialized, {}},
        {"stop uninitialized", nullptr, {Step::Stop}, true, Component_state::Uninitialized, {}},
        {"initialize", nullptr, {Step::Initialize}, true, Component_state::Initialized, {}},
        {"start", nullptr, {Step::Initialize, Step::Start}, true, Component_state::Started, {}},
        {"start twice", nullptr, {Step::Initialize, Step::Start, Step::Start}, true, Component_state::Started, {}},
        {"initialize started", nullptr, {Step::Initialize, Step::Start, Step::Initialize}, false,
         Component_state::Started, {}},
        {"stop", nullptr, {Step::Initialize, Step::Start, Step::Stop}, true, Component_state::Initialized, {}},
        {"stop initialized", nullptr, {Step::Initialize, Step::Stop}, true, Component_state::Initialized, {}},
        {"initialize refused", [](Probe_component& c) { c.on_initialize = [] { return false; }; },
         {Step::Initialize}, false, Component_state::Uninitialized, {"Probe 'p1': Unable to initialize."}},
        {"initialize throws", [](Probe_component& c) { c.on_initialize = []() -> bool { throw Failing(); }; },
         {Step::Initialize}, false, Component_state::Uninitialized,
         {"Probe 'p1': Exception during initialization: boom", "Probe 'p1': Unable to initialize."}},
        {"runnables throw",
         [](Probe_component& c) { c.on_get_runnables = []() -> Component::Runnables { throw Failing(); }; },
         {Step::Initialize}, false, Component_state::Uninitialized,
         {"Probe 'p1': Exception during initialization: boom", "Probe 'p1': Unable to initialize."}},
        {"start refused", fail_start, {Step::Initialize, Step::Start}, false, Component_state::Initialized,
         {"Probe 'p1': Unable to start."}},
        {"start throws", [](Probe_component& c) { c.on_start = []() -> bool { throw Failing(); }; },
         {Step::Initialize, Step::Start}, false, Component_state::Initialized,
         {"Probe 'p1': Exception during start: boom", "Probe 'p1': Unable to start."}},
        {"stop refused", [](Probe_component& c) { c.on_stop = [] { return false; }; },
         {Step::Initialize, Step::Start, Step::Stop}, false, Component_state::Stopping,
         {"Probe 'p1': Unable to stop."}},
        {"stop throws", [](Probe_component& c) { c.on_stop = []() -> bool { throw Failing(); }; },
         {Step::Initialize, Step::Start, Step::Stop}, false, Component_state::Stopping,
         {"Probe 'p1': Exception during stop: boom", "Probe 'p1': Unable to stop."}},
        // A component left stopping refuses everything.
        {"stopping stop", [](Probe_component& c) { c.on_stop = [] { return false; }; },
         {Step::Initialize, Step::Start, Step::Stop, Step::Stop}, false, Component_state::Stopping,
         {"Probe 'p1': Unable to stop."}},
        {"stopping initialize", [](Probe_component& c) { c.on_stop = [] { return false; }; },
         {Step::Initialize, Step::Start, Step::Stop, Step::Initialize}, false, Component_state::Stopping,
         {"Probe 'p1': Unable to stop."}},
        {"stopping start", [](Probe_component& c) { c.on_stop = [] { return false; }; },
         {Step::Initialize, Step::Start, Step::Stop, Step::Start}, false, Component_state::Stopping,
         {"Probe 'p1': Unable to stop."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new component, so a state such as Stopping cannot leak into the next
        // one.
        Probe_component component;
        if (c.arrange) c.arrange(component);
        const Initialization_context context;
        Log_capture capture;
        bool result = false;
        for (const auto step : c.steps) {
            // Each step overwrites the result, so just the last one is compared. An earlier step
            // that fails unexpectedly still shows through the state or the logged errors.
            switch (step) {
            case Step::Initialize: result = component.initialize(context); break;
            case Step::Start: result = component.start(); break;
            case Step::Stop: result = component.stop(); break;
            }
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(component.get_state(), c.state);
        EXPECT_EQ(error_texts(capture), c.errors);
    }
}

TEST(Component, LogLinesCarryTheDisplayNameAndInstanceId) {
    // The Synchronizer's own description names the log lines.
    struct Refusing_synchronizer : Synchronization_component {
        bool do_start() override { return false; }
    };
    Refusing_synchronizer synchronizer;
    // Set before initialize, the call by which changed properties reach the common values.
    set_instance_id(synchronizer.get_property_access(), "sync_1");
    ASSERT_TRUE(synchronizer.initialize(Initialization_context()));
    Log_capture capture;
    EXPECT_FALSE(synchronizer.start());
    EXPECT_EQ(error_texts(capture), std::vector<std::string>{"Synchronizer 'sync_1': Unable to start."});
}

TEST(Component, InitializeAgainCallsDoInitializeAgainAndRefreshesCommonValues) {
    Probe_component component;
    const Initialization_context context;
    ASSERT_TRUE(component.initialize(context));
    EXPECT_EQ(component.get_common_values().instance_id, "p1");
    set_instance_id(component.get_property_access(), "p2");
    // The common values are a snapshot taken by initialize. The property already reads "p2" here,
    // but the snapshot keeps "p1" until the second call, which is allowed because the component
    // has not been started.
    EXPECT_EQ(component.get_common_values().instance_id, "p1");
    ASSERT_TRUE(component.initialize(context));
    EXPECT_EQ(component.initialize_calls, 2);
    EXPECT_EQ(component.get_common_values().instance_id, "p2");
}

// A blocking runnable that runs until stopped and records where it ran.
class Waiting_runnable : public run::Runnable {
public:
    // Marks the runnable as one that occupies its thread, so the component has to give each such
    // runnable a thread of its own.
    int type() const override { return blocking; }
    void run() override {
        // The lock is held through the whole run except inside wait, which releases it. Other
        // threads can therefore read the fields just before the run, while it waits, or after it
        // has ended.
        std::unique_lock lock(mutex_);
        thread_ = std::this_thread::get_id();
        running_ = true;
        changed_.notify_all();
        // The predicate covers spurious wake-ups and also a stop that came before run: the flag is
        // then already set and the wait returns at once.
        changed_.wait(lock, [this] { return stop_requested_; });
        running_ = false;
        // Cleared so that the next run blocks again. A restart would otherwise end immediately.
        stop_requested_ = false;
        ++runs_;
        changed_.notify_all();
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        // The flag is changed under the mutex, so the change cannot fall between the predicate
        // check and the sleep in run and be missed.
        stop_requested_ = true;
        changed_.notify_all();
    }
    bool wait_running() {
        std::unique_lock lock(mutex_);
        // Gives false when the run has not begun within the time limit, which lets the caller fail
        // instead of hanging.
        return changed_.wait_for(lock, patience, [this] { return running_; });
    }
    bool running() const {
        std::lock_guard lock(mutex_);
        return running_;
    }
    int runs() const {
        std::lock_guard lock(mutex_);
        return runs_;
    }
    std::thread::id thread() const {
        std::lock_guard lock(mutex_);
        return thread_;
    }

private:
    // Guards all the fields below. It is mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false;
    bool stop_requested_ = false;
    // Counts finished runs, raised as run ends, so a run still waiting is not included.
    int runs_ = 0;
    std::thread::id thread_;
};

TEST(Component, RunnablesRunOnThePoolWhileStartedAndEndBeforeDoStop) {
    auto first = std::make_shared<Waiting_runnable>();
    auto second = std::make_shared<Waiting_runnable>();
    Probe_component component;
    component.on_get_runnables = [&] { return Component::Runnables{first, second}; };
    // Starts as true so that the later check for false also proves that the stop hook was called.
    std::atomic<bool> running_at_do_stop{true};
    component.on_stop = [&] {
        // Evaluated inside the stop hook, the one place that shows whether the runnables had ended
        // before it and not merely before stop returned.
        running_at_do_stop = first->running() || second->running();
        return true;
    };
    ASSERT_TRUE(component.initialize(Initialization_context()));
    EXPECT_FALSE(first->running());  // nothing runs before start

    ASSERT_TRUE(component.start());
    // The thread id is recorded within run, so both runs must have begun before the ids are
    // compared below.
    ASSERT_TRUE(first->wait_running());
    ASSERT_TRUE(second->wait_running());
    EXPECT_NE(first->thread(), std::this_thread::get_id());
    EXPECT_NE(first->thread(), second->thread());  // blocking runnables get a thread each

    ASSERT_TRUE(component.stop());
    EXPECT_FALSE(running_at_do_stop);
    // Needs no waiting: stop returns after the runnables have ended, so the count is final.
    EXPECT_EQ(first->runs(), 1);
    EXPECT_EQ(second->runs(), 1);

    // A restart runs them again.
    ASSERT_TRUE(component.start());
    ASSERT_TRUE(first->wait_running());
    ASSERT_TRUE(component.stop());
    EXPECT_EQ(first->runs(), 2);
}

using tavin::test::Gate;

// The assertions require a void function, and a failing one leaves this helper, not the test that
// called it.
void start(Component& component) {
    ASSERT_TRUE(component.initialize(Initialization_context()));
    ASSERT_TRUE(component.start());
}

TEST(Component, ConcurrentModeProcessesInParallel) {
    Probe_component component(Processing_mode::Concurrent);
    Gate gate;
    component.on_process = [&](const std::string&, const Message_ptr&) {
        gate.pass();
        return true;
    };
    start(component);
    const Message_ptr message = std::make_shared<Empty_message>();
    // The launch policy forces a new thread. With the default policy the call might be deferred
    // until get(), and the gate would wait for it in vain.
    auto a = std::async(std::launch::async, [&] { return component.process("in", message, "x"); });
    auto b = std::async(std::launch::async, [&] { return component.process("in", message, "x"); });
    // Not an assertion that leaves the test: the gate has to be opened in every case, because the
    // destructors of these futures wait for calls still held inside.
    EXPECT_TRUE(gate.wait_inside(2));  // both inside at once
    gate.open();
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());
    EXPECT_EQ(gate.max_inside(), 2);
}

TEST(Component, SequentialModeProcessesOneAtATime) {
    Probe_component component(Processing_mode::Sequential);
    std::atomic<int> inside{0};
    std::atomic<int> max_inside{0};
    std::atomic<int> calls{0};
    component.on_process = [&](const std::string&, const Message_ptr&) {
        const int now = ++inside;
        // Raises max_inside to now. A failed exchange loads the current value into seen, and the
        // loop ends as soon as that value is no longer smaller. With now at 2 and seen at 1 it
        // stores 2, unless another thread has stored a 2 already.
        int seen = max_inside.load();
        while (now > seen && !max_inside.compare_exchange_weak(seen, now)) {
        }
        // Gives the other threads a chance to enter while inside is still raised, which makes an
        // overlap more likely to be noticed.
        std::this_thread::yield();
        ++calls;
        --inside;
        return true;
    };
    start(component);
    const Message_ptr message = std::make_shared<Empty_message>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) component.process("in", message, "x");
        });
    for (auto& thread : threads) thread.join();
    // 4 threads with 200 calls each. The full count shows that a call arriving while another is in
    // progress waits for its turn and is not dropped.
    EXPECT_EQ(calls, 800);
    EXPECT_EQ(max_inside, 1);
}

TEST(Component, StopWaitsForProcessingInProgressAndThenRefusesInput) {
    Probe_component component(Processing_mode::Concurrent);
    Gate gate;
    component.on_process = [&](const std::string&, const Message_ptr&) {
        gate.pass();
        return true;
    };
    std::atomic<bool> stopped{false};
    component.on_stop = [&] {
        stopped = true;
        return true;
    };
    start(component);
    const Message_ptr message = std::make_shared<Empty_message>();
    auto processing = std::async(std::launch::async, [&] { return component.process("in", message, "x"); });
    // The message has to be inside before stop is called. If stop came first, process would be
    // refused and there would be nothing to wait for.
    ASSERT_TRUE(gate.wait_inside(1));
    auto stopping = std::async(std::launch::async, [&] { return component.stop(); });
    // The state turns Stopping at once, but do_stop waits for the processing.
    ASSERT_TRUE(tavin::test::eventually([&] { return component.get_state() == Component_state::Stopping; }));
    // A timeout is the wanted outcome: stop is still blocked by the message in the gate, and its
    // hook has not been reached.
    EXPECT_EQ(stopping.wait_for(50ms), std::future_status::timeout);
    EXPECT_FALSE(stopped);
    gate.open();
    EXPECT_TRUE(processing.get());
    EXPECT_TRUE(stopping.get());
    EXPECT_TRUE(stopped);
    // After the stop the component is back in Initialized, where messages are refused.
    EXPECT_FALSE(component.process("in", message, "x"));
}

TEST(Component, ProcessOutsideStartedOrInModeNoneReturnsFalse) {
    Probe_component concurrent(Processing_mode::Concurrent);
    Probe_component none(Processing_mode::None);
    bool called = false;
    // The assignment sets the flag and yields the return value true. Both probes get a copy of the
    // lambda, but the copies share one captured variable. The first probe is not even initialized,
    // and the second is started but has mode None, so neither may set it.
    none.on_process = concurrent.on_process = [&](const std::string&, const Message_ptr&) { return called = true; };
    const Message_ptr message = std::make_shared<Empty_message>();
    EXPECT_FALSE(concurrent.process("in", message, "x"));
    start(none);
    EXPECT_FALSE(none.process("in", message, "x"));
    EXPECT_FALSE(called);
}

TEST(Component, FailingInputGivesOneProcessErrorPerOutputSharingItsTimestamp) {
    Probe_component component;
    // The return type has to be spelled out. A body that only throws would be deduced as void,
    // which does not fit a hook returning bool.
    component.on_process = [](const std::string&, const Message_ptr&) -> bool { throw Failing(); };
    Output_recorder recorder;
    // Connected before the start so that the recorder sees everything the probe sends.
    recorder.connect(component);
    start(component);
    const Message_ptr input = std::make_shared<Empty_message>();
    Log_capture capture;

    EXPECT_FALSE(component.process("in", input, "up"));

    const auto outputs = recorder.outputs();
    ASSERT_EQ(outputs.size(), 2u);
    // Together with the count of two, the set shows that each pipe got one error and not one pipe
    // both.
    std::set<std::string> pipes;
    for (const auto& output : outputs) {
        pipes.insert(output.pipe);
        const auto* error = dynamic_cast<const Process_error_message*>(output.message.get());
        ASSERT_NE(error, nullptr);
        // The error carries the time of the message that caused it, not the time of the failure.
        EXPECT_EQ(error->synchronization_timestamp(), input->synchronization_timestamp());
        EXPECT_EQ(error->input_pipe_id(), "in");
        // Compares pointers: the error refers to the very message that was passed in.
        EXPECT_EQ(error->input_message(), input);
        EXPECT_EQ(error->source_instance_id(), "p1");
        EXPECT_EQ(error->error_text().text, "Exception while processing input message: boom");
        EXPECT_EQ(output.sender, "p1");
    }
    EXPECT_EQ(pipes, (std::set<std::string>{"out1", "out2"}));
    // The log says "an input message", the error text "input message". The two strings are
    // separate and have to be changed separately.
    EXPECT_EQ(error_texts(capture),
              std::vector<std::string>{"Probe 'p1': Exception while processing an input message: boom"});
}

TEST(Component, InputCheckTable) {
    const Message_ptr empty = std::make_shared<Empty_message>();
    // Its ids "x" and "up" differ from the probe's "p1", so an error made by the probe cannot be
    // confused with it.
    const Message_ptr process_error = std::make_shared<Process_error_message>("x", empty, "up", Text("bad"));
    const Message_ptr autonomous_error = std::make_shared<Autonomous_error_message>("up", Text("bad"));
    struct Case {
        const char* name;
        std::string pipe;
        Message_ptr message;
        bool with_processing;
        bool result;
        bool reaches_processing;
        // What every output pipe gets: the message itself, or a process
        // error with this text.
        std::string error_text;
    };
    // An error message whose type the input does not list is forwarded and counts as success,
    // although the processing hook is not called. On "any_in" the type matches, so the same error
    // is handled like any other input. An unknown pipe is reported as a wrong type and not as an
    // exception.
    const Case cases[] = {
        {"accepted", "in", empty, true, true, true, ""},
        {"error passes on", "in", process_error, true, true, false, ""},
        {"autonomous error passes on", "in", autonomous_error, true, true, false, ""},
        {"error on an any input", "any_in", process_error, true, true, true, ""},
        {"unknown pipe", "nope", empty, true, false, false, "Input message has incorrect type."},
        {"not implemented", "in", empty, false, false, false, "Message processing not implemented."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe_component component;
        bool reached = false;
        // Without the hook the probe behaves like a component that does not implement message
        // processing, which is what the last row needs.
        if (c.with_processing)
            component.on_process = [&](const std::string&, const Message_ptr&) { return reached = true; };
        Output_recorder recorder;
        recorder.connect(component);
        start(component);

        EXPECT_EQ(component.process(c.pipe, c.message, "up"), c.result);
        EXPECT_EQ(reached, c.reaches_processing);
        const auto outputs = recorder.outputs();
        // Tested first, because the accepted rows have no error text either and would otherwise be
        // taken for forwarded ones. The hook sends nothing, so there must be no output.
        if (c.reaches_processing) {
            EXPECT_TRUE(outputs.empty());
        } else if (c.error_text.empty()) {
            // Passed on unchanged on both outputs, although "out2" declares
            // only "empty".
            ASSERT_EQ(outputs.size(), 2u);
            for (const auto& output : outputs) {
                // Pointer equality: the message is forwarded itself, not as a copy or wrapped in a
                // new error.
                EXPECT_EQ(output.message, c.message);
                // The sender is the forwarding component, not the "up" given to process.
                EXPECT_EQ(output.sender, "p1");
            }
        } else {
            ASSERT_EQ(outputs.size(), 2u);
            for (const auto& output : outputs) {
                const auto* error = dynamic_cast<const Process_error_message*>(output.message.get());
                ASSERT_NE(error, nullptr);
                EXPECT_EQ(error->error_text().text, c.error_text);
            }
        }
    }
}

// A component made from a value map, as plug-ins make discovered ones.
struct Mapped_component : Other_component {
    explicit Mapped_component(const Property_id_to_value_map& values) : Other_component(values) {}
    // Reuses the synchronizer's description, so the type needs none of its own.
    const Component_info& get_component_info() const override { return Synchronization_component::component_info(); }
};

TEST(Component, TakesTheCommonValuesFromAValueMap) {
    Property_id_to_value_map values;
    values.insert("instance_id", {"cam1"});
    // Given as text and converted to the enumerator of the same name, as the check below shows.
    values.insert("component_start_failure_handling", {"Continue_starting_pipeline"});
    values.insert("user_data", {"note"});
    const Mapped_component component(values);
    EXPECT_EQ(component.get_common_values().instance_id, "cam1");
    EXPECT_EQ(component.get_common_values().start_failure_handling, Start_failure_handling::Continue_starting_pipeline);
    EXPECT_EQ(get_instance_id(component.get_property_access()), "cam1");
    EXPECT_EQ(component.get_property_access().get_property("user_data")->get_string_value(), "note");

    Property_id_to_value_map incomplete;
    incomplete.insert("instance_id", {"cam1"});
    // The map lacks the other common values, and the constructor throws instead of falling back to
    // defaults. The braces matter: with parentheses the statement would declare a variable named
    // incomplete.
    EXPECT_THROW(Mapped_component{incomplete}, std::out_of_range);
}

TEST(Component, ConnectingAnUnknownOutputPipeThrows) {
    Probe_component component;
    // A wrong output pipe throws at the time of connecting, unlike an unknown input pipe, which
    // makes process return false and send an error message.
    EXPECT_THROW(component.connect_output_pipe("nope", [](const Message_ptr&, const std::string&) {}),
                 std::out_of_range);
}

} // namespace
} // namespace tavin::cmp
