#pragma once
// tavin::cmp::msg::Stream_desequencer_component: splits one stream of
// base-type messages into up to eight pipes by stream index. A message
// whose first data item's first stream index is the k-th text of the
// "stream_index" list leaves unchanged on "output_<k>" (the first match
// counts); an unmatched message, or one without a data item or stream
// index, is dropped. Matches past the eighth text fail with
// std::out_of_range.
//
// Sequential: one message at a time.

#include <string>
#include <vector>

#include "tavin/cmp/msg/built_in_component.h"

namespace tavin::cmp::msg {

class Stream_desequencer_component : public Built_in_component<Stream_desequencer_component> {
public:
    Stream_desequencer_component();

    static Component_info make_component_info();

    static const std::string& input_pipe_id();  // "input"
    // "output_1" to "output_8", in this order.
    static const std::vector<std::string>& output_pipe_ids();

protected:
    bool do_initialize(const Initialization_context& context) override;
    bool do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                 const std::string& sender_instance_id) override;

private:
    std::vector<std::string> routes_;
};

} // namespace tavin::cmp::msg
