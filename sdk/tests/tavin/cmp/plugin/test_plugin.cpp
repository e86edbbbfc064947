// A component plug-in built with the tests: one component class that, for
// every input message, sends a note of its own kind (made and freed by this
// library's code) and adds a property when it is created. Built twice: with
// the current interface version, with an older one, with one whose
// description export throws, and with one whose components have a runnable.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "tavin/cmp/component_info.h"
#include "tavin/cmp/component_keyword.h"
#include "tavin/cmp/message.h"
#include "tavin/cmp/plugin_callback_data.h"
#include "tavin/cmp/plugin_component_implementation.h"
#include "tavin/cmp/plugin_exports.h"
#include "tavin/cmp/plugin_singletons.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/log/entry.h"
#include "tavin/res/discoverer_factory.h"
#include "tavin/run/runnable.h"

#ifndef TEST_PLUGIN_VERSION
#define TEST_PLUGIN_VERSION 7
#endif

namespace {

using namespace tavin;

class Plugin_note : public cmp::Message {
public:
    static const std::string& type_id() {
        static const std::string id = "plugin_note";
        return id;
    }
    const std::string& get_type_id() const override { return type_id(); }
};

const cmp::Component_info& info() {
    static const cmp::Component_info value(
        "tavin::test::Plugin_note_component",
        {{"input", cmp::Pipe_info({cmp::Message::any_type_id()}, Text("Input"), Text("Any message."))}},
        {{"output", cmp::Pipe_info({cmp::Message::any_type_id()}, Text("Output"), Text("One note per input."))}},
        cmp::Processing_mode::Concurrent, Text("Plugin Note"), Text("Sends a note for every input."),
        {cmp::get_rpc_keyword()}, "");
    return value;
}

// Implementation objects alive now.
std::atomic<int> implementations{0};

// Runs until stopped, then logs how many implementation objects are still
// alive: its component's must be.
class Waiting_runnable : public run::Runnable {
public:
    int type() const override { return blocking; }
    void run() override {
        log::Entry(log::Severity::Info).write(Text::format("Runnable running."));
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stop_; });
        log::Entry(log::Severity::Info)
            .write(format(Text::format("Runnable ended; implementations alive: %s"),
                          std::to_string(implementations.load())));
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        stop_ = true;
        stopped_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
};

class Implementation : public cmp::Plugin_component_implementation {
public:
    Implementation(cmp::Plugin_callback_data callbacks, const cmp::Property_id_to_value_map*)
        : Implementation(callbacks) {}
    explicit Implementation(cmp::Plugin_callback_data callbacks) : callbacks_(callbacks) {
        callbacks_.add_property(callbacks_.context, "note",
                                cmp::make_string_property(Text("Note"), Text("The note."), "hello").release());
        ++implementations;
    }
    ~Implementation() override { --implementations; }

#ifdef TEST_PLUGIN_RUNNABLE
    std::vector<run::Runnable*> get_runnables(const cmp::Initialization_context&) override {
        return {new Waiting_runnable()};
    }
#endif

    bool do_process(const std::string& input_pipe_id, const cmp::Message_ptr& message, const std::string&) override {
        callbacks_.send_derived_output_message(callbacks_.context, input_pipe_id, message, new Plugin_note(),
                                               "output");
        return true;
    }

private:
    cmp::Plugin_callback_data callbacks_;
};

// An exception type of this library's own: its what() is code of the
// library.
class Plugin_failure : public std::exception {
public:
    const char* what() const noexcept override { return "plugin failure"; }
};

// The description; the throwing build fails here, inside its export.
const cmp::Component_info& described() {
#ifdef TEST_PLUGIN_THROWS
    throw Plugin_failure();
#endif
    return info();
}

class Factory : public tavin::res::Discoverer_factory {
public:
    void create_discoverers(std::vector<std::shared_ptr<tavin::res::Discoverer>>&) override {}
};

} // namespace

TAVIN_COMPONENT_PLUGIN_VERSION(TEST_PLUGIN_VERSION, described, Implementation);
TAVIN_DISCOVERED_COMPONENT_PLUGIN(Implementation);
TAVIN_DISCOVERER_FACTORY_PLUGIN(Factory);
