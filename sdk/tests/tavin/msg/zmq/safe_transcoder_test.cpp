/*
 * Checks Safe_transcoder with both message types over real ZeroMQ sockets. A message is encoded
 * into one end of an inproc pair, received as a frame at the other and decoded into a fresh
 * holder, so both the wire bytes and the way back are covered. Further tests hand decode prepared
 * bytes and give encode a socket with no peer, which separates the failures answered with false
 * from those that throw.
 */
#include "tavin/msg/zmq/safe_transcoder.h"

#include <climits>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <zmq.hpp>

#include "tavin/core/base_type_safe.h"
#include "tavin/core/control_message_safe.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::msg::zmq {
namespace {

namespace cm = tavin::pb::controlmessages::v1;
using Control = Safe_transcoder<Control_message_safe>;
using Data = Safe_transcoder<Base_type_safe>;

Control_message_safe make_ping(int id) {
    auto message = std::make_shared<cm::MessageBase>();
    message->mutable_request()->set_id(id);
    message->mutable_request()->set_type(cm::PING);
    return std::make_shared<Control_message_holder>(std::move(message));
}

// The context is declared first so that it is destroyed last, since its destructor waits until the
// sockets are closed. Each Pair has its own context, so the fixed inproc name cannot clash.
struct Pair {
    ::zmq::context_t context;
    ::zmq::socket_t out{context, ::zmq::socket_type::pair};
    ::zmq::socket_t in{context, ::zmq::socket_type::pair};
    Pair() {
        in.bind("inproc://transcoder");
        out.connect("inproc://transcoder");
    }
};

TEST(SafeTranscoder, SendsOneFrameOfTheEncodingAndDecodesItBack) {
    Pair pair;
    auto data_message = std::make_shared<pb::container::v1::BaseType>();
    data_message->set_sourceid("radar");
    data_message->add_data()->set_buffer(std::string(70000, '\1'));
    const auto data = std::make_shared<Base_type_holder>(data_message);
    const auto ping = make_ping(5);

    // Both messages are queued before the first receive and must come out in this order.
    ASSERT_TRUE(Control::encode(ping, pair.out));
    ASSERT_TRUE(Data::encode(data, pair.out));

    ::zmq::message_t frame;
    ASSERT_TRUE(pair.in.recv(frame));
    EXPECT_FALSE(frame.more());
    EXPECT_EQ(frame.to_string(), ping->read()->SerializeAsString());
    Control_message_safe decoded;
    ASSERT_TRUE(Control::decode(frame.data(), frame.size(), decoded));
    EXPECT_NE(decoded, ping);
    EXPECT_EQ(decoded->read()->request().id(), 5);

    ASSERT_TRUE(pair.in.recv(frame));
    EXPECT_FALSE(frame.more());
    EXPECT_EQ(frame.to_string(), data->read()->SerializeAsString());
    Base_type_safe decoded_data;
    ASSERT_TRUE(Data::decode(frame.data(), frame.size(), decoded_data));
    EXPECT_EQ(decoded_data->read()->sourceid(), "radar");
}

TEST(SafeTranscoder, DecodeRefusesWhatIsNotOneCompleteMessage) {
    // In the 9999 case, 0a 05 opens field 1 with five bytes, 08 01 is id 1 and 10 8f 4e is type 15
    // + 78 * 128. The random bytes begin with tag 2559, whose low three bits give wire type 7,
    // which does not exist.
    struct {
        const char* name;
        std::string bytes;
        bool decodes;
    } cases[] = {
        {"empty: an empty MessageBase", "", true},
        {"random bytes", "\xff\x13\xa7\xc2", false},
        {"Request without Type", std::string("\x0a\x02\x08\x01", 4), false},
        {"Request with unknown type 9999", std::string("\x0a\x05\x08\x01\x10\x8f\x4e", 7), false},
        {"truncated", make_ping(1)->read()->SerializeAsString().substr(0, 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a known holder shows that a failed decode leaves its output alone.
        const auto untouched = make_ping(0);
        auto holder = untouched;
        EXPECT_EQ(Control::decode(c.bytes.data(), c.bytes.size(), holder), c.decodes);
        if (!c.decodes) {
            EXPECT_EQ(holder, untouched);
        }
    }
    // The size is checked before a byte is read.
    Control_message_safe holder;
    EXPECT_THROW((void)Control::decode("", std::size_t{INT_MAX} + 1, holder), Bad_cast_to);
}

TEST(SafeTranscoder, EncodeAnswersFalseWhenTheSocketWouldBlock) {
    ::zmq::context_t context;
    ::zmq::socket_t lonely(context, ::zmq::socket_type::push);  // neither bound nor connected: no queue
    // With the default timeout the send would wait for a peer without end.
    lonely.set(::zmq::sockopt::sndtimeo, 0);
    EXPECT_FALSE(Control::encode(make_ping(1), lonely));
    EXPECT_THROW((void)Control::encode(Control_message_safe(), lonely), Invalid_pointer);
}

} // namespace
} // namespace tavin::msg::zmq
