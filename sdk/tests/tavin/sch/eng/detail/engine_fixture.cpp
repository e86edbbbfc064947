/*
 * Supplies the relay component, the pipelines and the end points with which engine tests drive a
 * graph. EngineTest registers a factory for each component class, so it must exist before an
 * engine is built from a pipeline that names those classes. Producer and Collector look up their
 * pipes in the finished graph and so come after the engine. What the delivering and the testing
 * threads share is kept in the relay's atomic counters and in the Collector's list, which a mutex
 * guards.
 */
#include "engine_fixture.h"

#include "support/pipeline_definition.h"

#include "tavin/auth/secret.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/selector_component.h"
#include "tavin/cmp/synchronization_component.h"
#include "tavin/sch/scheduler_output.h"

namespace tavin::sch::test {

namespace {

// One description serves all the relay classes, which differ in class name, processing mode and
// pipe names. It declares a single output pipe, which the Relay_component constructor relies on.
cmp::Component_info make_relay_info(const char* class_name, cmp::Processing_mode mode, const char* input = "in",
                                    const char* output = "out") {
    return cmp::Component_info(class_name, {{input, cmp::Pipe_info({"any"}, Text("In"), Text("Anything."))}},
                               {{output, cmp::Pipe_info({"any"}, Text("Out"), Text("The input."))}}, mode,
                               Text("Relay"), Text("Forwards its input."), {cmp::get_control_keyword()}, "");
}

// Defaults to false, so a pipeline sets only the switch for the step it wants to fail.
std::shared_ptr<cmp::Property> make_flag(const char* name) {
    return std::make_shared<cmp::Property>(Text(name), Text("Test switch."), cmp::Property_value(false),
                                           cmp::Property_range(), cmp::Property_id_set());
}

} // namespace

// Keeps the address of `info`, which must therefore outlive the component. Its first output pipe
// is the only one: "out" for the relays, "io" for Echo.
Relay_component::Relay_component(const cmp::Component_info& info)
    : info_(&info), output_pipe_id_(info.output_pipes().begin()->first) {
    // Every component gets property objects of its own, so a switch set on "a" does not reach "b".
    for (const char* id : {"fail_initialize", "fail_start", "fail_stop"}) add_shared_property(id, make_flag(id));
    add_shared_property("password", std::make_shared<cmp::Property>(
                                        Text("Password"), Text("Access code."), cmp::Property_value(auth::Secret("")),
                                        cmp::Property_range(), cmp::Property_id_set()));
}

const cmp::Component_info& Relay_component::concurrent_info() {
    // Built once, on first use, and kept until the process ends, so the address stored by
    // components and factories stays valid.
    static const cmp::Component_info info = make_relay_info("tavin::sch::test::Relay", cmp::Processing_mode::Concurrent);
    return info;
}

const cmp::Component_info& Relay_component::sequential_info() {
    static const cmp::Component_info info =
        make_relay_info("tavin::sch::test::Sequential_relay", cmp::Processing_mode::Sequential);
    return info;
}

const cmp::Component_info& Relay_component::echo_info() {
    static const cmp::Component_info info =
        make_relay_info("tavin::sch::test::Echo", cmp::Processing_mode::Concurrent, "io", "io");
    return info;
}

// Read at each call and not cached, so the step follows the value the property has at that moment.
// The id must be one that the constructor added.
bool Relay_component::flag(const char* id) const { return get_property_access().get_property(id)->get_bool_value(); }

bool Relay_component::do_initialize(const cmp::Initialization_context&) {
    // Counted before the outcome is decided, here and in the two steps below, so failed attempts
    // count too; the tests expect 2 after two failed initialisations.
    ++initialize_calls;
    return !flag("fail_initialize");
}

bool Relay_component::do_start() {
    ++start_calls;
    return !flag("fail_start");
}

bool Relay_component::do_stop() {
    ++stop_calls;
    return !flag("fail_stop");
}

bool Relay_component::do_process(const std::string& pipe, const cmp::Message_ptr& message, const std::string&) {
    // Counted before forwarding, so whoever sees the message at the output also sees it in the
    // counter.
    ++processed;
    return forward_output_message(pipe, message, message, output_pipe_id_);
}

bool Relay_component::do_process_sequentially(const std::string& pipe, const cmp::Message_ptr& message,
                                              const std::string& sender) {
    // Both modes share one path, so `processed` means the same for either kind of relay.
    return do_process(pipe, message, sender);
}

EngineTest::EngineTest() {
    // The factory copies the pointer, not a reference to the loop variable, which would be gone
    // when the manager calls it. The descriptions it points to are static.
    for (const auto* info : {&Relay_component::concurrent_info(), &Relay_component::sequential_info(),
                             &Relay_component::echo_info()})
        manager->register_built_in_component(*info, [info] { return std::make_shared<Relay_component>(*info); });
    manager->register_built_in_component(cmp::Selector_component::component_info(),
                                         [] { return std::make_shared<cmp::Selector_component>(); });
    manager->register_built_in_component(cmp::Synchronization_component::component_info(),
                                         [] { return std::make_shared<cmp::Synchronization_component>(); });
}

Pipeline_builder::Pipeline_builder() : pipeline_(tavin::test::make_v2_pipeline()) {}

// Changes the pipeline in place and returns the builder itself, as the other steps do, so that
// calls can be chained.
Pipeline_builder& Pipeline_builder::input(std::int32_t id, const std::string& name) {
    tavin::test::add_input_pipe(pipeline_, id, name);
    return *this;
}

Pipeline_builder& Pipeline_builder::output(std::int32_t id, const std::string& name) {
    tavin::test::add_output_pipe(pipeline_, id, name);
    return *this;
}

Pipeline_builder& Pipeline_builder::component(std::int32_t id, const std::string& name, const std::string& type,
                                              const Properties& properties) {
    tavin::test::add_component(pipeline_, id, name, type, properties);
    return *this;
}

Pipeline_builder& Pipeline_builder::connect(std::int32_t from, std::int32_t to, const std::string& from_pipe,
                                            const std::string& to_pipe) {
    tavin::test::add_connection(pipeline_, from, to, from_pipe, to_pipe);
    return *this;
}

Pipeline_builder relay_line(int n, const std::string& type) {
    Pipeline_builder builder;
    builder.input(1000, "in").output(1001, "out");
    // Without this case the code below would connect component 1, which does not exist when n is
    // 0.
    if (n == 0) {
        builder.connect(1000, 1001, "", "");
        return builder;
    }
    for (int i = 1; i <= n; ++i) builder.component(i, "r" + std::to_string(i), type);
    builder.connect(1000, 1, "", "in");
    // For n = 3 this adds 1 to 2 and 2 to 3, and the lines around it add 1000 to 1 and 3 to 1001.
    // For n = 1 it adds nothing. Component ids run from 1 to n, so n must stay below 1000 to keep
    // clear of the pipe ids.
    for (int i = 1; i < n; ++i) builder.connect(i, i + 1);
    builder.connect(n, 1001, "out", "");
    return builder;
}

// `selected` becomes the selector's message_key and names the instance, "A" or "B", whose message
// goes on.
Pipeline_builder synchronizer_pipeline(const std::string& selected, const std::string& b_type) {
    Pipeline_builder builder;
    builder.input(100, "in")
        .component(1, "A")
        .component(2, "B", b_type)
        .component(3, "S", "tavin::cmp::Synchronization_component")
        .component(4, "Sel", "tavin::cmp::Selector_component", {{"message_key", selected}})
        .output(101, "out")
        .connect(100, 1, "", "in")
        .connect(100, 2, "", "in")
        .connect(1, 3, "out", "input")
        .connect(2, 3, "out", "input")
        .connect(3, 4, "output", "input")
        .connect(4, 101, "output", "");
    return builder;
}

Producer::Producer(const Scheduler_data& graph, const std::string& pipe_name) {
    // An unknown pipe name throws at value(), so a misspelt name fails here and not later as a
    // message that never arrives.
    graph.get_pipe(graph.find_pipe(pipe_name).value())->connect_source(signal_);
}

// The callback uses `this`, so the collector must stay where it is while connected. The connection
// is made in the body, once the mutex and the list exist, and as the last member it is destroyed
// before them.
Collector::Collector(const Scheduler_data& graph, const std::string& pipe_name) {
    connection_ = graph.get_pipe(graph.find_pipe(pipe_name).value())
                      ->connect_receiver([this, pipe_name](const std::shared_ptr<const Scheduler_output>& output) {
                          std::lock_guard lock(mutex_);
                          // The output holds its messages by pipe name; at() throws if there is
                          // none for this pipe.
                          messages_.push_back(output->get_messages().at(pipe_name));
                          arrived_.notify_all();
                      });
}

std::vector<cmp::Message_ptr> Collector::messages() const {
    // Returns a copy made under the lock, so the caller can go through it while deliveries
    // continue.
    std::lock_guard lock(mutex_);
    return messages_;
}

std::size_t Collector::count() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

bool Collector::wait_for(std::size_t n) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before any waiting, so messages that have already arrived return
    // true at once, and a wake-up with too few goes back to waiting. False means that the time ran
    // out.
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return messages_.size() >= n; });
}

Relay_component& relay(const Scheduler_data& graph, const std::string& instance_id) {
    // Throws if the id is unknown or the component is not a relay. The reference owns nothing, so
    // it is valid only while the graph or another holder keeps the component.
    return dynamic_cast<Relay_component&>(*graph.get_component(graph.find_component(instance_id).value()).component);
}

} // namespace tavin::sch::test
