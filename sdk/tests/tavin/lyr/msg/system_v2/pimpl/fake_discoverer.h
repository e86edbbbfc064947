#pragma once
// A device discoverer for the device discovery tests: its discover and
// rediscover calls run what the test gives them and are recorded (the
// messages it was offered, in call order).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tavin/core/control_message_safe.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Discovery.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/res/discoverer.h"

namespace tavin::test {

class Fake_discoverer : public res::Discoverer {
public:
    using Discover = std::function<void(const Report&)>;
    using Rediscover = std::function<void(const Control_message_safe&, const Report&)>;

    explicit Fake_discoverer(std::string id, Discover discover = {}, Rediscover rediscover = {})
        : id_(std::move(id)), discover_(std::move(discover)), rediscover_(std::move(rediscover)) {}

    std::string id() const override { return id_; }
    void discover(const Report& report) override {
        ++discover_calls;
        if (discover_) discover_(report);
    }
    void rediscover(const Control_message_safe& message, const Report& report) override {
        {
            std::lock_guard lock(mutex_);
            offered_.push_back(message);
        }
        if (rediscover_) rediscover_(message, report);
    }
    std::vector<Control_message_safe> offered() const {
        std::lock_guard lock(mutex_);
        return offered_;
    }

    std::atomic<int> discover_calls{0};

private:
    std::string id_;
    Discover discover_;
    Rediscover rediscover_;
    mutable std::mutex mutex_;
    std::vector<Control_message_safe> offered_;
};

// A DISCOVERED_DEVICE event message with one device; empty ids are left
// unset.
inline Control_message_safe device_message(const std::string& device_id, const std::string& discoverer_id = "d") {
    namespace pbc = pb::controlmessages::v1;
    auto message = std::make_shared<pbc::MessageBase>();
    auto* event = message->add_events();
    event->set_type(pbc::events::DISCOVERED_DEVICE);
    auto* device = event->mutable_discovereddeviceevent()->add_devices();
    device->set_grabbertype("camera");
    device->set_grabbername("Camera");
    if (!device_id.empty()) device->set_deviceid(device_id);
    if (!discoverer_id.empty()) device->set_discovererid(discoverer_id);
    return std::make_shared<Control_message_holder>(std::move(message));
}

// The first event's type, or -1.
inline int event_type_of(const Control_message_safe& message) {
    const auto reader = message->read();
    return reader->events_size() ? static_cast<int>(reader->events(0).type()) : -1;
}

} // namespace tavin::test
