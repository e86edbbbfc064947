#pragma once
// A component whose life-cycle and processing steps are set by each test,
// and a recorder of everything a component emits.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/initialization_context.h"
#include "tavin/cmp/other_component.h"

namespace tavin::cmp::test {

// Inputs: "in" takes {"empty"}, "any_in" takes {"any"}. Outputs: "out1"
// emits {"any"}, "out2" emits {"empty"}.
class Probe_component : public Other_component {
public:
    explicit Probe_component(Processing_mode mode = Processing_mode::Concurrent,
                             const std::string& instance_id = "p1");

    const Component_info& get_component_info() const override { return info_; }

    std::function<bool()> on_initialize = [] { return true; };
    std::function<Runnables()> on_get_runnables = [] { return Runnables(); };
    std::function<bool()> on_start = [] { return true; };
    std::function<bool()> on_stop = [] { return true; };
    // Empty: the base's default processing.
    std::function<bool(const std::string&, const Message_ptr&)> on_process;

    int initialize_calls = 0;

    using Other_component::forward_output_message;
    using Other_component::send_autonomous_error_message;
    using Other_component::send_derived_output_message;
    using Other_component::send_output_message;

protected:
    bool do_initialize(const Initialization_context&) override {
        ++initialize_calls;
        return on_initialize();
    }
    Runnables get_runnables(const Initialization_context&) override { return on_get_runnables(); }
    bool do_start() override { return on_start(); }
    bool do_stop() override { return on_stop(); }
    bool do_process(const std::string& pipe, const Message_ptr& message, const std::string& sender) override {
        return on_process ? on_process(pipe, message) : Other_component::do_process(pipe, message, sender);
    }
    bool do_process_sequentially(const std::string& pipe, const Message_ptr& message,
                                 const std::string& sender) override {
        return on_process ? on_process(pipe, message)
                          : Other_component::do_process_sequentially(pipe, message, sender);
    }

private:
    Component_info info_;
};

// Records every message emitted on the output pipes it is connected to.
class Output_recorder {
public:
    struct Output {
        std::string pipe;
        Message_ptr message;
        std::string sender;
    };

    // Connects to every output pipe of the component.
    void connect(Component& component);
    std::vector<Output> outputs() const;

private:
    mutable std::mutex mutex_;
    std::vector<Output> outputs_;
    std::vector<Scoped_connection> connections_;
};

} // namespace tavin::cmp::test
