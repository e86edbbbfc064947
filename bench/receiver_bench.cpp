// Data path of the output-pipe receiver: messages of a scheduler output
// pipe reach a consumer through a Data_receiver_output_pipe (in-flight
// count, gate, grabber and stream filter under the message's read lock,
// callback) and, as the baseline in the same run, through a plain receiver
// connected straight to the same output pipe (look-up by name, cast,
// callback). Two cases:
//   engine   a producer writes the envelope into the input pipe of a
//            running synchronous engine, which hands it to its output pipe
//            (the local data path as the presentation side meets it);
//   publish  the output pipe publishes a prepared output over and over,
//            so the figures are those of the receivers alone.
// Envelopes of 1 KiB and 1 MiB show that nothing is copied. Prints per case
// and payload:
//
//   receiver <case> <payload> <ours_msgs_per_s> <direct_msgs_per_s> <ratio>
//
// and, for a whole presentation (its output-pipe receiver, the presentation
// and a pass-through transformer that hands each message to the consumer)
// against the same direct receiver, through the engine:
//
//   presentation <payload> <ours_msgs_per_s> <direct_msgs_per_s> <ratio>
//
// Each side is timed five times, alternating, the best run counts.
//
// For profiling, `receiver_bench <case> <side> [messages]` runs one side
// alone through the engine with 1 KiB envelopes, where case is "receiver"
// or "presentation" and side "ours" or "direct".

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/core/system_kind.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/log/logger.h"
#include "tavin/lyr/prs/data_receiver_output_pipe.h"
#include "tavin/lyr/prs/presentation.h"
#include "tavin/lyr/resource_query.h"
#include "tavin/lyr/scheduler_engine_access.h"
#include "tavin/lyr/source.h"
#include "tavin/msg/controlmessages/v1/pipeline.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"
#include "tavin/sch/base/simple_scheduler_output.h"
#include "tavin/sch/eng/make_scheduler_engine.h"
#include "tavin/sch/scheduler_data.h"
#include "tavin/sch/scheduler_engine.h"
#include "tavin/sch/scheduler_pipe.h"
#include "tavin/tsf/data.h"
#include "tavin/tsfc/combined_transformer.h"
#include "tavin/tsfc/combined_transformer_factory.h"
#include "support/line_pipeline.h"

namespace {

namespace prs = tavin::lyr::prs;
namespace wire = tavin::pb::controlmessages::v1;
using Clock = std::chrono::steady_clock;

constexpr int runs = 5;

// A running engine whose input pipe "in" joins its output pipe "out".
class Engine : public tavin::lyr::Scheduler_engine_access {
public:
    Engine() {
        engine_ = tavin::sch::eng::make_scheduler_engine(tavin::test::make_line(0, std::string()), true,
                                                         tavin::po::Enable_option::Off, boost::posix_time::seconds(5),
                                                         10);
        if (!engine_) throw std::runtime_error("no engine");
        find_pipe("in")->connect_source(producer_);
        engine_->start();
    }
    ~Engine() override { engine_->stop(); }

    void send(const tavin::cmp::Message_ptr& message) { producer_(message); }

    std::shared_ptr<tavin::cmp::Component> find_vertex(const std::string&) const override { return nullptr; }
    std::shared_ptr<tavin::sch::Scheduler_pipe> find_pipe(const std::string& name) const override {
        const auto& data = engine_->data();
        const auto index = data.find_pipe(name);
        return index ? data.get_pipe(*index) : nullptr;
    }

private:
    std::shared_ptr<tavin::sch::Scheduler_engine> engine_;
    tavin::sch::Scheduler_pipe::Source_signal producer_;
};

class Bench_source : public tavin::lyr::Source {
public:
    Bench_source() : Source(tavin::lyr::Resource_query("?sink=out&grabber=cam1&streams=1&name=bench"), {}) {}
    void receive_data(const std::shared_ptr<const tavin::cmp::msg::Base_type_safe_message>&) override {}
    void on_transformation_selected() override {}
};

// Hands every message straight to the consumer.
class Pass_through final : public tavin::tsfc::Combined_transformer {
public:
    explicit Pass_through(prs::Data_receiver::Callback consume) : consume_(std::move(consume)) {}
    tavin::tsf::Description_tree get_output_tree() const override { return {}; }
    void process(const std::shared_ptr<const tavin::tsf::Data>& data) override { consume_(data->message()); }

private:
    prs::Data_receiver::Callback consume_;
};

// Makes the pass-through for every presentation.
class Pass_through_factory final : public tavin::tsfc::Combined_transformer_factory {
public:
    explicit Pass_through_factory(prs::Data_receiver::Callback consume) : consume_(std::move(consume)) {}
    std::shared_ptr<tavin::tsfc::Combined_transformer> create(const boost::property_tree::ptree&, const std::string&,
                                                              const tavin::Base_type_safe&,
                                                              const std::shared_ptr<tavin::tsf::Source>&) override {
        return std::make_shared<Pass_through>(consume_);
    }

private:
    prs::Data_receiver::Callback consume_;
};

std::shared_ptr<tavin::cmp::msg::Base_type_safe_message> make_message(std::size_t payload) {
    auto base_type = std::make_shared<tavin::cmp::msg::Base_type>();
    base_type->set_sourceid("cam1");
    auto* data = base_type->add_data();
    data->set_dataid("frame");
    data->add_streamindices("0");
    data->add_streamindices("1");
    data->set_buffer(std::string(payload, '\x5a'));
    return tavin::cmp::msg::make_base_type_safe_message(std::move(base_type));
}

// Messages per second of `messages` calls of `send`, each of which hands
// one message to the consumer.
template <typename Send>
double throughput(const Send& send, int messages, const std::atomic<std::uint64_t>& consumed) {
    const auto before = consumed.load();
    const auto start = Clock::now();
    for (int i = 0; i < messages; ++i) send();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (consumed.load() - before != static_cast<std::uint64_t>(messages)) throw std::runtime_error("messages lost");
    return messages / seconds;
}

} // namespace

int main(int argc, char** argv) {
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
    // Held for the whole run, so the buses do not make it anew.
    const auto pool = tavin::ext::bst::asio::Io_service_context_singleton::instance();
    try {
        const auto engine = std::make_shared<Engine>();
        const auto pipe = engine->find_pipe("out");
        const auto bus = std::make_shared<prs::Message_bus>();
        const auto source = std::make_shared<Bench_source>();
        std::atomic<std::uint64_t> consumed{0};
        const prs::Data_receiver::Callback consume = [&consumed](const prs::Data_receiver::Data_ptr& data) {
            consumed.fetch_add(1, std::memory_order_relaxed);
            return data != nullptr;
        };

        // Each side: messages per second of `messages` calls of `send`.
        const auto ours = [&](const auto& send, int messages) {
            const auto receiver = prs::Data_receiver_output_pipe::create(
                {}, prs::make_data_receiver_description("bench", source, prs::Data_receiver_mode::live), bus, consume,
                prs::Playback_status::live, engine);
            if (!receiver->connect_to("out")) throw std::runtime_error("not connected");
            const double rate = throughput(send, messages, consumed);
            receiver->stop();
            return rate;
        };
        const auto direct = [&](const auto& send, int messages) {
            using Output = tavin::sch::Scheduler_output;
            const tavin::Scoped_connection connection =
                pipe->connect_receiver([&consume](const std::shared_ptr<const Output>& published) {
                    const auto& message = published->get_messages().at("out");
                    consume(static_cast<const tavin::cmp::msg::Base_type_safe_message&>(*message).base_type_safe());
                });
            return throughput(send, messages, consumed);
        };
        // A whole presentation of the output pipe.
        wire::OutputCatalogEntry entry;
        entry.set_url("tavin:/pipe");
        entry.set_name("out");
        entry.set_direction(wire::OutputCatalogEntry::OUTGOING);
        const auto pass_through = std::make_shared<Pass_through_factory>(consume);
        const auto presentation = [&](const auto& send, int messages) {
            auto selected = source->query().selected_entry();
            selected.sink = "out";
            source->query().set_selected_entry(selected);
            const auto made = prs::Presentation::create({}, "bench", source, pass_through, bus, {});
            if (made->connect(&entry, nullptr, nullptr, engine) != prs::Connect_result::connected)
                throw std::runtime_error("presentation not connected");
            const double rate = throughput(send, messages, consumed);
            made->stop();
            return rate;
        };

        if (argc >= 3) {
            const std::string kind = argv[1], side = argv[2];
            const int messages = argc >= 4 ? std::stoi(argv[3]) : 3000000;
            const auto message = make_message(1024);
            const auto send = [&] { engine->send(message); };
            double rate = 0;
            if (side == "direct")
                rate = direct(send, messages);
            else if (side == "ours" && kind == "receiver")
                rate = ours(send, messages);
            else if (side == "ours" && kind == "presentation")
                rate = presentation(send, messages);
            else
                throw std::runtime_error("usage: receiver_bench [receiver|presentation ours|direct [messages]]");
            std::printf("%s %s 1KiB %.0f\n", kind.c_str(), side.c_str(), rate);
            return 0;
        }

        struct Payload {
            const char* name;
            std::size_t bytes;
            int messages;
        };
        for (const Payload& payload : {Payload{"1KiB", 1024, 300000}, Payload{"1MiB", 1 << 20, 300000}})
            for (const char* name : {"engine", "publish"}) {
                const auto message = make_message(payload.bytes);
                const std::shared_ptr<const tavin::sch::Scheduler_output> output =
                    std::make_shared<tavin::sch::base::Simple_scheduler_output>("out", message);
                const bool through_engine = std::string(name) == "engine";
                const auto send = [&] {
                    if (through_engine)
                        engine->send(message);
                    else
                        pipe->publish(output);
                };
                double best_ours = 0, best_direct = 0;
                for (int run = 0; run < runs; ++run) {
                    best_ours = std::max(best_ours, ours(send, payload.messages));
                    best_direct = std::max(best_direct, direct(send, payload.messages));
                }
                std::printf("receiver %s %s %.0f %.0f %.2f\n", name, payload.name, best_ours, best_direct,
                            best_ours / best_direct);
                std::fflush(stdout);
            }

        const auto message = make_message(1024);
        const auto send = [&] { engine->send(message); };
        const int messages = 300000;
        double best_ours = 0, best_direct = 0;
        for (int run = 0; run < runs; ++run) {
            best_ours = std::max(best_ours, presentation(send, messages));
            best_direct = std::max(best_direct, direct(send, messages));
        }
        std::printf("presentation 1KiB %.0f %.0f %.2f\n", best_ours, best_direct, best_ours / best_direct);
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::cerr << "receiver_bench: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
