#pragma once
// Stand-ins for the presentation tests: a data receiver driven by the test,
// the receiver factory that makes them, a transformer (and its factory)
// that records what is pushed and can hold the caller inside, and a
// source.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "support/gate.h"
#include "tavin/lyr/prs/data_receiver_factory.h"
#include "tavin/lyr/source.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"
#include "tavin/tsf/data.h"
#include "tavin/tsf/data_description_tree.h"
#include "tavin/tsfc/combined_transformer.h"
#include "tavin/tsfc/combined_transformer_factory.h"

namespace tavin::test {

// A receiver whose deliveries the test makes, on the thread it likes.
class Fake_receiver final : public lyr::prs::Data_receiver {
public:
    static std::shared_ptr<Fake_receiver> create(const lyr::prs::Data_receiver_context& context, Callback callback,
                                                 bool connects, lyr::prs::Playback_status status) {
        return std::shared_ptr<Fake_receiver>(new Fake_receiver(context, std::move(callback), connects, status));
    }
    ~Fake_receiver() override { stop(); }

    // What the callback answered (true while stopping).
    bool deliver(const Data_ptr& message) {
        Delivery delivery(*this);
        return offer(message);
    }

    const lyr::prs::Playback_status status;

private:
    Fake_receiver(const lyr::prs::Data_receiver_context& context, Callback callback, bool connects,
                  lyr::prs::Playback_status status_)
        : Data_receiver(context.settings, context.description, context.bus, std::move(callback)),
          status(status_),
          connects_(connects) {}
    bool connect() override { return connects_; }
    void disconnect() override {}

    const bool connects_;
};

// The receiver factory: by entry Name, whether to make a receiver and
// whether it connects (default: both). Keeps every receiver it made.
class Fake_receiver_factory {
public:
    struct Behaviour {
        bool makes = true;
        bool connects = true;
    };

    lyr::prs::Data_receiver_factory factory() {
        return [this](const lyr::prs::Data_receiver_context& context,
                      const pb::controlmessages::v1::OutputCatalogEntry& entry,
                      const std::shared_ptr<lyr::Scheduler_engine_access>&, lyr::prs::Data_receiver::Callback callback,
                      lyr::prs::Playback_status status) -> std::shared_ptr<lyr::prs::Data_receiver> {
            Behaviour behaviour;
            std::function<void(const std::shared_ptr<Fake_receiver>&)> before;
            {
                std::lock_guard lock(mutex_);
                if (const auto found = behaviours_.find(entry.name()); found != behaviours_.end())
                    behaviour = found->second;
                before = before_answer_;
            }
            std::shared_ptr<Fake_receiver> receiver;
            if (behaviour.makes) receiver = Fake_receiver::create(context, std::move(callback), behaviour.connects, status);
            if (before) before(receiver);
            std::lock_guard lock(mutex_);
            if (receiver) made_.push_back(receiver);
            return receiver;
        };
    }

    void set(const std::string& entry_name, Behaviour behaviour) {
        std::lock_guard lock(mutex_);
        behaviours_[entry_name] = behaviour;
    }
    // Runs in the factory before it answers (with the receiver, if any).
    void before_answer(std::function<void(const std::shared_ptr<Fake_receiver>&)> hook) {
        std::lock_guard lock(mutex_);
        before_answer_ = std::move(hook);
    }
    // Lets go of the receivers made.
    void release() {
        std::lock_guard lock(mutex_);
        made_.clear();
    }
    std::vector<std::shared_ptr<Fake_receiver>> made() const {
        std::lock_guard lock(mutex_);
        return made_;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Behaviour> behaviours_;
    std::function<void(const std::shared_ptr<Fake_receiver>&)> before_answer_;
    std::vector<std::shared_ptr<Fake_receiver>> made_;
};

// Keeps the SourceIds pushed into it; may hold a push at a gate.
class Fake_transformer final : public tsfc::Combined_transformer {
public:
    explicit Fake_transformer(std::vector<std::string> selected_streams) {
        tsf::put_text_list(tsf::selected_streams_key(), selected_streams, tree_);
    }
    tsf::Description_tree get_output_tree() const override { return tree_; }
    void process(const std::shared_ptr<const tsf::Data>& data) override {
        if (hold_push) push_gate.pass();
        std::lock_guard lock(mutex_);
        pushed_.push_back(data->message()->read()->sourceid());
        if (keep) kept_.push_back(data);
    }
    std::vector<std::shared_ptr<const tsf::Data>> kept() const {
        std::lock_guard lock(mutex_);
        return kept_;
    }
    std::vector<std::string> pushed() const {
        std::lock_guard lock(mutex_);
        return pushed_;
    }

    std::atomic<bool> hold_push{false};
    Gate push_gate;
    // Keeps every Data pushed into it.
    std::atomic<bool> keep{false};

private:
    tsf::Description_tree tree_;
    mutable std::mutex mutex_;
    std::vector<std::string> pushed_;
    std::vector<std::shared_ptr<const tsf::Data>> kept_;
};

// Makes one Fake_transformer (selecting streams "0" and "1"), or none; may
// hold the making at a gate.
class Fake_transformer_factory final : public tsfc::Combined_transformer_factory {
public:
    std::shared_ptr<tsfc::Combined_transformer> create(const boost::property_tree::ptree&, const std::string&,
                                                       const Base_type_safe&,
                                                       const std::shared_ptr<tsf::Source>&) override {
        ++calls;
        if (hold_create) create_gate.pass();
        return fails ? nullptr : transformer;
    }

    const std::shared_ptr<Fake_transformer> transformer = std::make_shared<Fake_transformer>(std::vector<std::string>{"0", "1"});
    std::atomic<int> calls{0};
    std::atomic<bool> fails{false};
    std::atomic<bool> hold_create{false};
    Gate create_gate;
};

// A source of the query; counts the notices that its transformer is made.
class Query_source final : public lyr::Source {
public:
    explicit Query_source(const std::string& query) : Source(lyr::Resource_query(query), {}) {}
    void receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>&) override {}
    void on_transformation_selected() override { ++notices; }

    std::atomic<int> notices{0};
};

inline lyr::prs::Data_receiver::Data_ptr data_from(const std::string& source_id) {
    auto message = std::make_shared<pb::container::v1::BaseType>();
    message->set_sourceid(source_id);
    return std::make_shared<lyr::prs::Data_receiver::Data>(std::move(message));
}

} // namespace tavin::test
