#pragma once
// From a system's output catalogue to the candidates that can feed a
// presentation source: one candidate per usable (entry, grabber) pair, each
// with the kind of data receiver that can read its entry. The presentation
// layer ranks the candidates against a source's query; the data receiver
// factory builds the receiver of the chosen kind.
//
// Pure functions; callable from any thread.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tavin::pb::controlmessages::v1 {
class OutputCatalog;
class OutputCatalogEntry;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::cmp {

enum class Data_receiver_kind : std::int32_t {
    output_pipe = 0,         // Url exactly "tavin:/pipe": the local scheduler's output pipe
    network = 1,             // any other Url: a network writer read over ZeroMQ
    recording_location = 2,  // Url starting with "tavin:/location": a recording on disk
};

// "tavin:/pipe" and "tavin:/location", made on first use.
const std::string& catalog_pipe_url();
const std::string& catalog_location_url();

Data_receiver_kind get_data_receiver_kind(const pb::controlmessages::v1::OutputCatalogEntry& entry);

struct Data_receiver_candidate {
    // Borrowed from the catalogue; valid while the catalogue lives.
    const pb::controlmessages::v1::OutputCatalogEntry* entry = nullptr;
    std::string url;
    std::string entry_name;
    // The grabber's name, or the entry's "filename_stem" for an entry
    // without usable grabbers.
    std::string grabber_name;
    std::string grabber_type;
    std::set<std::string> streams;
    std::uint32_t distance = 0;
    Data_receiver_kind kind = Data_receiver_kind::network;
};

// The candidates of the complete OUTGOING entries whose kind is allowed, in
// catalogue order and, within an entry, in grabber order. A network entry
// counts only with a publish-subscribe writer behaviour. Grabbers count
// with both name and type; an entry without such grabbers gives one
// candidate of its own.
std::vector<Data_receiver_candidate> find_data_receiver_candidates(
    const pb::controlmessages::v1::OutputCatalog& catalog, const std::set<Data_receiver_kind>& allowed_kinds);

} // namespace tavin::cmp
