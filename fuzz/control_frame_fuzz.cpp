// One frame on the control server's REP socket: decoded as the server's
// loop decodes it, then handled by the server layer's processor and nodes
// (with a gate pipeline set). Every answer is a whole message, a request
// of a type some node answers gets its response, and afterwards the layer
// still answers a fresh PING.

#include <cstdint>

#include "support/fuzz_check.h"
#include "support/server_fixture.h"
#include "tavin/msg/zmq/safe_transcoder.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavin;
    auto& server = fuzz::Server_fixture::instance();

    Control_message_safe request;
    if (!msg::zmq::Safe_transcoder<Control_message_safe>::decode(data, size, request)) return 0;
    auto message = *request->read();  // the fixture sends its own copy
    if (!fuzz::Server_fixture::harmless(message)) return 0;

    const auto answer = server.process(message);
    fuzz::Server_fixture::check_whole(answer);
    if (message.has_request() && server.answered(message.request().type()))
        TAVIN_FUZZ_CHECK(answer->read()->has_response(), "a request of an answered type gets its response");
    server.check_answers_ping();
    return 0;
}
