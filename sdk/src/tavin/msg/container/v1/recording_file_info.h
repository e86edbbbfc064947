#pragma once
// tavin::msg::container::v1::Recording_file_info: the in-memory time index
// of one recording stem (its ".dat", ".idx" and ".cache" files): the
// UtcEpoch stamp of every indexed record and the offset of its length
// prefix in the data file, in stamp order.
//
// The cache file lets a long recording open without parsing its index:
//   offset 0       int64  modification time of the ".idx" (seconds)
//   offset 8       int64  entry count K
//   offset 16+16i  uint64 stamp of entry i   (ascending, unique)
//   offset 24+16i  uint64 data-file offset of entry i
// all in the host's (little-endian) order. A cache is trusted only when its
// file is strictly newer than the index file and it names the index's
// current modification time; otherwise the info is rebuilt from the index
// and the cache rewritten (to a temporary file renamed into place).
//
// An info is not changed once built; readers share it without a lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <boost/container/flat_map.hpp>

namespace tavin::pb::container::v1 {
class IndexEntry;
}

namespace tavin::msg::container::v1 {

struct Recording_file_info {
    // An ordered map in one block: a long recording loads from its cache
    // without an allocation per entry.
    using Entries = boost::container::flat_map<std::uint64_t, std::uint64_t>;

    std::filesystem::path path;  // the stem
    std::int64_t index_time = 0;
    Entries entries;  // stamp -> data-file offset
    // Where the index was read to (the offset after its last whole entry
    // that parsed), where that entry starts, and the entry itself; 0 and
    // empty when unknown (loaded from the cache).
    std::uint64_t index_end = 0;
    std::uint64_t index_tail = 0;
    std::string index_tail_entry;

    // Only for infos with entries.
    std::uint64_t first_stamp() const { return entries.begin()->first; }
    std::uint64_t last_stamp() const { return entries.rbegin()->first; }

    // Adds the entry under the stamp of its first Grabber/UtcEpoch time
    // coordinate; an entry without one is skipped. Throws
    // cntr::Map_insertion_failure when the stamp is present already (the
    // earlier entry wins).
    void add_index_entry(const pb::container::v1::IndexEntry& entry);
};

using Recording_file_info_ptr = std::shared_ptr<Recording_file_info>;

// The info of the stem, from its cache or rebuilt from its index; null
// when the data file is missing (silently), the index file is missing
// (logged) or the index holds no usable entry.
Recording_file_info_ptr open_recording_file_info(const std::filesystem::path& stem);

// Throws on any read error, a short file, a count that the file cannot
// hold, a repeated stamp (cntr::Map_insertion_failure) or stamps out of
// ascending order.
Recording_file_info_ptr read_recording_cache(const std::filesystem::path& stem);

// Parses the index file; an info without entries when there is none.
// Throws Bad_cast_to for an entry length above 2147483647.
Recording_file_info_ptr build_recording_file_info(const std::filesystem::path& stem, std::int64_t index_time);

// The info with the entries its writer appended to the index since it was
// read (from index_end on), without parsing the rest again; null when that
// is not known, or the index no longer ends as it was read there (shorter,
// or written anew): then it must be rebuilt. Throws as
// build_recording_file_info does. The
// cache is not rewritten: an info that keeps growing would rewrite it
// whole at every step, and the next open rebuilds it once.
Recording_file_info_ptr extend_recording_file_info(const Recording_file_info& info, std::int64_t index_time);

// Throws on any write error; an existing cache stays as it was then.
void write_recording_cache(const Recording_file_info& info);

} // namespace tavin::msg::container::v1
