#pragma once
// What the engine tests share: a relaying component whose life-cycle
// failures are set by its properties, pipelines built in a few lines, a
// producer for scheduler input pipes and a collector of scheduler output
// pipes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavin/cmp/component_manager.h"
#include "tavin/cmp/other_component.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/sch/scheduler_data.h"
#include "tavin/sch/scheduler_pipe.h"

namespace tavin::sch::test {

// Forwards every message from its input pipe to its output pipe unchanged
// ("in" to "out"; the Echo class has one input and one output pipe both
// named "io"). Boolean properties
// "fail_initialize", "fail_start" and "fail_stop" make the life-cycle steps
// fail; "password" is a secret.
class Relay_component : public cmp::Other_component {
public:
    explicit Relay_component(const cmp::Component_info& info);

    // "tavin::sch::test::Relay" (concurrent),
    // "tavin::sch::test::Sequential_relay" and "tavin::sch::test::Echo".
    static const cmp::Component_info& concurrent_info();
    static const cmp::Component_info& sequential_info();
    static const cmp::Component_info& echo_info();
    const cmp::Component_info& get_component_info() const override { return *info_; }

    std::atomic<int> initialize_calls{0};
    std::atomic<int> start_calls{0};
    std::atomic<int> stop_calls{0};
    std::atomic<int> processed{0};

protected:
    bool do_initialize(const cmp::Initialization_context& context) override;
    bool do_start() override;
    bool do_stop() override;
    bool do_process(const std::string& pipe, const cmp::Message_ptr& message, const std::string& sender) override;
    bool do_process_sequentially(const std::string& pipe, const cmp::Message_ptr& message,
                                 const std::string& sender) override;

private:
    bool flag(const char* id) const;
    const cmp::Component_info* info_;
    std::string output_pipe_id_;
};

// Registers the relay classes, the Selector and the Synchronizer in the process
// component manager while it lives.
class EngineTest : public ::testing::Test {
protected:
    EngineTest();
    std::shared_ptr<cmp::Component_manager> manager = cmp::Component_manager::get_instance();
};

// A valid pipeline for the second system generation, built step by step.
class Pipeline_builder {
public:
    using Pipeline = pb::controlmessages::v1::Pipeline;
    using Properties = std::map<std::string, std::string>;

    Pipeline_builder();
    Pipeline_builder& input(std::int32_t id, const std::string& name);
    Pipeline_builder& output(std::int32_t id, const std::string& name);
    Pipeline_builder& component(std::int32_t id, const std::string& name,
                                const std::string& type = "tavin::sch::test::Relay", const Properties& properties = {});
    Pipeline_builder& connect(std::int32_t from, std::int32_t to, const std::string& from_pipe = "out",
                              const std::string& to_pipe = "in");
    const Pipeline& get() const { return pipeline_; }
    Pipeline& mutable_pipeline() { return pipeline_; }

private:
    Pipeline pipeline_;
};

// A line of n relays "r1" ... "rn" from input pipe "in" to output pipe
// "out"; n 0 joins the pipes directly.
Pipeline_builder relay_line(int n, const std::string& type = "tavin::sch::test::Relay");

// in -> A, in -> B (of class `b_type`); A.out, B.out -> S (Synchronizer);
// S -> Sel (Selector passing the message of `selected`) -> out.
Pipeline_builder synchronizer_pipeline(const std::string& selected,
                                       const std::string& b_type = "tavin::sch::test::Relay");

// An outside producer writing into a scheduler input pipe.
class Producer {
public:
    // Connects to the named input pipe of the graph.
    Producer(const Scheduler_data& graph, const std::string& pipe_name);
    void send(const cmp::Message_ptr& message) { signal_(message); }
    // Whether any pipe still listens.
    bool connected() const { return !signal_.empty(); }

private:
    Scheduler_pipe::Source_signal signal_;
};

// Collects what a scheduler output pipe publishes.
class Collector {
public:
    Collector(const Scheduler_data& graph, const std::string& pipe_name);
    std::vector<cmp::Message_ptr> messages() const;
    std::size_t count() const;
    // Waits until at least n messages arrived (10 s at most).
    bool wait_for(std::size_t n) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<cmp::Message_ptr> messages_;
    Scoped_connection connection_;
};

// The component of the graph with that instance id.
Relay_component& relay(const Scheduler_data& graph, const std::string& instance_id);

} // namespace tavin::sch::test
