// JSON text from peers and pipelines (discovery datagrams, texts sent into
// pipelines) into messages, and the messages back to JSON. The first byte
// picks the message type, the rest is the text. Whatever a text sets must
// write back to JSON, and that JSON must read back to the same message.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "support/fuzz_check.h"
#include "tavin/pb/json.h"

namespace {

namespace gp = google::protobuf;

// The messages texts arrive as: data envelopes, control messages and
// projection setups.
constexpr std::array<const char*, 4> message_types{
    "tavin.pb.container.v1.BaseType",
    "tavin.pb.controlmessages.v1.MessageBase",
    "tavin.pb.projection.Setup",
    "tavin.pb.container.v1.sensors.Sensor",
};

std::unique_ptr<gp::Message> make(const char* type) {
    const gp::Descriptor* descriptor = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(type);
    TAVIN_FUZZ_CHECK(descriptor != nullptr, type);
    return std::unique_ptr<gp::Message>(gp::MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* type = message_types[data[0] % message_types.size()];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const auto message = make(type);
    if (!tavin::pb::from_json(text, *message)) return 0;

    std::string json;
    TAVIN_FUZZ_CHECK(tavin::pb::to_json(*message, json), "a message read from JSON writes back");
    const auto again = make(type);
    TAVIN_FUZZ_CHECK(tavin::pb::from_json(json, *again), "written JSON reads back");
    TAVIN_FUZZ_CHECK(again->SerializePartialAsString() == message->SerializePartialAsString(),
                     "JSON round trip keeps the message");
    return 0;
}
