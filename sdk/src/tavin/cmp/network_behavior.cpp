/*
 * Holds the three tables that tie the network enums to storage keys, display names and
 * descriptions, together with the key and stream functions built on them. Lookups go through
 * Enum_info::instance(), which fills its table on the first call and returns the same constant
 * object from then on. The storage keys are what saved properties are matched against, so changing
 * one would stop older saved values from being recognised. A new enumerator needs a row here as
 * well as its entry in the enum.
 */
#include "tavin/cmp/network_behavior.h"

namespace tavin {

// An explicit specialisation has to be declared before its first use in other sources, which is
// why the header repeats these three signatures; without that the compiler could instantiate the
// general template instead.
template <>
const Enum_info<cmp::Reader_network_behavior>& Enum_info<cmp::Reader_network_behavior>::instance() {
    // The lambda runs once and its result initialises a const static, so no caller sees a
    // half-filled table. Concurrent first callers wait until the initialisation has finished.
    static const Enum_info<cmp::Reader_network_behavior> info = [] {
        using B = cmp::Reader_network_behavior;
        Enum_info<B> table;
        table.add(B::Publish, "publish", Text::format("Publish"),
                  Text::format("[UNUSED] Publish messages on the network, open a port."));
        // By these descriptions the reader connects and the writer opens the port, which lets many
        // readers follow one writer.
        table.add(B::Subscribe, "subscribe", Text::format("Subscribe"),
                  Text::format("Used in a Publish/Subscribe setup.\n"
                               "The system with the Network Reader is the Subscriber, the Network Writer should be "
                               "set to Publish.\n"
                               "The Reader will connect to a specific port, and read the data stream from that "
                               "port.\n"
                               "Useful in a broadcast scenario where you want to connect multiple Network Readers "
                               "to a Network Writer"));
        // The reverse of Subscribe: the reader opens the port and the writers come to it, so many
        // writers can feed one reader.
        table.add(B::Pull, "pull", Text::format("Pull"),
                  Text::format("Used in a Push/Pull setup.\n"
                               "The Network Reader pulls, the Network Writer should be set to Push.\n"
                               "The Network reader will open a specific port and listen for data from Network "
                               "Writers.\n"
                               "Used when you want to send data to a Network Reader with multiple Network Writers."));
        // This key starts with a capital, unlike the three above. Changing it to match them would
        // change the text under which the value is stored.
        table.add(B::Read, "Read", Text::format("Read"),
                  Text::format("The Network Reader listens/reads from the specified endpoint.\n"
                               "The supported incomming formats are: ASCII .\n"));
        return table;
    }();
    return info;
}

template <>
const Enum_info<cmp::Writer_network_behavior>& Enum_info<cmp::Writer_network_behavior>::instance() {
    // In this table the storage key repeats the enumerator's spelling, while the display name may
    // differ: Publish_subscribe_fast is stored under its own name but shown as "Publish Fast".
    static const Enum_info<cmp::Writer_network_behavior> info = [] {
        using B = cmp::Writer_network_behavior;
        Enum_info<B> table;
        table.add(B::Publish_subscribe_fast, "Publish_subscribe_fast", Text::format("Publish Fast"),
                  Text::format("Used in a Publish/Subscribe setup.\n"
                               "The system with the Network Writer is the publisher, the Network Reader should be "
                               "set to Subscribe.\n"
                               "The system will open a port and transmit data over that port.\n"
                               "Useful in a broadcast scenario where you want to connect multiple Network Readers "
                               "to a Network Writer"));
        // The table only describes the pacing by the 'Sleep' property; nothing here waits. The
        // same goes for the other slow rows.
        table.add(B::Publish_subscribe_slow, "Publish_subscribe_slow", Text::format("Publish Slow"),
                  Text::format("Same behavior as 'Publish Fast', but used when running into hardware or network "
                               "limitations.\n"
                               "The Network Writer will only send messages after the interval specified by the "
                               "'Sleep' property."));
        // Request/reply is offered in a slow form only; there is no fast row to pair it with,
        // unlike publish, server and client.
        table.add(B::Request_reply_slow, "Request_reply_slow", Text::format("Reply Slow"),
                  Text::format("Used in a Request/Reply setup.\n"
                               "The Network Writer will send data to a specific port after it receives a request.\n"
                               "The Network Writer will only send messages after the interval specified by the "
                               "'Sleep' property."));
        table.add(B::Router_dealer, "Router_dealer", Text::format("Router/Dealer"),
                  Text::format("Router behavior, connects to a port."));
        table.add(B::Push, "Push", Text::format("Push"),
                  Text::format("Used in a Push/Pull setup.\n"
                               "The Network Writer pushes and the Network Reader should be set to Pull.\n"
                               "The Network Writer will push data to a specific port.\n"
                               "Used when you want to send data to a Network Reader with multiple Network Writers."));
        // The four server and client rows use the same text as key and display name, so the
        // underscore is visible to the user. The descriptions tie the server rows to tcp and the
        // client rows to udp.
        table.add(B::Server_fast, "Server_fast", Text::format("Server_fast"),
                  Text::format("Server_fast is used in conjunction with the tcp setup.\n"
                               "The Network Writer bind the host/port and writes to socket without any special "
                               "network behaviors.\n"));
        table.add(B::Server_slow, "Server_slow", Text::format("Server_slow"),
                  Text::format("Server_slow is used in conjunction with the tcp setup.\n"
                               "The Network Writer bind the host/port and writes to socket.The Network Writer will "
                               "only send messages after the interval specified by the 'Sleep' property."));
        table.add(B::Client_fast, "Client_fast", Text::format("Client_fast"),
                  Text::format("Client_fast is used in conjunction with the udp setup.\n"
                               "The Network Writer binds the host/port and writes to socket without any special "
                               "network behaviors.\n"));
        table.add(B::Client_slow, "Client_slow", Text::format("Client_slow"),
                  Text::format("Client_slow is used in conjunction with the udp setup.\n"
                               "The Network Writer binds the host/port and writes to socket without any special "
                               "network behaviors.\n"
                               "The Network Writer will only send messages after the interval specified by the "
                               "'Sleep' property."));
        return table;
    }();
    return info;
}

template <>
const Enum_info<cmp::Network_protocol>& Enum_info<cmp::Network_protocol>::instance() {
    static const Enum_info<cmp::Network_protocol> info = [] {
        using P = cmp::Network_protocol;
        Enum_info<P> table;
        table.add(P::Tcp, "tcp", Text::format("TCP"), Text::format("Transmission Control Protocol."));
        table.add(P::Udp, "udp", Text::format("UDP"), Text::format("User Datagram Protocol."));
        table.add(P::Ws, "ws", Text::format("WS"), Text::format("Web Socket."));
        return table;
    }();
    return info;
}

namespace cmp {

// The three key functions look the value up in its table instead of using a switch, so there is
// one place to maintain. Pull gives "pull", whereas Read gives "Read".
const std::string& reader_behavior_key(Reader_network_behavior value) {
    return Enum_info<Reader_network_behavior>::instance().to_storage_string(value);
}

const std::string& writer_behavior_key(Writer_network_behavior value) {
    return Enum_info<Writer_network_behavior>::instance().to_storage_string(value);
}

const std::string& protocol_key(Network_protocol value) {
    return Enum_info<Network_protocol>::instance().to_storage_string(value);
}

// These operators are thin wrappers over the shared enum templates. They sit in the namespace of
// the enums so that argument-dependent lookup finds them wherever such a value is streamed.
std::ostream& operator<<(std::ostream& out, Reader_network_behavior value) { return write_enum(out, value); }
std::istream& operator>>(std::istream& in, Reader_network_behavior& value) { return read_enum(in, value); }
std::ostream& operator<<(std::ostream& out, Writer_network_behavior value) { return write_enum(out, value); }
std::istream& operator>>(std::istream& in, Writer_network_behavior& value) { return read_enum(in, value); }
std::ostream& operator<<(std::ostream& out, Network_protocol value) { return write_enum(out, value); }
std::istream& operator>>(std::istream& in, Network_protocol& value) { return read_enum(in, value); }

} // namespace cmp
} // namespace tavin
