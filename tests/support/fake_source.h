/*
 * Stands in for a presentation source: it answers the getters from values fixed at construction
 * and records each message passed to receive_data under a mutex, so a test can look at them
 * through received while another thread delivers.
 */
#pragma once
// A presentation source for tests of the transformer framework: a fixed
// name, configuration tree and requested streams; it keeps every message it
// receives.

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "tavin/tsf/source.h"

namespace tavin::test {

class Fake_source : public tsf::Source {
public:
    Fake_source(std::string name, boost::property_tree::ptree configuration, std::set<std::string> streams = {})
        : name_(std::move(name)), configuration_(std::move(configuration)), streams_(std::move(streams)) {}

    void receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>& message) override {
        std::lock_guard lock(mutex_);
        received_.push_back(message);
    }
    // The getters return references without the lock, since nothing changes these fields after
    // construction.
    const std::string& get_name() const override { return name_; }
    const boost::property_tree::ptree& get_configuration() const override { return configuration_; }
    const std::set<std::string>& get_requested_streams() const override { return streams_; }

    // Returns a copy made under the lock, so later deliveries do not disturb it; the messages
    // themselves are shared, not copied.
    std::vector<std::shared_ptr<const cmp::msg::Base_type_safe_message>> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    std::string name_;
    boost::property_tree::ptree configuration_;
    std::set<std::string> streams_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<const cmp::msg::Base_type_safe_message>> received_;
};

} // namespace tavin::test
