#pragma once
// tavin::tsf::Sink: what receives base-type data at the end of a
// presentation: a consumer, or a transformer's output. Carries a name, empty
// for presentation sources.

#include <memory>
#include <string>

namespace tavin::cmp::msg {
class Base_type_safe_message;
}

namespace tavin::tsf {

class Sink {
public:
    explicit Sink(std::string name = {}) : name_(std::move(name)) {}
    virtual ~Sink();

    // Called on any delivering thread; one sink's calls never overlap.
    virtual void receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>& message) = 0;

    const std::string& name() const noexcept { return name_; }

private:
    std::string name_;
};

} // namespace tavin::tsf
