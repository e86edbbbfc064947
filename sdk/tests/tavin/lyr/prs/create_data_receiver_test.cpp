/*
 * Runs create_data_receiver over a table of output entries and checks both the logged error and
 * the concrete type of the receiver. The entry's url selects a pipe, a network or a playback
 * receiver, and each refusal must give a null pointer and exactly one Error line with its reason.
 * Fakes stand in for the scheduler engine and its pipes, while locations are real paths in a
 * temporary directory.
 */
#include "tavin/lyr/prs/create_data_receiver.h"

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/pool_keeper.h"
#include "support/temp_dir.h"
#include "tavin/cmp/catalog_options.h"
#include "tavin/lyr/prs/data_receiver_file_writer.h"
#include "tavin/lyr/prs/data_receiver_network_writer.h"
#include "tavin/lyr/prs/data_receiver_output_pipe.h"
#include "tavin/lyr/scheduler_engine_access.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"
#include "tavin/sch/scheduler_pipe.h"

namespace tavin::lyr::prs {
namespace {

using test::Log_capture;
using Entry = pb::controlmessages::v1::OutputCatalogEntry;

// Only the name and type carry information. Connecting yields an empty connection, sources are
// refused and published output is dropped, so no data flows in these tests.
class Fake_pipe final : public sch::Scheduler_pipe {
public:
    Fake_pipe(std::string name, std::int32_t type) : name_(std::move(name)), type_(type) {}
    const std::string& name() const override { return name_; }
    std::int32_t type() const override { return type_; }
    Connection connect_receiver(Output_slot) override { return {}; }
    bool connect_source(Source_signal&) override { return false; }
    void publish(const std::shared_ptr<const sch::Scheduler_output>&) override {}

private:
    std::string name_;
    std::int32_t type_;
};

// An engine with the input pipe "in" and the output pipe "out".
class Fake_engine final : public Scheduler_engine_access {
public:
    std::shared_ptr<cmp::Component> find_vertex(const std::string&) const override { return nullptr; }
    // Gives the two ways a pipe can be unusable: "gone" is not found at all, and "in" is found but
    // has the wrong type. Both are expected to be reported as not available.
    std::shared_ptr<sch::Scheduler_pipe> find_pipe(const std::string& name) const override {
        if (name == "in") return in_;
        if (name == "out") return out_;
        return nullptr;
    }

private:
    std::shared_ptr<sch::Scheduler_pipe> in_ = std::make_shared<Fake_pipe>("in", sch::Scheduler_pipe::Input);
    std::shared_ptr<sch::Scheduler_pipe> out_ = std::make_shared<Fake_pipe>("out", sch::Scheduler_pipe::Output);
};

// An absent url or stem leaves the field or option unset, which differs from passing an empty
// string: a stem of "" is still added as an option. The table needs both forms, and expects the
// same refusal for them.
Entry entry_of(std::optional<std::string> url, const std::string& name = "entry",
               std::optional<std::string> stem = std::nullopt) {
    Entry entry;
    if (url) entry.set_url(*url);
    entry.set_name(name);
    entry.set_direction(Entry::OUTGOING);
    if (stem) cmp::add_filename_stem_option(entry, *stem);
    return entry;
}

enum class Made { none, output_pipe, network, playback };

TEST(CreateDataReceiver, BuildsByKindOrSaysWhyNot) {
    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    const test::Temp_dir dir;
    const auto file = dir / "file";
    // The temporary stream closes at the end of this statement, so the file exists before the
    // cases run. It serves as a path that is present but is not a directory.
    std::ofstream(file) << "x";
    const std::string directory = dir.path().string();
    const auto engine = std::make_shared<Fake_engine>();
    // The names come from the description built in the loop, "rx" being the receiver and "src" the
    // source. Each row appends only its reason.
    const std::string refused = "rx: Cannot create data receiver for source 'src' because ";

    const struct {
        const char* name;
        Entry entry;
        // Null in the network and playback rows that succeed, which shows that only pipe entries
        // need the engine.
        std::shared_ptr<Scheduler_engine_access> access;
        // When empty, the location is what follows "tavin:/location/" in the url. When set, it
        // wins over the url: in the last row the url names a good directory, yet the error names
        // the file given here.
        std::filesystem::path location;
        std::string error;  // empty: no Error line
        Made made;
    } cases[] = {
        {"no url", entry_of(std::nullopt), engine, {}, refused + "url is not available.", Made::none},
        {"pipe without engine", entry_of("tavin:/pipe", "out"), nullptr, {},
         refused + "scheduler engine access is not available.", Made::none},
        {"pipe missing", entry_of("tavin:/pipe", "gone"), engine, {}, refused + "'gone' is not available.", Made::none},
        {"input pipe", entry_of("tavin:/pipe", "in"), engine, {}, refused + "'in' is not available.", Made::none},
        {"output pipe", entry_of("tavin:/pipe", "out"), engine, {}, "", Made::output_pipe},
        {"network", entry_of("tcp://127.0.0.1:1"), nullptr, {}, "", Made::network},
        {"bare location url", entry_of("tavin:/location", "e", "stem"), engine, {},
         refused + "url 'tavin:/location' is not valid.", Made::none},
        {"location is a file", entry_of("tavin:/location/" + file.string(), "e", "stem"), engine, {},
         refused + "'" + file.string() + "' is not a valid location.", Made::none},
        {"no stem", entry_of("tavin:/location/" + directory), engine, {}, refused + "filename is not available.",
         Made::none},
        {"empty stem", entry_of("tavin:/location/" + directory, "e", ""), engine, {},
         refused + "filename is not available.", Made::none},
        {"context location ignores the url", entry_of("tavin:/location", "e"), engine, dir.path(),
         refused + "filename is not available.", Made::none},
        {"playback", entry_of("tavin:/location/" + directory, "e", "stem"), nullptr, {}, "", Made::playback},
        {"playback of the context location, whatever the url", entry_of("tavin:/location", "e", "stem"), nullptr,
         dir.path(), "", Made::playback},
        {"context location is a file", entry_of("tavin:/location/" + directory, "e", "stem"), engine, file,
         refused + "'" + file.string() + "' is not a valid location.", Made::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Settings settings;
        auto bus = std::make_shared<Message_bus>();
        // A new capture for each row, created before the call, keeps the errors of one case out of
        // the next.
        const Log_capture log;
        std::shared_ptr<Data_receiver> receiver;
        {
            // The context is given the bus, so the inner block ends its life before the bus is
            // released below.
            const Data_receiver_context context{
                settings, make_data_receiver_description("rx", "src", Data_receiver_mode::live_only), bus, nullptr,
                c.location};
            receiver = create_data_receiver(
                context, c.entry, c.access, [](const Data_receiver::Data_ptr&) { return true; },
                Playback_status::live);
        }
        std::vector<std::string> errors;
        for (const auto& record : log.records())
            if (record.severity == log::Severity::Error) errors.push_back(record.text);
        // Comparing whole vectors also catches a second error line, or an error logged beside a
        // receiver that was built.
        EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
        switch (c.made) {
        case Made::none: EXPECT_EQ(receiver, nullptr); break;
        case Made::output_pipe: EXPECT_NE(std::dynamic_pointer_cast<Data_receiver_output_pipe>(receiver), nullptr); break;
        // The braces end the extra reference held by the cast pointer before the receiver is
        // released and waited for. The ASSERT guards the dereference after it, and on failure
        // leaves the whole test, so later rows do not run.
        case Made::network: {
            const auto network = std::dynamic_pointer_cast<Data_receiver_network_writer>(receiver);
            ASSERT_NE(network, nullptr);
            EXPECT_EQ(network->endpoint(), "tcp://127.0.0.1:1");
            break;
        }
        case Made::playback: {
            const auto playback = std::dynamic_pointer_cast<Data_receiver_file_writer>(receiver);
            ASSERT_NE(playback, nullptr);
            // Holds for both playback rows: one gets this directory from its url, the other from
            // the context.
            EXPECT_EQ(playback->location(), dir.path());
            EXPECT_EQ(playback->filename_stem(), "stem");
            break;
        }
        }
        // The receiver goes before the bus it was created with, as it may still hold a reference
        // to it. Rows that built nothing pass a null pointer here and must succeed as well.
        EXPECT_TRUE(test::release_and_wait(receiver));
        EXPECT_TRUE(test::release_and_wait(bus));
    }
}

} // namespace
} // namespace tavin::lyr::prs
