// An extension built with the tests, with all four capabilities: an option
// group whose "test-extension-exit-code" ends the program with that code,
// blocking runnables with the services "rpc" and "system_v2_service" that
// log when they run, are called and stop, two discoverers and one
// transformer kind, which passes base-type data on to its source unchanged.
// Its settings may give it a name ("name"), a number of runnables
// ("runnable-count", default 1) and an index whose runnable is not made
// ("null-runnable-index").
//
// Built twice more: as a hollow extension (TEST_EXTENSION_HOLLOW) and as a
// faulty one (TEST_EXTENSION_FAULTY).

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/core/system_message.h"
#include "tavin/core/text.h"
#include "tavin/log/entry.h"
#include "tavin/po/options.h"
#include "tavin/res/discoverer.h"
#include "tavin/res/discoverer_factory.h"
#include "tavin/tsf/base_type_safe_parser.h"
#include "tavin/tsf/data.h"
#include "tavin/tsf/source.h"
#include "tavin/tsf/transformer.h"
#include "tavin/tsf/transformer_factory.h"
#include "tavin/xtn/extension.h"
#include "tavin/xtn/extension_runnable.h"
#include "tavin/xtn/extension_runnable_with_rpc.h"
#include "tavin/xtn/extension_singletons.h"
#include "tavin/xtn/extension_with_discoverer_factory.h"
#include "tavin/xtn/extension_with_program_options.h"
#include "tavin/xtn/extension_with_runnable_factory.h"
#include "tavin/xtn/extension_with_transformer_factory.h"
#include "tavin/xtn/runnable_factory.h"

namespace tavin::test {

namespace bpo = boost::program_options;

// Writes one entry of severity Info. The pattern takes exactly one argument; a caller with nothing
// to insert passes an empty string.
void say(const Text& pattern, const std::string& argument) {
    log::Entry(log::Severity::Info).write(format(pattern, argument));
}

// Does no work of its own: run() sleeps until stop() is called from another thread. The two share
// stop_, which is read and written under mutex_ only; name_ is constant and needs no lock.
class Test_runnable : public xtn::Extension_runnable, public xtn::Extension_runnable_with_rpc {
public:
    explicit Test_runnable(std::string name)
        : Extension_runnable({std::string(xtn::rpc_service_name), std::string(xtn::system_v2_service_name)}),
          name_(std::move(name)) {}

    int type() const override { return blocking; }

    void run() override {
        say(Text::format("Test runnable %s running."), name_);
        std::unique_lock lock(mutex_);
        // Waiting releases the mutex, so stop() can take it. The condition also covers a stop()
        // that came before run(): stop_ is already true then, and the wait ends at once instead of
        // missing the notification.
        stopped_.wait(lock, [this] { return stop_; });
        stop_ = false;  // it may run again
        say(Text::format("Test runnable %s stopped."), name_);
    }

    void stop() override {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that it cannot fall between run()'s test of the flag and its
        // going to sleep, where the notification would be lost.
        stop_ = true;
        stopped_.notify_all();
    }

    std::string get_rpc_name() override { return name_; }
    // Logs the call and leaves the message as it is; the log entry is the only trace.
    void process_rpc(System_message&) override { say(Text::format("Test runnable %s called."), name_); }

private:
    const std::string name_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
};

// Makes runnables by index and can leave one out, to show how a host deals with a null runnable
// among good ones.
class Test_runnable_factory : public xtn::Runnable_factory {
public:
    Test_runnable_factory(std::string name, std::uint32_t count, std::optional<std::uint32_t> null_index)
        : name_(std::move(name)), count_(count), null_index_(null_index) {}

    std::shared_ptr<xtn::Extension_runnable> create_runnable(std::uint32_t index) override {
        // An empty optional equals no index, so without a null index every runnable is made. With
        // a count of 3 and a null index of 1, indices 0 and 2 give runnables and index 1 gives
        // null.
        if (index == null_index_) return nullptr;
        // With the default name, index 0 becomes "tavin::test::Test_extension.rpc.0", which is
        // also the runnable's RPC name.
        return std::make_shared<Test_runnable>(name_ + ".rpc." + std::to_string(index));
    }
    // The index that gives null is counted too, so a caller looping up to this count meets it.
    std::uint32_t get_runnable_count() override { return count_; }

private:
    const std::string name_;
    const std::uint32_t count_;
    const std::optional<std::uint32_t> null_index_;
};

// Has an id but finds nothing: neither method ever calls the report function.
class Test_discoverer : public res::Discoverer {
public:
    explicit Test_discoverer(std::string id) : id_(std::move(id)) {}
    std::string id() const override { return id_; }
    void discover(const Report&) override {}
    void rediscover(const Control_message_safe&, const Report&) override {}

private:
    const std::string id_;
};

class Test_discoverer_factory : public res::Discoverer_factory {
public:
    explicit Test_discoverer_factory(std::string name) : name_(std::move(name)) {}
    // Appends to the caller's list and keeps what is already there. The ids are the extension's
    // name with a suffix, so extensions with different names do not clash.
    void create_discoverers(std::vector<std::shared_ptr<res::Discoverer>>& discoverers) override {
        for (const char* suffix : {".discoverer.0", ".discoverer.1"})
            discoverers.push_back(std::make_shared<Test_discoverer>(name_ + suffix));
    }

private:
    const std::string name_;
};

// Passes base-type data on unchanged: its output is described by the input
// tree, and every message goes to the source as it came.
class Test_transformer : public tsf::Transformer {
public:
    using Transformer::Transformer;

    // Without a source the data is dropped silently. Otherwise the message is wrapped in a new
    // base-type message and handed on within this call.
    void process(const std::shared_ptr<const tsf::Data>& data) override {
        if (const auto source = get_source())
            source->receive_data(std::make_shared<const cmp::msg::Base_type_safe_message>(data->message()));
    }
    // Reads the input tree from the first data and keeps it as the output tree. Until this has
    // run, get_output_tree() returns a default-constructed tree.
    std::shared_ptr<void> initialize(const tsf::Transformer_init_context& context) override {
        output_tree_ = context.parser->parse(context.data->message());
        // The handle guards no resource; it is a plain bool, there so that the pointer is not
        // null.
        return std::make_shared<bool>(true);
    }
    tsf::Description_tree get_output_tree() const override { return output_tree_; }

private:
    tsf::Description_tree output_tree_;
};

// Video items take frames carried as messages with their index (transport
// 1): the same pass-through, described so.
class Test_video_transformer : public Test_transformer {
public:
    using Test_transformer::Test_transformer;

    std::shared_ptr<void> initialize(const tsf::Transformer_init_context& context) override {
        auto handle = Test_transformer::initialize(context);
        // The base class has to be initialized first, since that fills its tree. This class
        // changes a copy in a member of its own, because the base's member of the same name is
        // private.
        output_tree_ = Test_transformer::get_output_tree();
        output_tree_.put("transport", 1);
        return handle;
    }
    tsf::Description_tree get_output_tree() const override { return output_tree_; }

private:
    tsf::Description_tree output_tree_;
};

// Registers two kinds. Each entry holds the kind's name, a function that derives the output
// description from an input description without making a transformer, and a function that makes a
// transformer with a given name.
class Test_transformer_factory : public tsf::Transformer_factory {
public:
    std::string get_name() const override { return "tavin::test::Test_transformer_factory"; }
    void add_entries(tsf::Transformer_factory_entries& entries) override {
        // Logged at each call, so a test can see from the log when, and how often, the kinds were
        // asked for.
        say(Text::format("Test transformer factory adds its kinds%s"), "");
        entries.push_back({"tavin::test::Test_transformer",
                           [](const boost::property_tree::ptree& input) { return input; },
                           [](const std::string& name) { return std::make_shared<Test_transformer>(name); }});
        entries.push_back({"tavin::test::Test_video_transformer",
                           [](const boost::property_tree::ptree& input) {
                               // The input is const, so a copy is changed; put() adds the value or
                               // replaces one already there. This must agree with what
                               // Test_video_transformer::initialize() sets, or the description
                               // given in advance would differ from the running transformer's.
                               auto output = input;
                               output.put("transport", 1);
                               return output;
                           },
                           [](const std::string& name) { return std::make_shared<Test_video_transformer>(name); }});
    }
};

// Used by all three builds, so they claim the same capabilities and differ only in what stands
// behind the claims.
xtn::Capability_names all_capabilities() {
    return {std::string(xtn::program_options_capability), std::string(xtn::runnable_factory_capability),
            std::string(xtn::discoverer_factory_capability), std::string(xtn::transformer_factory_capability)};
}

#if !defined(TEST_EXTENSION_FAULTY) && !defined(TEST_EXTENSION_HOLLOW)

// The settings are kept in members, which the factory getters read when called. Settings therefore
// have to be applied before a factory is fetched: the factories copy the values, and a later
// change does not reach those already made.
class Test_extension : public xtn::Extension,
                       public xtn::Extension_with_program_options,
                       public xtn::Extension_with_runnable_factory,
                       public xtn::Extension_with_discoverer_factory,
                       public xtn::Extension_with_transformer_factory {
public:
    Test_extension() : Extension(all_capabilities()) {}

    void set_singletons(const xtn::Extension_singletons& singletons) override { singletons_ = singletons; }
    std::string get_name() const override { return name_; }
    void set_settings(const boost::property_tree::ptree& settings) override {
        // A missing name keeps the current one, whereas a missing count goes back to 1 and a
        // missing null index to none, whatever earlier settings said. A count that cannot be read
        // as a number also becomes 1.
        name_ = settings.get<std::string>("name", name_);
        runnable_count_ = settings.get<std::uint32_t>("runnable-count", 1);
        null_runnable_index_ = settings.get_optional<std::uint32_t>("null-runnable-index").get_value_or(count_none);
    }

    bpo::options_description get_options_description() override {
        auto group = po::make_options_description("Test extension");
        // The option has no default, so its presence among the parsed values means that the user
        // gave it.
        group.add_options()("test-extension-exit-code", bpo::value<std::int32_t>(), "End the program with this code.");
        return group;
    }
    std::optional<std::int32_t> apply_program_options(const bpo::variables_map& values) override {
        say(Text::format("Test extension %s applies its options."), name_);
        // An exit code of 0 is returned as a value too; it differs from nullopt, which requests no
        // exit.
        if (values.count("test-extension-exit-code")) return values["test-extension-exit-code"].as<std::int32_t>();
        return std::nullopt;
    }

    std::shared_ptr<xtn::Runnable_factory> get_runnable_factory() override {
        std::optional<std::uint32_t> null_index;
        // Turns the reserved number back into an empty optional, so the factory need not know of
        // it.
        if (null_runnable_index_ != count_none) null_index = null_runnable_index_;
        return std::make_shared<Test_runnable_factory>(name_, runnable_count_, null_index);
    }
    std::shared_ptr<res::Discoverer_factory> get_discoverer_factory() override {
        return std::make_shared<Test_discoverer_factory>(name_);
    }
    std::shared_ptr<tsf::Transformer_factory> get_transformer_factory() override {
        return std::make_shared<Test_transformer_factory>();
    }

private:
    // Marks "no null index". It is the largest 32-bit value, so this one index cannot be chosen
    // through the settings.
    static constexpr std::uint32_t count_none = 0xffffffff;
    std::optional<xtn::Extension_singletons> singletons_;
    std::string name_ = "tavin::test::Test_extension";
    std::uint32_t runnable_count_ = 1;
    std::uint32_t null_runnable_index_ = count_none;
};

#elif defined(TEST_EXTENSION_HOLLOW)

// Claims all four capabilities and implements none of their interfaces.
class Test_extension : public xtn::Extension {
public:
    // The claimed names have no interface behind them: a dynamic cast to any of the four gives
    // null.
    Test_extension() : Extension(all_capabilities()) {}

    void set_singletons(const xtn::Extension_singletons&) override {}
    std::string get_name() const override { return "tavin::test::Hollow_extension"; }
    void set_settings(const boost::property_tree::ptree&) override {}
};

#else

// Offers null factories and refuses its options.
class Test_extension : public xtn::Extension,
                       public xtn::Extension_with_program_options,
                       public xtn::Extension_with_runnable_factory,
                       public xtn::Extension_with_discoverer_factory,
                       public xtn::Extension_with_transformer_factory {
public:
    // Here the interfaces do exist, so a cast to them succeeds and the failure shows only once a
    // factory is requested.
    Test_extension() : Extension(all_capabilities()) {}

    void set_singletons(const xtn::Extension_singletons&) override {}
    std::string get_name() const override { return "tavin::test::Faulty_extension"; }
    void set_settings(const boost::property_tree::ptree&) override {}

    bpo::options_description get_options_description() override {
        // The group is empty, so this build adds no option to the command line.
        return po::make_options_description("Faulty extension");
    }
    std::optional<std::int32_t> apply_program_options(const bpo::variables_map&) override {
        // Thrown whatever the values are, so a host has to cope with an exception coming out of an
        // extension even when no option was given.
        throw std::runtime_error("The faulty extension refuses its options.");
    }

    std::shared_ptr<xtn::Runnable_factory> get_runnable_factory() override { return nullptr; }
    std::shared_ptr<res::Discoverer_factory> get_discoverer_factory() override { return nullptr; }
    std::shared_ptr<tsf::Transformer_factory> get_transformer_factory() override { return nullptr; }
};

#endif

} // namespace tavin::test

// Gives the object the plain symbol name "plugin" and exports it even if the library is built with
// hidden visibility, so it can be looked up by that name. Without braces, extern "C" makes this a
// declaration only.
extern "C" __attribute__((visibility("default"))) tavin::test::Test_extension plugin;
// The definition, which takes its linkage and visibility from the declaration above. As a global
// object it is constructed when the library is loaded, before a host can look it up.
tavin::test::Test_extension plugin;
