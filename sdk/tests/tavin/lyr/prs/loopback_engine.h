#pragma once
// A running engine whose input pipe "in" feeds its output pipe "out"
// directly, reached through the engine access, and a producer writing into
// "in". A synchronous engine (the default) has delivered a message sent
// when `send` returns; the other kind delivers on its executor's workers.

#include <memory>
#include <stdexcept>
#include <string>

#include "support/line_pipeline.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/lyr/scheduler_engine_access.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/sch/eng/make_scheduler_engine.h"
#include "tavin/sch/scheduler_data.h"
#include "tavin/sch/scheduler_engine.h"
#include "tavin/sch/scheduler_pipe.h"

namespace tavin::test {

class Loopback_engine : public lyr::Scheduler_engine_access {
public:
    explicit Loopback_engine(bool synchronous = true) {
        engine_ = sch::eng::make_scheduler_engine(make_line(0, std::string()), synchronous, po::Enable_option::Off,
                                                  boost::posix_time::seconds(5), 10);
        if (!engine_) throw std::runtime_error("no engine");
        find_pipe("in")->connect_source(producer_);
        engine_->start();
    }
    ~Loopback_engine() override { engine_->stop(); }

    std::shared_ptr<cmp::Component> find_vertex(const std::string&) const override { return nullptr; }
    std::shared_ptr<sch::Scheduler_pipe> find_pipe(const std::string& name) const override {
        const auto& data = engine_->data();
        const auto index = data.find_pipe(name);
        return index ? data.get_pipe(*index) : nullptr;
    }

    void send(const pb::container::v1::BaseType& message) {
        producer_(cmp::msg::make_base_type_safe_message(std::make_shared<pb::container::v1::BaseType>(message)));
    }

private:
    std::shared_ptr<sch::Scheduler_engine> engine_;
    sch::Scheduler_pipe::Source_signal producer_;
};

} // namespace tavin::test
