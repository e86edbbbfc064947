#include "tavin/sch/base/simple_scheduler_output.h"

#include <utility>

#include "tavin/util/recycling_allocator.h"

namespace tavin::sch::base {

namespace {

// The output the thread released last, kept for the thread's next one.
// Trivial, so the hot path reads it without an initialisation guard; a
// reaper deletes what it keeps when the thread ends, and closes it, so an
// output released later on that thread is deleted at once.
enum class Spare_state : unsigned char { unused, open, closed };
struct Spare {
    Simple_scheduler_output* output = nullptr;
    Spare_state state = Spare_state::unused;
};
[[gnu::tls_model("initial-exec")]] thread_local Spare spare{};

struct Spare_reaper {
    ~Spare_reaper() {
        spare.state = Spare_state::closed;
        delete std::exchange(spare.output, nullptr);
    }
};

} // namespace

// Drops the message at once, then keeps the output for its thread's next
// one if the thread keeps none yet.
struct Simple_scheduler_output::Recycler {
    void operator()(Simple_scheduler_output* output) const noexcept {
        output->messages_.begin()->second.reset();
        if (!spare.output && spare.state != Spare_state::closed) {
            if (spare.state == Spare_state::unused) {
                static thread_local Spare_reaper reaper;
                (void)reaper;
                spare.state = Spare_state::open;
            }
            spare.output = output;
            return;
        }
        delete output;
    }
};

Simple_scheduler_output::Simple_scheduler_output(const std::string& pipe_name,
                                                 std::shared_ptr<const cmp::Message> message)
    : messages_(util::make_fnv1a_text_map<std::shared_ptr<const cmp::Message>>()) {
    messages_.emplace(pipe_name, std::move(message));
}

std::shared_ptr<const Simple_scheduler_output> Simple_scheduler_output::make(
    const std::string& pipe_name, std::shared_ptr<const cmp::Message> message) {
    Simple_scheduler_output* output = std::exchange(spare.output, nullptr);
    if (output && output->messages_.begin()->first != pipe_name) delete std::exchange(output, nullptr);
    if (!output) output = new Simple_scheduler_output(pipe_name, nullptr);
    output->messages_.begin()->second = std::move(message);
    // Should the count's block fail to come, the recycler takes the output
    // back before the exception leaves.
    return std::shared_ptr<const Simple_scheduler_output>(output, Recycler{},
                                                          util::Recycling_allocator<Simple_scheduler_output>());
}

} // namespace tavin::sch::base
