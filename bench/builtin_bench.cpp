// Per-message cost of built-in components driven outside an engine: the
// components that copy a message, change the copy and send it, beside the
// Gate, which forwards the received message without a copy, and a memcpy of
// the same number of bytes. Prints one line per case:
//
//   builtin <component> <bytes> <ns_per_msg> gate <ns_per_msg> memcpy <ns> ratio <r>
//
// where ratio = component / (gate + memcpy), and <bytes> is the serialized
// size of the message: one DOUBLE sensor and a data buffer filling the rest.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/initialization_context.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/gate_component.h"
#include "tavin/cmp/msg/inverter_component.h"
#include "tavin/cmp/msg/source_id_renamer_component.h"
#include "tavin/core/signal.h"
#include "tavin/log/logger.h"
#include "tavin/log/severity.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace {

using Clock = std::chrono::steady_clock;
using tavin::cmp::Message_ptr;
using tavin::cmp::msg::Base_type;

// An envelope whose serialized size is exactly `bytes` where the varint
// length prefixes allow it, else the nearest size below.
std::shared_ptr<Base_type> make_envelope(std::size_t bytes) {
    auto base_type = std::make_shared<Base_type>();
    auto* sensor = base_type->add_sensors();
    sensor->set_data(tavin::pb::container::v1::sensors::Sensor_DataType_DOUBLE);
    sensor->add_doublevalue(2.5);
    const std::size_t fixed = base_type->ByteSizeLong();
    auto* data = base_type->add_data();
    data->set_buffer(std::string{});
    for (std::size_t buffer = bytes > fixed ? bytes - fixed : 0;; --buffer) {
        data->mutable_buffer()->assign(buffer, '\x5a');
        if (base_type->ByteSizeLong() <= bytes || buffer == 0) break;
    }
    return base_type;
}

// A started component whose output pipe counts what it emits.
class Driven_component {
public:
    explicit Driven_component(std::shared_ptr<tavin::cmp::Component> component, const std::string& output)
        : component_(std::move(component)) {
        tavin::cmp::set_instance_id(component_->get_property_access(), "bench");
        connection_ = component_->connect_output_pipe(
            output, [this](const Message_ptr&, const std::string&) { ++emitted_; });
        if (!component_->initialize(tavin::cmp::Initialization_context()) || !component_->start())
            throw std::runtime_error("component does not start");
    }
    ~Driven_component() { component_->stop(); }

    void process(const std::string& pipe, const Message_ptr& message) {
        if (!component_->process(pipe, message, "source")) throw std::runtime_error("processing failed");
    }
    std::size_t emitted() const noexcept { return emitted_; }

private:
    std::shared_ptr<tavin::cmp::Component> component_;
    tavin::Scoped_connection connection_;
    std::size_t emitted_ = 0;
};

// A timed step: how many calls last about 50 ms, and the best time per
// call seen so far.
struct Timed {
    std::function<void()> step;
    std::size_t calls = 1;
    double best_ns = 1e300;

    explicit Timed(std::function<void()> f) : step(std::move(f)) {
        for (;;) {
            const auto begin = Clock::now();
            for (std::size_t i = 0; i < calls; ++i) step();
            if (Clock::now() - begin > std::chrono::milliseconds(50)) break;
            calls *= 2;
        }
    }
    void run() {
        const auto begin = Clock::now();
        for (std::size_t i = 0; i < calls; ++i) step();
        const std::chrono::duration<double, std::nano> took = Clock::now() - begin;
        best_ns = std::min(best_ns, took.count() / static_cast<double>(calls));
    }
};

void run_case(const char* name, const std::function<std::shared_ptr<tavin::cmp::Component>()>& make,
              std::size_t bytes) {
    const auto envelope = make_envelope(bytes);
    const std::size_t size = envelope->ByteSizeLong();
    // Each call sends a new message holding the same envelope, as a source would.
    Driven_component component(make(), "output");
    Driven_component gate(std::make_shared<tavin::cmp::msg::Gate_component>(), "output");
    std::vector<char> from(size, '\x5a');
    std::vector<char> to(size);
    Timed timed[] = {
        Timed([&] { component.process("input", tavin::cmp::msg::make_base_type_safe_message(envelope)); }),
        Timed([&] { gate.process("data", tavin::cmp::msg::make_base_type_safe_message(envelope)); }),
        Timed([&] {
            std::memcpy(to.data(), from.data(), size);
            asm volatile("" : : "r"(to.data()) : "memory");
        }),
    };
    // Interleaved, so that a busy machine weighs on the three alike.
    for (int round = 0; round < 5; ++round)
        for (auto& t : timed) t.run();
    if (component.emitted() == 0 || gate.emitted() == 0) throw std::runtime_error("nothing emitted");
    const double component_time = timed[0].best_ns, gate_time = timed[1].best_ns, memcpy_time = timed[2].best_ns;
    std::printf("builtin %s %zu %.0f gate %.0f memcpy %.0f ratio %.2f\n", name, size, component_time, gate_time,
                memcpy_time, component_time / (gate_time + memcpy_time));
    std::fflush(stdout);
}

} // namespace

int main() {
    // Standard output is the data: log records go to standard error.
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
    // With glibc's default thresholds a copy freed at the top of the heap is
    // given back to the system and faulted in again by the next message, so
    // the figures would be the allocator's page faults rather than the copy.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    const std::size_t sizes[] = {100, std::size_t{64} << 10, std::size_t{3} << 20};
    for (const std::size_t bytes : sizes)
        run_case("inverter", [] { return std::make_shared<tavin::cmp::msg::Inverter_component>(); }, bytes);
    for (const std::size_t bytes : sizes)
        run_case("source_id_renamer", [] { return std::make_shared<tavin::cmp::msg::Source_id_renamer_component>(); },
                 bytes);
    return 0;
}
