// The base-type file writer: a component plug-in that records every data
// envelope arriving on its input pipe under the file-name stem of the
// current recording directory of its recording location. It registers the
// location ("recording_location_directory") with the process's recording
// manager while it runs and follows the manager's codes: a new directory
// opens a new writer there, start and pause switch recording on and off
// (a pause makes the files durable), stop closes the writer.

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tavin/cmp/component_info.h"
#include "tavin/cmp/initialization_context.h"
#include "tavin/cmp/message.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/plugin_callback_data.h"
#include "tavin/cmp/plugin_component_implementation.h"
#include "tavin/cmp/plugin_exports.h"
#include "tavin/cmp/plugin_singletons.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/property_access.h"
#include "tavin/cmp/shared_properties.h"
#include "tavin/log/entry.h"
#include "tavin/msg/container/v1/recording_file_writer.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/run/simple_blocking_runnable.h"
#include "tavin/util/rec/recording_manager.h"

namespace {

using namespace tavin;
namespace rec = util::rec;
using msg::container::v1::Recording_file_writer;

// Prefixes the warnings and errors of this plug-in, so a log reader can tell them from those of
// other components.
const char* const owner = "Base_type_writer";

void log_warning(const std::string& text) {
    log::Entry(log::Severity::Warning).write(prefix_message(Text(owner), Text(text)));
}

// Why a start fails: the host then only says "Unable to start.".
void log_error(const std::string& text) {
    log::Entry(log::Severity::Error).write(prefix_message(Text(owner), Text(text)));
}

// Built on the first call and kept in a function-local static, so the address that
// get_component_info hands out stays valid between calls. The input accepts two message types, the
// same two that record tells apart; a type added here needs a branch there as well.
const cmp::Component_info& info() {
    static const cmp::Component_info value(
        cmp::base_type_writer_type_name(),
        {{"input", cmp::Pipe_info({cmp::msg::Base_type_safe_message::type_id(), cmp::msg::Base_type_message::type_id()},
                                  Text("Input"), Text("The data envelopes to record."))}},
        {}, cmp::Processing_mode::Sequential, Text("Base Type Writer"),
        Text("Records data envelopes into the recording directories of a recording location."), {}, "");
    return value;
}

// Filled by set_singletons and locked by do_start. The weak pointer does not keep the manager
// alive, so a start has to cope with a manager that has already gone.
std::weak_ptr<rec::Recording_manager> host_manager;

// What the manager's codes and the input share; the codes arrive on the
// manager's thread, the envelopes on the engine's.
class Recorder {
public:
    // Applies one manager code under the mutex, so a switch of writer cannot fall between the
    // checks and the write of an envelope. Exceptions end here as warnings and do not travel back
    // into the manager's thread. Codes without a case of their own are ignored.
    void on_code(const rec::Recording_message& message, const std::string& stem) {
        std::lock_guard lock(mutex_);
        try {
            switch (message.code) {
            case rec::Recording_code::new_directory:
                // The old writer is closed before the new one is built. If either step throws,
                // writer_ is left empty and envelopes are dropped until another directory arrives.
                // With directory /rec/a and stem "data" the new writer gets /rec/a/data. The
                // recording_ flag is untouched, so a directory change during a recording continues
                // it in the new place.
                close();
                writer_ = std::make_unique<Recording_file_writer>(message.directory / stem);
                break;
            case rec::Recording_code::start: recording_ = true; break;
            case rec::Recording_code::pause:
                // The flag is cleared before the sync, so recording is off even when the sync
                // throws. The writer stays open, and a later start continues with it.
                recording_ = false;
                if (writer_) writer_->sync();
                break;
            case rec::Recording_code::stop:
                recording_ = false;
                close();
                break;
            case rec::Recording_code::rollover_begin:
                // Makes what was written so far durable while recording goes on with the same
                // writer; the change itself comes with the next new_directory code.
                if (writer_) writer_->sync();
                break;
            default: break;
            }
        } catch (const std::exception& e) {
            log_warning(e.what());
        }
    }

    // An envelope needs both conditions: a start code has been seen and a directory is open. A
    // start that comes before the first directory therefore records nothing yet, and a directory
    // opened during a pause stays without envelopes until the next start. Envelopes dropped this
    // way cause no log entry.
    void write(const pb::container::v1::BaseType& message) {
        std::lock_guard lock(mutex_);
        if (!recording_ || !writer_) return;
        try {
            if (!writer_->write(message)) log_warning("An envelope that lacks required fields is not recorded.");
        } catch (const std::exception& e) {
            // The writer is unusable after a failed write: record nothing
            // until the next directory.
            log_warning(e.what());
            writer_.reset();
        }
    }

    // Called periodically by the runnable from get_runnables. It does not look at recording_, so
    // data written before a pause can still be flushed during it. A failure drops the writer, just
    // as in write.
    void flush_if_due() {
        std::lock_guard lock(mutex_);
        if (!writer_) return;
        try {
            writer_->flush_if_due();
        } catch (const std::exception& e) {
            log_warning(e.what());
            writer_.reset();
        }
    }

    // Ends recording when the component stops, whether or not the manager has sent a stop code.
    // Unlike on_code it catches nothing, so a failed close reaches the caller of do_stop.
    void finish() {
        std::lock_guard lock(mutex_);
        recording_ = false;
        close();
    }

private:
    // The caller must hold mutex_, which is not recursive. Moving the writer into a local first
    // empties writer_ even if closing throws, so a writer whose close failed is not used again.
    void close() {
        if (!writer_) return;
        auto writer = std::move(writer_);
        writer->close();
    }

    // Guards writer_ and recording_, which are touched from the manager's thread, the engine's
    // thread and the periodic flush.
    std::mutex mutex_;
    std::unique_ptr<Recording_file_writer> writer_;
    bool recording_ = false;
};

class Implementation : public cmp::Plugin_component_implementation {
public:
    // Both properties are added during construction, because do_start looks them up by id and
    // expects to find them.
    explicit Implementation(cmp::Plugin_callback_data callbacks) : callbacks_(callbacks) {
        add(cmp::make_recording_location_directory_property(cmp::writer_kind, cmp::Directory_path()));
        add(cmp::make_filename_stem_property(cmp::writer_kind, "data"));
    }

    // Covers destruction without a preceding do_stop. After a stop this does nothing, since
    // unregister has already cleared manager_.
    ~Implementation() override { unregister(); }

    std::vector<run::Runnable*> get_runnables(const cmp::Initialization_context&) override {
        // The runnable holds the recorder weakly, so it does not prolong its life; lock() keeps it
        // alive for the length of one flush. Once the recorder is gone, the callback does nothing.
        std::weak_ptr<Recorder> recorder = recorder_;
        return {new run::Simple_blocking_runnable<>(0.25, 0.05, 0, [recorder] {
            if (const auto live = recorder.lock()) live->flush_if_due();
        })};
    }

    // Registers the location in three steps: read the properties, build a bus with a receiver,
    // then give the bus to the manager. Recording does not begin here but with the manager's
    // codes. A false return leaves manager_ empty.
    bool do_start() override {
        const auto manager = host_manager.lock();
        if (!manager) {
            log_error("No recording manager: the host handed none, or nothing holds it any more.");
            return false;
        }
        auto& properties = callbacks_.get_property_access(callbacks_.context);
        // The path is kept in location_ so that unregister removes the same path that was
        // registered, even if the property has been changed in between. The stem is likewise fixed
        // until the next start.
        location_ = std::get<cmp::Directory_path>(
                        properties.get_property("recording_location_directory")->get_value())
                        .path();
        const std::string stem = properties.get_property(cmp::filename_stem_property_id())->get_string_value();

        bus_ = std::make_shared<rec::Recording_location_bus>();
        // A weak capture again: a code that arrives after the recorder has gone is ignored. The
        // stem is captured by value because the callback outlives this function.
        std::weak_ptr<Recorder> recorder = recorder_;
        node_ = bus_->add_receiver_node(
            [recorder, stem](const rec::Recording_message_ptr& message) {
                if (const auto live = recorder.lock()) live->on_code(*message, stem);
            },
            0);
        // The receiver is attached before add_location makes the bus known to the manager, so a
        // code sent right after registration finds it listening.
        bus_->add_receiver_for_all_types(node_.node_id());

        rec::Recording_location::Settings settings;
        settings.bus = bus_;
        settings.path = location_;
        if (!manager->add_location(std::move(settings))) {
            log_error("A recording location is registered at '" + location_.string() + "' already.");
            return false;
        }
        // Set only after add_location has succeeded. Were it set earlier, a start refused because
        // of a duplicate path would make unregister remove the location that belongs to somebody
        // else.
        manager_ = manager;
        return true;
    }

    bool do_stop() override {
        // The location is removed before the writer is closed, so the manager lets go of it first.
        unregister();
        recorder_->finish();
        return true;
    }

    bool do_process(const std::string&, const cmp::Message_ptr& message, const std::string&) override {
        return record(message);
    }
    bool do_process_sequentially(const std::string&, const cmp::Message_ptr& message, const std::string&) override {
        return record(message);
    }

private:
    // release() gives up ownership of the new property, which passes as a raw pointer through the
    // host's callback.
    void add(const cmp::Property_definition<cmp::Directory_path>& definition) {
        callbacks_.add_property(callbacks_.context, definition.id.c_str(), definition.make_property().release());
    }
    void add(const cmp::Property_definition<std::string>& definition) {
        callbacks_.add_property(callbacks_.context, definition.id.c_str(), definition.make_property().release());
    }

    // Serves both processing entry points. True means the type was recognised, not that the
    // envelope reached a file: while paused it is dropped and the result is still true. A null
    // message fails both casts and yields false.
    bool record(const cmp::Message_ptr& message) {
        if (const auto* safe = dynamic_cast<const cmp::msg::Base_type_safe_message*>(message.get())) {
            // The result of read() is held in a local so that the envelope stays accessible until
            // write has returned.
            const auto read = safe->base_type_safe()->read();
            recorder_->write(*read);
            return true;
        }
        if (const auto* plain = dynamic_cast<const cmp::msg::Base_type_message*>(message.get())) {
            recorder_->write(*plain->base_type());
            return true;
        }
        return false;
    }

    // May be called repeatedly: the first call clears manager_, and later ones find nothing to
    // lock. If the manager has already been destroyed, there is nothing to remove.
    void unregister() {
        if (const auto manager = manager_.lock()) manager->remove_location(location_);
        manager_.reset();
    }

    cmp::Plugin_callback_data callbacks_;
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
    std::shared_ptr<rec::Recording_location_bus> bus_;
    // Declared after bus_, so on destruction the node handle goes before the bus it came from.
    util::bus::Receiver_node_handle node_;
    std::filesystem::path location_;
    // Non-empty only between a successful do_start and unregister; it marks that this instance
    // owns the registration of location_.
    std::weak_ptr<rec::Recording_manager> manager_;
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint32_t get_version() { return cmp::plugin_interface_version; }

// A null pointer leaves the manager from an earlier call in place.
__attribute__((visibility("default"))) void set_singletons(const cmp::Plugin_singletons* singletons) {
    if (singletons) host_manager = singletons->recording_manager;
}

__attribute__((visibility("default"))) const cmp::Component_info* get_component_info() { return &info(); }

__attribute__((visibility("default"))) cmp::Plugin_component_implementation*
create_plugin_component_implementation(cmp::Plugin_callback_data callbacks) {
    // Standard exceptions are turned into a log entry and a null result, so they do not cross the
    // C interface. On success the caller receives a raw pointer to a new object.
    try {
        return new Implementation(callbacks);
    } catch (const std::exception& e) {
        log_warning(e.what());
        return nullptr;
    }
}

} // extern "C"
