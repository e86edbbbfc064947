#pragma once
// A running synchronous engine whose input pipe "in" feeds its output pipe
// "out" directly, reached through the engine access, and a producer
// writing into "in": a message sent has been delivered when `send` returns.

#include <memory>
#include <stdexcept>
#include <string>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/core/system_kind.h"
#include "tavin/lyr/scheduler_engine_access.h"
#include "tavin/msg/controlmessages/v1/pipeline.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/sch/eng/make_scheduler_engine.h"
#include "tavin/sch/scheduler_data.h"
#include "tavin/sch/scheduler_engine.h"
#include "tavin/sch/scheduler_pipe.h"

namespace tavin::test {

class Loopback_engine : public lyr::Scheduler_engine_access {
public:
    Loopback_engine() {
        auto pipeline = *msg::controlmessages::v1::make_pipeline(System_kind::System_v2);
        auto& settings = msg::controlmessages::v1::mutable_recording_settings(pipeline);
        auto* in = settings.add_pipelineinputpipes();
        in->set_id(1000);
        in->set_name("in");
        auto* out = settings.add_pipelineoutputpipes();
        out->set_id(1001);
        out->set_name("out");
        auto* connection = settings.add_pipelinecomponentconnections();
        connection->set_fromid(1000);
        connection->set_toid(1001);
        connection->set_order(0);
        connection->set_threadmode(pb::controlmessages::v1::PipelineComponentConnection::UNKNOWN);
        engine_ = sch::eng::make_scheduler_engine(pipeline, true, po::Enable_option::Off,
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
