#pragma once
// tavin::cmp::Component_info: the static description every component class
// publishes: class name (the factory key), pipes with their message types,
// processing mode, display name, description, keywords and icon. A value:
// copies are independent; each class keeps one, built on first use and
// never changed.

#include <string>
#include <unordered_map>
#include <vector>

#include "tavin/cmp/component_keyword.h"
#include "tavin/cmp/message.h"
#include "tavin/cmp/pipe_info.h"
#include "tavin/cmp/processing_mode.h"

namespace tavin::cmp {

class Component_info {
public:
    using Pipe_map = std::unordered_map<std::string, Pipe_info>;

    // An empty icon is replaced by the text icon of the display name.
    Component_info(std::string class_name, Pipe_map input_pipes, Pipe_map output_pipes,
                   Processing_mode processing_mode, Text display_name, Text description,
                   std::vector<Component_keyword> keywords, std::string icon);

    // False for a null message or an unknown pipe id; otherwise whether the
    // pipe's type set holds the message's type.
    bool input_pipe_accepts(const std::string& pipe_id, const Message_ptr& message) const;
    bool output_pipe_accepts(const std::string& pipe_id, const Message_ptr& message) const;

    const std::string& class_name() const noexcept { return class_name_; }
    const Pipe_map& input_pipes() const noexcept { return input_pipes_; }
    const Pipe_map& output_pipes() const noexcept { return output_pipes_; }
    Processing_mode processing_mode() const noexcept { return processing_mode_; }
    const Text& display_name() const noexcept { return display_name_; }
    const Text& description() const noexcept { return description_; }
    const std::vector<Component_keyword>& keywords() const noexcept { return keywords_; }
    const std::string& icon() const noexcept { return icon_; }

private:
    std::string class_name_;
    Pipe_map input_pipes_;
    Pipe_map output_pipes_;
    Processing_mode processing_mode_;
    Text display_name_;
    Text description_;
    std::vector<Component_keyword> keywords_;
    std::string icon_;
};

} // namespace tavin::cmp
