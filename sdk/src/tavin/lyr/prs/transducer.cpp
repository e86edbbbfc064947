#include "tavin/lyr/prs/transducer.h"

#include <utility>

#include "tavin/log/entry.h"
#include "tavin/lyr/prs/playback_clock_node.h"
#include "tavin/lyr/sink.h"
#include "tavin/lyr/source.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"

namespace tavin::lyr::prs {

Transducer::Transducer(std::string name, std::shared_ptr<tsfc::Combined_transformer_factory> transformer_factory,
                       std::shared_ptr<Message_bus> bus, const Settings& settings,
                       Data_receiver_factory receiver_factory)
    : name_(std::move(name)),
      transformer_factory_(std::move(transformer_factory)),
      bus_(std::move(bus)),
      receiver_factory_(receiver_factory ? std::move(receiver_factory) : standard_data_receiver_factory()),
      settings_(settings) {}

Transducer::~Transducer() = default;

std::shared_ptr<Sink> Transducer::create_sink(const std::string&) { return nullptr; }

bool Transducer::create_presentation(const std::shared_ptr<Source>&) { return false; }

void Transducer::destroy_presentation(const std::string&) {}

bool Transducer::is_output_catalog_available() const {
    std::lock_guard lock(mutex_);
    return output_catalog_ != nullptr;
}

void Transducer::set_output_catalog(std::shared_ptr<const Output_catalog> catalog) {
    std::lock_guard lock(mutex_);
    output_catalog_ = std::move(catalog);
}

void Transducer::set_scheduler_engine_access(std::weak_ptr<Scheduler_engine_access> access) {
    std::lock_guard lock(mutex_);
    engine_access_ = std::move(access);
}

void Transducer::set_clock(const std::shared_ptr<Playback_clock_node>& clock) {
    std::lock_guard lock(mutex_);
    clock_ = clock;
}

void Transducer::set_recording_location(std::filesystem::path location) {
    std::lock_guard lock(mutex_);
    recording_location_ = std::move(location);
}

void Transducer::unregister_dangling_sources() {}

std::size_t Transducer::presentation_count() const {
    std::lock_guard lock(mutex_);
    return presentations_.size();
}

void Transducer::remove_presentation(const std::string&) {}

} // namespace tavin::lyr::prs
