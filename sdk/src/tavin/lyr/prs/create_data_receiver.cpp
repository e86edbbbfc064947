/*
 * Chooses and builds the receiver for one catalogue entry, checking first what that kind of
 * receiver needs. A pipe needs the local engine and an existing output pipe, a recording needs a
 * directory and a file name stem, and a network entry needs only its url. Failed checks all end in
 * `refuse`, which logs and supplies the empty result. A receiver that is returned still has to be
 * connected by the caller.
 */
#include "tavin/lyr/prs/create_data_receiver.h"

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "tavin/cmp/catalog_options.h"
#include "tavin/cmp/data_receiver_candidate.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/prs/data_receiver_file_writer.h"
#include "tavin/lyr/prs/data_receiver_network_writer.h"
#include "tavin/lyr/prs/data_receiver_output_pipe.h"
#include "tavin/lyr/prs/playback_clock_node.h"
#include "tavin/lyr/scheduler_engine_access.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"
#include "tavin/sch/scheduler_pipe.h"

namespace tavin::lyr::prs {
namespace {

// Logs "<owner>: Cannot create data receiver for source '<source>' because
// <reason>" at Error; the reason may hold one more "%s" for `detail`.
std::shared_ptr<Data_receiver> refuse(const Data_receiver_context& context, const std::string& reason,
                                      const std::optional<std::string>& detail = std::nullopt) {
    // The reason becomes part of the format string, so text from an entry must come in as
    // `detail`; a percent sign in a url would otherwise be read as a placeholder.
    const auto pattern = Text::format(("%s: Cannot create data receiver for source '%s' because " + reason).c_str());
    const auto& owner = context.description.owner_name;
    const auto& source = context.description.source_name;
    log::Entry(log::Severity::Error)
        .write(detail ? format(pattern, owner, source, *detail) : format(pattern, owner, source));
    return nullptr;
}

// Expects a non-empty access, which the caller checks first. An unknown name and a pipe of another
// type both give false.
bool is_output_pipe(const std::shared_ptr<Scheduler_engine_access>& access, const std::string& name) {
    const auto pipe = access->find_pipe(name);
    return pipe && pipe->type() == sch::Scheduler_pipe::Output;
}

// The directory of a "tavin:/location<separator><directory>" Url; empty
// when the Url is no such text.
std::filesystem::path location_of(const std::string& url) {
    // The url must be longer than the prefix, which keeps the `substr` start within the text. With
    // the prefix "tavin:/location" (15 characters), "tavin:/location/rec" is cut at 16 and gives
    // "rec", while "tavin:/location/" gives an empty path, which the caller refuses.
    const auto& prefix = cmp::catalog_location_url();
    if (url.size() <= prefix.size() || url.compare(0, prefix.size(), prefix) != 0) return {};
    return std::filesystem::path(url.substr(prefix.size() + 1));
}

std::shared_ptr<Data_receiver> create_playback(const Data_receiver_context& context,
                                               const pb::controlmessages::v1::OutputCatalogEntry& entry,
                                               Data_receiver::Callback callback, Playback_status status) {
    // A location in the context wins, and the entry's url is then not parsed at all.
    auto location = context.recording_location;
    if (location.empty()) {
        location = location_of(entry.url());
        if (location.empty()) return refuse(context, "url '%s' is not valid.", entry.url());
    }
    // With an error code the check does not throw: a missing or unreadable path simply counts as
    // no directory and is refused.
    std::error_code error;
    if (!std::filesystem::is_directory(location, error))
        return refuse(context, "'%s' is not a valid location.", location.string());
    // The entry's option supplies only the stem; the directory was settled above, and the two are
    // handed over separately.
    const auto stem = cmp::find_filename_stem_option(entry);
    if (!stem) return refuse(context, "filename is not available.");
    // Of the three kinds, only playback is given the context's clock.
    return Data_receiver_file_writer::create(context.settings, context.description, context.bus, context.clock,
                                             std::move(callback), status, std::move(location),
                                             std::filesystem::path(*stem));
}

} // namespace

std::shared_ptr<Data_receiver> create_data_receiver(const Data_receiver_context& context,
                                                    const pb::controlmessages::v1::OutputCatalogEntry& entry,
                                                    const std::shared_ptr<Scheduler_engine_access>& engine_access,
                                                    Data_receiver::Callback callback, Playback_status status) {
    // Comes first because the network and recording branches both read the url.
    if (!entry.has_url()) return refuse(context, "url is not available.");
    switch (cmp::get_data_receiver_kind(entry)) {
    case cmp::Data_receiver_kind::output_pipe:
        // Must precede the pipe lookup, which dereferences the access; clients of a remote system
        // may have none.
        if (!engine_access) return refuse(context, "scheduler engine access is not available.");
        if (!is_output_pipe(engine_access, entry.name()))
            return refuse(context, "'%s' is not available.", entry.name());
        // The pipe name is only checked here and not passed on; the receiver gets it later, when
        // it is told to connect.
        return Data_receiver_output_pipe::create(context.settings, context.description, context.bus,
                                                 std::move(callback), status, engine_access);
    case cmp::Data_receiver_kind::network:
        return Data_receiver_network_writer::create(context.settings, context.description, context.bus,
                                                    std::move(callback), status, entry.url());
    case cmp::Data_receiver_kind::recording_location:
        return create_playback(context, entry, std::move(callback), status);
    }
    // Each listed kind returns from its own case, so this is reached only by a value outside them,
    // and without a log line.
    return nullptr;
}

} // namespace tavin::lyr::prs
