/*
 * Test doubles for loaded extensions, steered through public fields. A Fake_extension hands out
 * its three factory pointers as they stand, so a test that keeps the runnable factory can change
 * its behaviour between registry calls. make_working_extension fills all three pointers, while
 * direct construction leaves them null. The runnables, discoverers and transformer factory do no
 * real work, so tests observe creation, identity and capabilities rather than results.
 */
#pragma once
// Extensions made inside the test process, for the registries: one that
// implements all four capability interfaces with factories the test sets
// (null by default), one that only claims the capabilities, and a runnable
// factory whose count and null indexes the test changes between calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/program_options/options_description.hpp>
#include <boost/property_tree/ptree.hpp>

#include "tavin/res/discoverer.h"
#include "tavin/res/discoverer_factory.h"
#include "tavin/tsf/transformer_factory.h"
#include "tavin/xtn/extension.h"
#include "tavin/xtn/extension_runnable.h"
#include "tavin/xtn/extension_with_discoverer_factory.h"
#include "tavin/xtn/extension_with_program_options.h"
#include "tavin/xtn/extension_with_runnable_factory.h"
#include "tavin/xtn/extension_with_transformer_factory.h"
#include "tavin/xtn/runnable_factory.h"

namespace tavin::xtn::test {

// Both extension classes pass this same set to the Extension base, so they differ in whether the
// matching interfaces are inherited, not in what they claim.
inline Capability_names all_capabilities() {
    return {std::string(program_options_capability), std::string(runnable_factory_capability),
            std::string(discoverer_factory_capability), std::string(transformer_factory_capability)};
}

class Fake_runnable : public Extension_runnable {
public:
    explicit Fake_runnable(Capability_names services) : Extension_runnable(std::move(services)) {}
    // Fits the empty run(), which returns at once and never waits for stop().
    int type() const override { return non_blocking; }
    void run() override {}
    void stop() override {}
};

class Fake_runnable_factory : public Runnable_factory {
public:
    // Counts the request before the null check, so made includes requests answered with null. The
    // index alone decides the services: 0 and 2 get system_v2_service_name, 1 and 3 get both
    // pipeline_service_name and rpc_service_name. A successful call builds a new object, so equal
    // pointers from a registry show that it kept the earlier one. The index is not compared with
    // count.
    std::shared_ptr<Extension_runnable> create_runnable(std::uint32_t index) override {
        ++made;
        if (null_indexes.count(index)) return nullptr;
        return std::make_shared<Fake_runnable>(index % 2 == 0 ? Capability_names{std::string(system_v2_service_name)}
                                                              : Capability_names{std::string(pipeline_service_name),
                                                                                 std::string(rpc_service_name)});
    }
    // Throws for as long as throw_on_count is set, so a test can make the factory fail and then
    // recover by clearing the flag.
    std::uint32_t get_runnable_count() override {
        if (throw_on_count) throw std::runtime_error("count refused");
        return count;
    }

    // The default of 2 covers both kinds of runnable, one for the even index 0 and one for the odd
    // index 1.
    std::uint32_t count = 2;
    // Looked up on each request, so clearing the set lets an index that gave null succeed later.
    std::set<std::uint32_t> null_indexes;
    // A running total over the factory's life; nothing here resets it.
    int made = 0;
    bool throw_on_count = false;
};

class Fake_discoverer : public res::Discoverer {
public:
    explicit Fake_discoverer(std::string id) : id_(std::move(id)) {}
    std::string id() const override { return id_; }
    void discover(const Report&) override {}
    void rediscover(const Control_message_safe&, const Report&) override {}

private:
    std::string id_;
};

class Fake_discoverer_factory : public res::Discoverer_factory {
public:
    explicit Fake_discoverer_factory(std::vector<std::string> ids) : ids_(std::move(ids)) {}
    // Appends in the order of ids_ and leaves entries already in the vector alone. A repeated id
    // yields two separate discoverers with the same id.
    void create_discoverers(std::vector<std::shared_ptr<res::Discoverer>>& discoverers) override {
        for (const auto& id : ids_) discoverers.push_back(std::make_shared<Fake_discoverer>(id));
    }

private:
    std::vector<std::string> ids_;
};

class Fake_transformer_factory : public tsf::Transformer_factory {
public:
    std::string get_name() const override { return "fake"; }
    void add_entries(tsf::Transformer_factory_entries&) override {}
};

// The factory getters return copies of the shared pointers in the public fields: repeated calls
// give the same factory, and a null field comes back as null although the capability is claimed.
class Fake_extension : public Extension,
                       public Extension_with_program_options,
                       public Extension_with_runnable_factory,
                       public Extension_with_discoverer_factory,
                       public Extension_with_transformer_factory {
public:
    explicit Fake_extension(std::string name) : Extension(all_capabilities()), name_(std::move(name)) {}

    void set_singletons(const Extension_singletons&) override {}
    std::string get_name() const override { return name_; }
    void set_settings(const boost::property_tree::ptree&) override {}
    boost::program_options::options_description get_options_description() override { return {}; }
    std::optional<std::int32_t> apply_program_options(const boost::program_options::variables_map&) override {
        return std::nullopt;
    }
    std::shared_ptr<Runnable_factory> get_runnable_factory() override { return runnables; }
    std::shared_ptr<res::Discoverer_factory> get_discoverer_factory() override { return discoverers; }
    std::shared_ptr<tsf::Transformer_factory> get_transformer_factory() override { return transformers; }

    // Kept as the concrete type so that tests can reach count, null_indexes and made; the getter
    // converts it to the interface.
    std::shared_ptr<Fake_runnable_factory> runnables;
    std::shared_ptr<res::Discoverer_factory> discoverers;
    std::shared_ptr<tsf::Transformer_factory> transformers;

private:
    std::string name_;
};

// Claims all four capabilities and implements none of their interfaces.
class Claiming_extension : public Extension {
public:
    explicit Claiming_extension(std::string name) : Extension(all_capabilities()), name_(std::move(name)) {}
    void set_singletons(const Extension_singletons&) override {}
    std::string get_name() const override { return name_; }
    void set_settings(const boost::property_tree::ptree&) override {}

private:
    std::string name_;
};

// A fake extension whose factories are all set.
inline boost::shared_ptr<Fake_extension> make_working_extension(const std::string& name,
                                                                std::vector<std::string> discoverer_ids = {}) {
    auto extension = boost::make_shared<Fake_extension>(name);
    extension->runnables = std::make_shared<Fake_runnable_factory>();
    // With the default empty list the factory exists but adds no discoverers, which is a different
    // case from a null factory.
    extension->discoverers = std::make_shared<Fake_discoverer_factory>(std::move(discoverer_ids));
    extension->transformers = std::make_shared<Fake_transformer_factory>();
    return extension;
}

} // namespace tavin::xtn::test
