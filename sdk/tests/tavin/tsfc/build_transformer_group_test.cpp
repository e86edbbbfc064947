/*
 * Checks how a transformer is chosen for a source from an ordered list of factory entries. The
 * builder compares the source's supported tree and the tree parsed from the first message with
 * each entry's output tree, creates a transformer for a match and tries to initialize it, and
 * stops at the first that succeeds. Fake transformers keep what they were given, and the entries
 * note which names were created, so the tests can see both the choice and the path to it. Log
 * captures show what the four log switches add.
 */
#include "tavin/tsfc/fac/build_transformer_group.h"

#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "support/fake_source.h"
#include "support/log_capture.h"
#include "support/tree_leaves.h"
#include "tavin/cntr/exception.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/tsf/data.h"
#include "tavin/tsfc/fac/pimpl/base_type_safe_parser_implementation.h"

namespace tavin::tsfc::fac {
namespace {

using boost::property_tree::ptree;
using test::Leaves;
using test::leaves_of;
using test::make_tree;

// A transformer that is ready when told so and keeps what initialize gave it.
class Fake_transformer : public tsf::Transformer {
public:
    Fake_transformer(std::string name, bool ready) : Transformer(std::move(name)), ready_(ready) {}
    void process(const std::shared_ptr<const tsf::Data>&) override {}
    // Success is signalled by a non-null pointer; the integer in it has no meaning. The needed
    // parts of the context are copied into members so that a test can look at them after the
    // build.
    std::shared_ptr<void> initialize(const tsf::Transformer_init_context& context) override {
        data = context.data;
        selected_streams = context.selected_streams;
        requested_tree = context.match_record.requested_tree;
        parser = context.parser;
        return ready_ ? std::make_shared<int>(1) : nullptr;
    }
    tsf::Description_tree get_output_tree() const override { return {}; }

    std::shared_ptr<const tsf::Data> data;
    std::set<std::string> selected_streams;
    ptree requested_tree;
    std::shared_ptr<tsf::Base_type_safe_parser> parser;

private:
    bool ready_;
};

// There are two ways to fail after a match: the transformer exists but refuses to initialize, or
// the factory returns null.
enum class Creates { ready, not_ready, nothing };

struct Entries {
    tsf::Transformer_factory_entries entries;
    std::vector<std::string> created;
    // Holds the transformer created most recently; a factory call that returns null leaves it
    // unchanged.
    std::shared_ptr<Fake_transformer> last;

    void add(const std::string& name, const std::string& transport, Creates creates = Creates::ready) {
        // The transport is captured by value because the function outlives this call. The factory
        // captures this, so the object must stay in place while its entries are used: a copy would
        // still record into the original.
        entries.push_back({name, [transport](const ptree&) { return make_tree({{"transport", transport}}); },
                           [this, creates](const std::string& given) -> std::shared_ptr<tsf::Transformer> {
                               // The name is noted before the outcome is decided, so the list
                               // shows attempts and not just successes.
                               created.push_back(given);
                               if (creates == Creates::nothing) return nullptr;
                               last = std::make_shared<Fake_transformer>(given, creates == Creates::ready);
                               return last;
                           }});
    }
};

Base_type_safe first_message() {
    auto message = std::make_shared<pb::container::v1::BaseType>();
    message->set_sourceid("camera");
    return std::make_shared<Base_type_holder>(message);
}

ptree settings_with(const std::string& value) {
    // The separator is given explicitly and the class name contains colons but no dots, so each
    // path has three levels: class, the class name and the option.
    ptree settings;
    for (const char* option : {"log-supported-tree", "log-input-tree", "log-output-tree", "log-match"})
        settings.put(ptree::path_type(std::string("class.tavin::tsf::Transformer_combiner.") + option, '.'), value);
    return settings;
}

// The members are plain defaults that a test may replace before the call, as some do with the
// source.
struct Build {
    std::shared_ptr<tsf::Base_type_safe_parser> parser = std::make_shared<pimpl::Base_type_safe_parser_implementation>();
    std::shared_ptr<test::Fake_source> source =
        std::make_shared<test::Fake_source>("src", make_tree({{"transport", "{0,1}"}}), std::set<std::string>{"2"});

    std::shared_ptr<Transformer_group> operator()(const Entries& entries, const ptree& settings = {},
                                                  const Base_type_safe& message = first_message()) {
        return build_transformer_group(parser, settings, entries.entries, message, source);
    }
};

TEST(BuildTransformerGroup, TakesTheFirstMatchingKindThatInitialises) {
    Entries entries;
    // The source takes transports 0 and 1. Transport 5 is not among them, "0" and the wildcard
    // fit, and "{0,3}" fits because it shares 0 with the source. "Later" would fit as well but
    // stands behind the one that succeeds.
    entries.add("Other", "5");
    entries.add("Refusing", "0", Creates::not_ready);
    entries.add("Null", "*", Creates::nothing);
    entries.add("Chosen", "{0,3}");
    entries.add("Later", "0");
    Build build;
    test::Log_capture capture;
    const auto group = build(entries, settings_with("1"));

    ASSERT_TRUE(group);
    ASSERT_EQ(group->size(), 1u);
    EXPECT_EQ(group->front(), entries.last);
    // "Other" is missing because a kind that does not match is never created, "Later" because the
    // search had ended.
    EXPECT_EQ(entries.created, (std::vector<std::string>{"Refusing", "Null", "Chosen"}));
    EXPECT_EQ(entries.last->get_source(), build.source);
    EXPECT_EQ(entries.last->data->stream_index(), -1);
    EXPECT_EQ(entries.last->data->name(), "");
    EXPECT_EQ(entries.last->selected_streams, std::set<std::string>{"2"});
    // The transformer sees the source's full request, not just the transport 0 that both sides
    // share.
    EXPECT_EQ(leaves_of(entries.last->requested_tree), (Leaves{{"transport", "{0,1}"}}));
    EXPECT_EQ(entries.last->parser, build.parser);

    // All four switches are on, so the tree dumps are filtered out to leave only the lines about
    // matching.
    std::vector<std::string> match_lines;
    for (const auto& text : capture.texts())
        if (text.find("output-tree") == std::string::npos && text.find("-tree: \n") == std::string::npos)
            match_lines.push_back(text);
    EXPECT_EQ(match_lines, (std::vector<std::string>{"src: Other does not match", "src: Refusing does match",
                                                     "src: Refusing cannot be initialized", "src: Null does match",
                                                     "src: Null cannot be initialized", "src: Chosen does match",
                                                     "src: Chosen has been initialized"}));
}

TEST(BuildTransformerGroup, LogsWhatTheSwitchesAsk) {
    // Only "1" and "true" switch logging on, and blanks around them are ignored. Other spellings
    // count as off and raise no error, even "TRUE".
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"1", true}, {"true", true}, {" true ", true}, {"yes", false}, {"0", false}, {"TRUE", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Entries entries;
        entries.add("Kind", "0");
        Build build;
        test::Log_capture capture;
        // The switches affect logging alone: the group must be built whether they are on or off.
        ASSERT_TRUE(build(entries, settings_with(c.value)));
        if (!c.on) {
            EXPECT_TRUE(capture.records().empty());
            continue;
        }
        // The order is part of the check: the source's and the message's trees come first, then
        // the entry's output tree, then its match and initialization.
        const std::vector<test::Log_capture::Record> expected = {
            {log::Severity::Debug, "src: supported-tree: \n{\n    \"transport\": \"{0,1}\"\n}\n"},
            {log::Severity::Debug, "src: input-tree: \n{\n    \"transport\": \"0\"\n}\n"},
            {log::Severity::Debug, "src: Kind: output-tree: \n{\n    \"transport\": \"0\"\n}\n"},
            {log::Severity::Debug, "src: Kind does match"},
            {log::Severity::Debug, "src: Kind has been initialized"},
        };
        EXPECT_EQ(capture.records(), expected);
    }
}

TEST(BuildTransformerGroup, GivesNothingSilentlyWithoutSomethingToChooseFrom) {
    Entries none;
    Entries one;
    one.add("Kind", "0");
    Entries unmatched;
    unmatched.add("Kind", "7");
    Build build;
    Build without_tree;
    without_tree.source = std::make_shared<test::Fake_source>("src", ptree());
    // The switches are on in the next three calls, so an empty log proves that the builder returns
    // before its first log line.
    test::Log_capture capture;
    EXPECT_FALSE(build(none, settings_with("true")));
    EXPECT_FALSE(build(one, settings_with("true"), nullptr));
    EXPECT_FALSE(without_tree(one, settings_with("true")));
    EXPECT_TRUE(capture.records().empty());
    EXPECT_TRUE(one.created.empty());
    // Here there was something to compare, but transport 7 fits nothing. The result is null too,
    // and the call stands after the log check, which does not cover it.
    EXPECT_FALSE(build(unmatched));
}

TEST(BuildTransformerGroup, EndsAtAnExceptionOfTheMatcher) {
    Entries entries;
    entries.add("Kind", "0");
    Build build;
    build.source = std::make_shared<test::Fake_source>("src", make_tree({{"transport", "*"}}));
    // A wildcard is accepted in an entry's output tree, as "Null" shows above, but not in the
    // source's tree. The matcher's exception passes through the builder instead of counting as a
    // mismatch.
    EXPECT_THROW(build(entries), cntr::Generic_matcher_sink_must_not_use_wildcard);
    // The exception comes while matching, before the factory is called.
    EXPECT_TRUE(entries.created.empty());
}

} // namespace
} // namespace tavin::tsfc::fac
