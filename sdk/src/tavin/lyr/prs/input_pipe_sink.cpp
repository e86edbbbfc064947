/*
 * Connects data producers to an input pipe of the local scheduler engine. The factory tests in
 * turn that the engine access, the pipe and its direction fit, then joins a new sink's signal to
 * the pipe; a failed step logs the reason and returns an empty pointer. From then on a delivery
 * wraps the data and fires that signal, so the pipe runs inside the `deliver` call.
 */
#include "tavin/lyr/prs/input_pipe_sink.h"

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/scheduler_engine_access.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::lyr::prs {
namespace {

// The pattern needs two %s places, filled with the owner first and the pipe second.
void write_log(log::Severity severity, const char* pattern, const std::string& owner, const std::string& pipe) {
    log::Entry(severity).write(format(Text::format(pattern), owner, pipe));
}

// A guarded base-type message that names the data's SourceId as the
// instance that sent it.
class Sourced_message final : public cmp::msg::Base_type_safe_message {
public:
    explicit Sourced_message(const Base_type_safe& data) : Base_type_safe_message(data) {
        // Reads the id through a temporary guard that is released at the end of this statement.
        set_source_instance_id(data->read()->sourceid());
    }
};

} // namespace

void Input_pipe_sink::deliver(const Base_type_safe& data) {
    signal_(std::make_shared<const Sourced_message>(data));
}

std::shared_ptr<Input_pipe_sink> make_input_pipe_sink(const std::string& owner_name,
                                                      const std::weak_ptr<Scheduler_engine_access>& engine_access,
                                                      const std::string& pipe_name) {
    // The strong pointer keeps the engine access alive until the function returns, while the pipe
    // is looked up and connected.
    const auto access = engine_access.lock();
    if (!access) {
        write_log(log::Severity::Warning,
                  "%s: Cannot connect to scheduler input pipe '%s' because scheduler engine access is not available.",
                  owner_name, pipe_name);
        return nullptr;
    }
    const auto pipe = access->find_pipe(pipe_name);
    if (!pipe) {
        write_log(log::Severity::Warning, "%s: Cannot connect to '%s' because it is not available.", owner_name,
                  pipe_name);
        return nullptr;
    }
    if (pipe->type() != sch::Scheduler_pipe::Input) {
        write_log(log::Severity::Warning, "%s: Cannot connect to '%s' because it is not an input pipe.", owner_name,
                  pipe_name);
        return nullptr;
    }
    auto sink = std::make_shared<Input_pipe_sink>();
    // On refusal the local pointer is the sink's last owner, so returning destroys it.
    if (!pipe->connect_source(sink->signal())) {
        write_log(log::Severity::Error, "%s: Cannot connect to input pipe '%s'.", owner_name, pipe_name);
        return nullptr;
    }
    write_log(log::Severity::Debug, "%s: Connected to input pipe '%s'.", owner_name, pipe_name);
    return sink;
}

} // namespace tavin::lyr::prs
