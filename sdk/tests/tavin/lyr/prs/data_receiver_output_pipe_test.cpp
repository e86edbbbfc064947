/*
 * Exercises the receiver attached to a scheduler output pipe, from connecting through filtering,
 * gating and decryption to stopping and release. Most tests build a receiver with make(), connect
 * it to the pipe "out" of a loopback engine and send. That engine is synchronous, so the callback
 * has run once send() returns and results can be checked at once. Playback status travels over the
 * bus instead and takes effect later, so those tests poll for it. Where the exact publication or
 * the filter alone matters, deliver() or accepts() is called directly, without the engine.
 */
#include "tavin/lyr/prs/data_receiver_output_pipe.h"

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/gate.h"
#include "support/log_capture.h"
#include "support/openssl_envelopes.h"
#include "support/pool_keeper.h"
#include "loopback_engine.h"
#include "receiver_consumer.h"
#include "tavin/cmp/exception.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/core/exception.h"
#include "tavin/lyr/scheduler_engine_access.h"
#include "tavin/lyr/source.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/sch/scheduler_output.h"
#include "tavin/sch/scheduler_pipe.h"

namespace tavin::lyr::prs {
namespace {

using test::Log_capture;
using Severity = log::Severity;
namespace v1 = pb::container::v1;

using Engine = test::Loopback_engine;

// Carries nothing but a resource query, which is what the receiver filters by. The overrides stay
// empty because the tests watch the receiver's callback, not the source.
class Query_source : public Source {
public:
    explicit Query_source(const std::string& query) : Source(Resource_query(query), {}) {}
    void receive_data(const std::shared_ptr<const cmp::msg::Base_type_safe_message>&) override {}
    void on_transformation_selected() override {}
};

// The default `{{}}` makes one data element without stream indices, while an explicit `{}` makes a
// message with no data elements at all. The stream filter cases below depend on that difference.
v1::BaseType message_from(const std::string& source_id, const std::vector<std::vector<std::string>>& data = {{}}) {
    v1::BaseType message;
    message.set_sourceid(source_id);
    for (const auto& indices : data) {
        auto* element = message.add_data();
        for (const auto& index : indices) element->add_streamindices(index);
    }
    return message;
}

using Consumer = test::Receiver_consumer;

class DataReceiverOutputPipeTest : public testing::Test {
protected:
    // Receivers still held by a bus delivery hold the bus, which holds the
    // pool: they must go before the pool does.
    ~DataReceiverOutputPipeTest() override { EXPECT_TRUE(test::release_and_wait(bus)); }

    // Ties the receiver to the fixture's bus and engine. The status given here decides whether the
    // gate starts open, so a playback receiver needs Playback_status::playback to deliver from the
    // start.
    std::shared_ptr<Data_receiver_output_pipe> make(Data_receiver_description description,
                                                    Data_receiver::Callback callback,
                                                    Playback_status status = Playback_status::live,
                                                    const Settings& settings = {}) {
        return Data_receiver_output_pipe::create(settings, std::move(description), bus, std::move(callback), status,
                                                 engine);
    }
    // The name "rx" is the prefix of the log texts the tests expect. Without a source object only
    // a source name is given, and so there is no query to filter by.
    Data_receiver_description described(Data_receiver_mode mode, const std::shared_ptr<Source>& source = nullptr) {
        return source ? make_data_receiver_description("rx", source, mode)
                      : make_data_receiver_description("rx", "the source", mode);
    }
    // Only the playback status varies between calls. The message is handled after send() returns,
    // so callers must poll for its effect.
    void state_and_time(Playback_status status) {
        auto message = std::make_shared<Message>(Message_type::state_and_time);
        message->state = {status, Playback_buffering::off, Playback_consumption::off};
        bus->send(message);
    }

    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    std::shared_ptr<Message_bus> bus = std::make_shared<Message_bus>();
    std::shared_ptr<Engine> engine = std::make_shared<Engine>();
    Consumer consumer;
};

TEST_F(DataReceiverOutputPipeTest, ConnectsOnlyToAnOutputPipeOfARunningEngine) {
    const struct {
        const char* sink;
        bool engine_gone;
        bool connected;
        Log_capture::Record record;
    } cases[] = {
        {"out", true, false,
         {Severity::Warning, "rx: Cannot connect to 'out' because scheduler engine access is not available."}},
        {"none", false, false, {Severity::Warning, "rx: Cannot connect to 'none' because it is not available."}},
        {"in", false, false, {Severity::Warning, "rx: Cannot connect to 'in' because it is not an output pipe."}},
        {"out", false, true, {Severity::Debug, "rx: Connected to 'out'."}},
    };
    // Each attempt must leave exactly one log record, which tells the three reasons for refusal
    // apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sink);
        // An empty weak pointer cannot be locked, just like one whose engine has been destroyed.
        const auto access = c.engine_gone ? std::weak_ptr<Scheduler_engine_access>() : engine;
        auto receiver = Data_receiver_output_pipe::create({}, described(Data_receiver_mode::live_only), bus,
                                                          consumer.callback(), Playback_status::live, access);
        // Capturing starts after the receiver is created, so only the records of connect_to() are
        // compared.
        const Log_capture log;
        EXPECT_EQ(receiver->connect_to(c.sink), c.connected);
        // The requested name is kept even when the connection fails.
        EXPECT_EQ(receiver->sink_name(), c.sink);
        EXPECT_EQ(log.records(), std::vector<Log_capture::Record>{c.record});
    }
    // Connecting delivers nothing by itself; no message was sent in this test.
    EXPECT_TRUE(consumer.received().empty());
}

TEST_F(DataReceiverOutputPipeTest, OffersOnlyWhatTheSourceAsksFor) {
    // With streams=1 one matching index in one data element is enough: {"0"}, {"2", "1"} passes
    // through its second element, while {"0"}, {"2"} has no "1" and is refused. A message without
    // data elements cannot match and is refused too. Without a grabber in the query the source id
    // is not looked at.
    const struct {
        const char* query;
        Data_receiver_mode mode;
        v1::BaseType message;
        bool offered;
    } cases[] = {
        {"?sink=out&grabber=cam1", Data_receiver_mode::live_only, message_from("cam2"), false},
        {"?sink=out&grabber=cam1", Data_receiver_mode::live_only, message_from("cam1"), true},
        {"?sink=out", Data_receiver_mode::live_only, message_from("cam2"), true},
        {"?sink=out&streams=1", Data_receiver_mode::live_only, message_from("s", {{"0"}, {"2", "1"}}), true},
        {"?sink=out&streams=1", Data_receiver_mode::live_only, message_from("s", {{"0"}, {"2"}}), false},
        {"?sink=out&streams=1", Data_receiver_mode::live_only, message_from("s", {}), false},
        // A playback receiver filters by the playback pair's grabber.
        {"?sink=out&grabber=cam1&playback=", Data_receiver_mode::playback, message_from("cam1"), true},
        {"?sink=out&grabber=cam1&playback=", Data_receiver_mode::playback, message_from("cam2"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " " + c.message.sourceid());
        const auto source = std::make_shared<Query_source>(c.query);
        // A fresh consumer for each case, so the count below is 0 or 1 and owes nothing to earlier
        // cases.
        Consumer mine;
        // The gate must be open for the case's mode. A playback receiver started in live status
        // would drop everything, and the refused cases would pass without the filter being tested.
        const auto status = c.mode == Data_receiver_mode::playback ? Playback_status::playback : Playback_status::live;
        auto receiver = make(described(c.mode, source), mine.callback(), status);
        ASSERT_TRUE(receiver->connect_to("out"));
        // The filter is asked directly first, then the same message goes through the engine, so
        // the answer of accepts() and the actual delivery must agree.
        EXPECT_EQ(receiver->accepts(std::make_shared<cmp::msg::Base_type_safe>(std::make_shared<v1::BaseType>(c.message))),
                  c.offered);
        engine->send(c.message);
        EXPECT_EQ(mine.received().size(), c.offered ? 1u : 0u);
    }
    // Without a source (or once it is gone) everything passes.
    auto source = std::make_shared<Query_source>("?grabber=cam1");
    // The consumer outlives the loop above but was not used in it, so it starts empty here.
    auto receiver = make(described(Data_receiver_mode::live_only, source), consumer.callback());
    ASSERT_TRUE(receiver->connect_to("out"));
    // Drops the last strong reference of the test. The receiver must not keep the source alive: if
    // it did, the query for cam1 would still hold and "cam2" below would be filtered out.
    source.reset();
    engine->send(message_from("cam2"));
    EXPECT_EQ(consumer.received(), std::vector<std::string>{"cam2"});
}

TEST_F(DataReceiverOutputPipeTest, GrabberNamesOfEveryLengthMatchOnlyWhenEqual) {
    // Names are compared a word at a time: a difference at any position of
    // any length must be seen.
    for (const std::size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24}) {
        std::string grabber;
        // Gives "a", "ab", "abc" and so on, so neighbouring characters differ.
        for (std::size_t i = 0; i < length; ++i) grabber += static_cast<char>('a' + i % 26);
        const auto source = std::make_shared<Query_source>("?sink=out&grabber=" + grabber);
        auto receiver = make(described(Data_receiver_mode::live_only, source), consumer.callback());
        // Asks the filter alone. The receiver is not connected to a pipe, and the callback takes
        // no part.
        const auto accepts = [&](const std::string& source_id) {
            return receiver->accepts(
                std::make_shared<cmp::msg::Base_type_safe>(std::make_shared<v1::BaseType>(message_from(source_id))));
        };
        EXPECT_TRUE(accepts(grabber)) << grabber;
        // A name that merely starts with the grabber's must not match.
        EXPECT_FALSE(accepts(grabber + "x")) << grabber;
        for (std::size_t i = 0; i < length; ++i) {
            std::string other = grabber;
            // The generated names are lower case, so 'Z' differs at each position. For length 3
            // the names tried are "Zbc", "aZc" and "abZ".
            other[i] = 'Z';
            EXPECT_FALSE(accepts(other)) << other;
        }
    }
}

// A publication made by hand, with any messages under any names.
class Hand_made_output final : public sch::Scheduler_output {
public:
    // Takes the whole map of names to messages, so a test can publish under a wrong name, under
    // several names or with a null message.
    explicit Hand_made_output(Messages messages) : messages_(std::move(messages)) {}
    const Messages& get_messages() const override { return messages_; }

private:
    Messages messages_;
};

// A message of another kind, claiming any type id.
class Other_message final : public cmp::Message {
public:
    explicit Other_message(const std::string& type_id) : type_id_(type_id) {}
    const std::string& get_type_id() const override { return type_id_; }

private:
    // An own copy, because get_type_id() hands out a reference that must stay valid as long as the
    // message does.
    const std::string type_id_;
};

TEST_F(DataReceiverOutputPipeTest, DeliversWhatIsPublishedUnderTheSinkNameAlone) {
    auto receiver = make(described(Data_receiver_mode::live_only), consumer.callback());
    ASSERT_TRUE(receiver->connect_to("out"));
    // The return type is the general message pointer, so the result can stand in the same map as
    // null or a message of another kind.
    const auto base_type = [](const std::string& source_id) -> std::shared_ptr<const cmp::Message> {
        return cmp::msg::make_base_type_safe_message(std::make_shared<v1::BaseType>(message_from(source_id)));
    };
    // Goes straight to the receiver, past the engine. Exceptions from deliver() therefore reach
    // the test and can be checked by type.
    const auto deliver = [&](Hand_made_output::Messages messages) {
        receiver->deliver(std::make_shared<Hand_made_output>(std::move(messages)));
    };

    deliver({{"out", base_type("alone")}});
    // With more than one entry the message has to be picked by name; the one beside it must not be
    // delivered.
    deliver({{"other", base_type("beside")}, {"out", base_type("among two")}});
    // "ou" is the beginning of "out". A single entry is not taken on trust: its name has to match
    // in full.
    EXPECT_THROW(deliver({{"ou", base_type("shorter name")}}), cmp::Message_not_found);
    EXPECT_THROW(deliver({{"other", base_type("x")}, {"more", base_type("y")}}), cmp::Message_not_found);
    // The name is found but the message under it is null, which is a different error from a
    // missing name.
    EXPECT_THROW(deliver({{"out", nullptr}}), Invalid_pointer);
    // Another kind of message is passed over; one that claims to be a
    // base-type message and is not is refused.
    deliver({{"out", std::make_shared<Other_message>("text")}});
    EXPECT_THROW(deliver({{"out", std::make_shared<Other_message>(cmp::msg::Base_type_safe_message::type_id())}}),
                 Bad_down_cast);

    // Of all the publications above, only the two with a real base-type message under "out"
    // reached the callback.
    EXPECT_EQ(consumer.received(), (std::vector<std::string>{"alone", "among two"}));
}

TEST_F(DataReceiverOutputPipeTest, GateFollowsThePlaybackStatusByMode) {
    // Both receivers start in playback status. The live one is therefore closed until the status
    // changes, while the live_only one ignores the status.
    auto live = make(described(Data_receiver_mode::live), consumer.callback(), Playback_status::playback);
    Consumer always;
    auto live_only = make(described(Data_receiver_mode::live_only), always.callback(), Playback_status::playback);
    ASSERT_TRUE(live->connect_to("out"));
    ASSERT_TRUE(live_only->connect_to("out"));
    EXPECT_FALSE(live->is_gate_open());
    EXPECT_TRUE(live_only->is_gate_open());

    // Meets the closed gate of the live receiver and is lost to it: a gate that opens later does
    // not bring it back.
    engine->send(message_from("during playback"));
    const Log_capture log;
    state_and_time(Playback_status::live);
    // The status arrives through the bus, so wait for the gate before sending. Otherwise "live
    // again" could still meet a closed gate.
    ASSERT_TRUE(test::eventually([&] { return live->is_gate_open(); }));
    engine->send(message_from("live again"));
    EXPECT_EQ(consumer.received(), std::vector<std::string>{"live again"});
    // Polled as well, since the gate may be seen open before its log record is written.
    ASSERT_TRUE(test::eventually([&] { return test::logged(log, Severity::Debug, "rx: Gate of 'out' has been opened."); }));

    state_and_time(Playback_status::playback);
    ASSERT_TRUE(test::eventually([&] { return !live->is_gate_open(); }));
    EXPECT_TRUE(live_only->is_gate_open());
    engine->send(message_from("playback again"));
    EXPECT_EQ(consumer.received(), std::vector<std::string>{"live again"});
    // The live_only receiver saw all three messages, which shows that the engine did publish those
    // the live one missed.
    EXPECT_EQ(always.received(), (std::vector<std::string>{"during playback", "live again", "playback again"}));
    // A bus delivery may still hold a receiver, so wait until both are really gone before the
    // consumers go out of scope.
    EXPECT_TRUE(test::release_and_wait(live));
    EXPECT_TRUE(test::release_and_wait(live_only));
}

TEST_F(DataReceiverOutputPipeTest, ACallbackAnsweringFalseStopsTheReceiver) {
    // The callback's answer says whether it wants more data; false ends delivery after the current
    // message.
    consumer.answer = false;
    auto receiver = make(described(Data_receiver_mode::live_only), consumer.callback());
    ASSERT_TRUE(receiver->connect_to("out"));
    const Log_capture log;
    engine->send(message_from("first"));
    // Sent to a receiver that has stopped itself, so the callback must not see it.
    engine->send(message_from("second"));
    EXPECT_EQ(consumer.received(), std::vector<std::string>{"first"});
    EXPECT_TRUE(receiver->is_stopping());
    EXPECT_TRUE(test::logged(log, Severity::Debug, "rx: Stopped sending data from 'out'"));

    const auto start = std::chrono::steady_clock::now();
    // Calling stop() on a receiver that is already stopping is allowed and must return promptly,
    // as no delivery is under way to wait for.
    receiver->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(DataReceiverOutputPipeTest, StopReturnsAfterTheDeliveryUnderWay) {
    // The gate and the counter are declared before the receiver because its callback refers to
    // them and they must outlive it.
    test::Gate gate;
    std::atomic<int> calls{0};
    auto receiver = make(described(Data_receiver_mode::live_only), [&](const Data_receiver::Data_ptr&) {
        ++calls;
        gate.pass();
        return true;
    });
    ASSERT_TRUE(receiver->connect_to("out"));
    // Needs its own thread: the engine is synchronous, so send() does not return while the
    // callback is held at the gate.
    auto delivery = std::async(std::launch::async, [&] { engine->send(message_from("held")); });
    // Without this wait stop() could run before the delivery has begun and would then have nothing
    // to wait for.
    ASSERT_TRUE(gate.wait_inside(1));

    auto stopped = std::async(std::launch::async, [&] { receiver->stop(); });
    // Still waiting after 300 ms means that stop() is held back by the callback.
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    gate.open();
    // Ten seconds is only an upper limit; the wait ends as soon as stop() returns.
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Joins the sending thread and rethrows an exception from it, if there was one.
    delivery.get();

    engine->send(message_from("after"));
    // One call for "held" and none for "after": once stop() has returned, the callback is not
    // entered again.
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(DataReceiverOutputPipeTest, ItsLastOwnerLettingGoWaitsForTheDeliveryUnderWay) {
    test::Gate gate;
    auto receiver = make(described(Data_receiver_mode::live_only), [&](const Data_receiver::Data_ptr&) {
        gate.pass();
        return true;
    });
    ASSERT_TRUE(receiver->connect_to("out"));
    // Watches the receiver's lifetime without being an owner. A strong copy here would keep the
    // reset below from destroying it.
    const std::weak_ptr<Data_receiver_output_pipe> observed = receiver;
    auto delivery = std::async(std::launch::async, [&] { engine->send(message_from("held")); });
    ASSERT_TRUE(gate.wait_inside(1));

    // Destroying the last owner has to wait just as stop() does, so it runs on a thread of its own
    // and can be timed.
    auto released = std::async(std::launch::async, [&] { receiver.reset(); });
    EXPECT_EQ(released.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    gate.open();
    EXPECT_EQ(released.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    delivery.get();
    EXPECT_TRUE(observed.expired());
    // The pipe must no longer lead to the destroyed receiver.
    engine->send(message_from("after"));
}

// Deleted when its delivery ends, not under it: a refusal still logs the
// stop with the receiver's names after the callback (AddressSanitizer
// tells a use after free).
TEST_F(DataReceiverOutputPipeTest, ACallbackMayLetGoOfItsOwnReceiver) {
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        // Declared before the callback is made and captured by reference, so the callback can
        // release the very pointer that owns it.
        std::shared_ptr<Data_receiver_output_pipe> receiver;
        int calls = 0;
        receiver = make(described(Data_receiver_mode::live_only), [&](const Data_receiver::Data_ptr&) {
            ++calls;
            // Lets go of the last owner in the middle of a delivery. The object must still last
            // until the callback has returned, as `answer` is read after this.
            receiver.reset();
            return answer;
        });
        const std::weak_ptr<Data_receiver_output_pipe> observed = receiver;
        ASSERT_TRUE(receiver->connect_to("out"));
        const Log_capture log;
        engine->send(message_from("first"));
        // The delivery has ended with send(), and nothing else may still hold the receiver.
        EXPECT_TRUE(observed.expired());
        // The stop is logged for a refusal only. With the answer true the receiver just goes away
        // silently.
        EXPECT_EQ(test::logged(log, Severity::Debug, "rx: Stopped sending data from 'out'"), !answer);
        engine->send(message_from("second"));
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(DataReceiverOutputPipeTest, SettingsOfItsOwnDrawAWarningPerReceiver) {
    Settings settings;
    // The colons belong to the class name; only '.' separates the levels of the path: "class", the
    // class name, and "rate".
    settings.put(Settings::path_type("class.tavin::lyr::prs::Data_receiver_output_pipe.rate", '.'), "5");
    const Log_capture log;
    auto first = make(described(Data_receiver_mode::live_only), consumer.callback(), Playback_status::live, settings);
    auto second = make(described(Data_receiver_mode::live_only), consumer.callback(), Playback_status::live, settings);
    const Log_capture::Record warning{
        Severity::Warning, "Settings for 'class.tavin::lyr::prs::Data_receiver_output_pipe' available but not used."};
    // Two receivers give two identical records, so the warning is not limited to the first one.
    EXPECT_EQ(log.records(), (std::vector<Log_capture::Record>{warning, warning}));
}

TEST_F(DataReceiverOutputPipeTest, DecryptsWithTheKeyOfTheSettings) {
    test::Openssl_envelopes maker;
    const auto key = maker.genrsa_key();
    const auto envelope = maker.envelope(key);
    // Both parts are encrypted under the same envelope, but only the first is built with it. The
    // second can be read only with what the first one brought.
    const auto encrypted = test::encrypted_message(
        {test::full_part(envelope, maker.encrypt(envelope, message_from("secret one").SerializeAsString())),
         test::data_only_part(maker.encrypt(envelope, message_from("secret two").SerializeAsString()))});

    {
        SCOPED_TRACE("without a key");
        Consumer mine;
        auto receiver = make(described(Data_receiver_mode::live_only), mine.callback());
        ASSERT_TRUE(receiver->connect_to("out"));
        // Capturing starts after connecting and still sees the missing key reported, so decryption
        // is set up with the first encrypted message and not at creation.
        const Log_capture log;
        engine->send(encrypted);
        engine->send(message_from("plain"));
        engine->send(encrypted);
        // Encrypted messages that cannot be read are dropped, and the receiver goes on with plain
        // ones.
        EXPECT_EQ(mine.received(), std::vector<std::string>{"plain"});
        // Logged once, at set-up.
        EXPECT_EQ(log.records(), (std::vector<Log_capture::Record>{{Severity::Error, "rx: No private key provided."}}));
    }
    {
        SCOPED_TRACE("with a key");
        Settings settings;
        // The key is filed under the decryptor's class name, not under the receiver's.
        settings.put(Settings::path_type("class.tavin::lyr::prs::Message_decryptor.private-key", '.'),
                     key.private_pem);
        const auto source = std::make_shared<Query_source>("?grabber=secret two");
        Consumer mine;
        auto receiver = make(described(Data_receiver_mode::live_only, source), mine.callback(), Playback_status::live,
                             settings);
        ASSERT_TRUE(receiver->connect_to("out"));
        const Log_capture log;
        // One message from the engine holds two encrypted ones, and each is filtered by its own
        // source id: "secret one" is refused and "secret two" passes.
        engine->send(encrypted);
        // The filter applies to the decrypted messages.
        EXPECT_EQ(mine.received(), std::vector<std::string>{"secret two"});
        // No log text may contain key material; the marker looked for is part of the PEM form of a
        // private key.
        for (const auto& text : log.texts()) EXPECT_EQ(text.find("PRIVATE KEY"), std::string::npos) << text;
    }
}

} // namespace
} // namespace tavin::lyr::prs
