/*
 * Loads the map from time stamp to file offset for one recording, from its index file or from a
 * faster cache beside it. open_recording_file_info takes the cache when it is newer than the index
 * and was made for the same index time; otherwise it builds the map from the index and writes a
 * new cache. extend_recording_file_info continues an info from where its index ended, using the
 * tail that read_index_entries noted. Entries are kept sorted by unique stamp, which each path
 * that fills them checks or establishes.
 */
#include "tavin/msg/container/v1/recording_file_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "tavin/cntr/exception.h"
#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/msg/container/v1/length_prefixed_file_reader.h"
#include "tavin/msg/container/v1/recording_file_names.h"
#include "tavin/msg/container/v1/time_stamp.h"
#include "tavin/pb/container/v1/IndexEntry.pb.h"
#include "tavin/util/modification_time.h"
#include "tavin/util/temporary_file.h"

namespace tavin::msg::container::v1 {

namespace {

namespace pbc = pb::container::v1;

// Two 64-bit values, the index time and the entry count. Each entry adds a stamp and an offset, so
// a cache of three entries has 16 + 3 * 16 = 64 bytes.
constexpr std::size_t header_size = 16;
constexpr std::size_t entry_size = 16;

void log(log::Severity severity, const Text& text) { log::Entry(severity).write(text); }

bool regular_file(const std::filesystem::path& path) {
    // The error code overload turns a missing or unreadable path into false instead of an
    // exception.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

[[noreturn]] void throw_file_error(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Closes the descriptor when it goes.
struct Descriptor {
    // -1 means there is nothing to close; code that closes the descriptor itself must set it back
    // to -1.
    int value = -1;
    ~Descriptor() {
        if (value >= 0) ::close(value);
    }
};

} // namespace

void Recording_file_info::add_index_entry(const pbc::IndexEntry& entry) {
    const auto stamp = find_time_stamp(entry.coordinates(), pbc::coordinates::Time::UtcEpoch);
    // An entry without a UtcEpoch stamp is passed over silently, while a stamp already present
    // throws.
    if (stamp && !entries.emplace(*stamp, entry.offset()).second) throw cntr::Map_insertion_failure();
}

// Each failure throws; open_recording_file_info catches it and builds from the index instead.
Recording_file_info_ptr read_recording_cache(const std::filesystem::path& stem) {
    const auto path = cache_file_name(stem);
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.value < 0) throw_file_error("cannot open the cache", path, errno);
    struct stat status {};
    if (::fstat(file.value, &status) != 0) throw_file_error("cannot read the cache's status", path, errno);

    // The whole file in one read; the count is checked against the size
    // first, so a count that the file cannot hold never allocates.
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size < header_size) throw_file_error("short cache", path, EIO);
    std::int64_t header[2];
    if (::pread(file.value, header, header_size, 0) != static_cast<ssize_t>(header_size))
        throw_file_error("short cache", path, EIO);
    // A negative count reads as an empty cache, which the caller then replaces.
    const std::uint64_t count = header[1] < 0 ? 0 : static_cast<std::uint64_t>(header[1]);
    // Dividing the size instead of multiplying the count avoids overflow. A 64-byte file has room
    // for (64 - 16) / 16 = 3 entries, so a count of 4 is refused; extra bytes at the end are
    // ignored.
    if (count > (size - header_size) / entry_size) throw_file_error("short cache", path, EIO);

    // The entries are read straight into the map's storage: a (stamp,
    // offset) pair of two 64-bit values has the cache entry's layout.
    using Sequence = Recording_file_info::Entries::sequence_type;
    static_assert(sizeof(Sequence::value_type) == entry_size && std::is_standard_layout_v<Sequence::value_type> &&
                  std::is_trivially_destructible_v<Sequence::value_type>);
    Sequence sequence(count);
    const std::size_t bytes = count * entry_size;
    std::size_t done = 0;
    while (done < bytes) {
        // The explicit offset lets a short read resume exactly after the bytes already taken.
        const ssize_t n = ::pread(file.value, reinterpret_cast<char*>(sequence.data()) + done, bytes - done,
                                  static_cast<off_t>(header_size + done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            // The file got shorter after its size was taken.
            throw_file_error("short cache", path, EIO);
        } else if (errno != EINTR) {
            throw_file_error("cannot read the cache", path, errno);
        }
    }
    // The cache holds the entries in ascending stamp order.
    for (std::size_t i = 1; i < count; ++i) {
        // ordered_unique_range below is the caller's promise of strictly ascending keys, and
        // lookups rely on it, so it is proved here first. Stamps 10, 20, 20 fail as a duplicate;
        // 10, 30, 20 fail as out of order.
        if (sequence[i].first > sequence[i - 1].first) continue;
        if (sequence[i].first == sequence[i - 1].first) throw cntr::Map_insertion_failure();
        throw_file_error("cache not in stamp order", path, EILSEQ);
    }
    // The cache does not store where the index ended, so index_tail, index_tail_entry and
    // index_end are not filled in here.
    auto info = std::make_shared<Recording_file_info>();
    info->path = stem;
    info->index_time = header[0];
    info->entries.adopt_sequence(boost::container::ordered_unique_range, std::move(sequence));
    return info;
}

namespace {

using Sequence = Recording_file_info::Entries::sequence_type;

// Reads index entries from the reader's position to the last whole one;
// their (stamp, offset) pairs in file order. Notes in the info where the
// last entry that parsed starts and what it holds, and where reading ended.
Sequence read_index_entries(Length_prefixed_file_reader& reader, Recording_file_info& info) {
    Sequence sequence;
    pbc::IndexEntry entry;
    for (;;) {
        const std::uint64_t start = reader.position();
        const auto status = reader.read_record(entry, Length_prefix::varint32);
        // Neither status consumes anything, so the position stays right after the last whole
        // record, where a later call can pick up a finished one.
        if (status == Record_status::ended || status == Record_status::cut) break;
        // A body that did not parse is logged by the reader and never used.
        if (status != Record_status::parsed) continue;
        // Noted before the stamp is looked at: an entry without one adds nothing to the sequence
        // but still counts as the tail that still_ends_as_read compares.
        info.index_tail = start;
        info.index_tail_entry = entry.SerializeAsString();
        if (const auto stamp = find_time_stamp(entry.coordinates(), pbc::coordinates::Time::UtcEpoch))
            sequence.emplace_back(*stamp, entry.offset());
    }
    // 0 says that no entry was noted, and extend_recording_file_info then declines to continue.
    info.index_end = info.index_tail_entry.empty() ? 0 : reader.position();
    return sequence;
}

// Whether the index still holds, right before `index_end`, the last entry
// the info was read to: an index written anew is not taken as grown.
bool still_ends_as_read(Length_prefixed_file_reader& reader, const Recording_file_info& info) {
    // On success the reader is left at index_end, which extend_recording_file_info needs in order
    // to read on from there.
    reader.seek(info.index_tail);
    pbc::IndexEntry entry;
    // The entry must also end where reading ended: a tail at 900 that takes 40 bytes matches only
    // an index_end of 940.
    return reader.read_record(entry, Length_prefix::varint32) == Record_status::parsed &&
           reader.position() == info.index_end && entry.SerializeAsString() == info.index_tail_entry;
}

void log_duplicate(std::uint64_t offset, const std::filesystem::path& stem) {
    // The exception is made only for its text; nothing is thrown, and the duplicate is just left
    // out.
    log(log::Severity::Debug, format(Text::format("Could not insert index entry '%s' from recording file '%s': %s"),
                                     std::to_string(offset), stem.string(), cntr::Map_insertion_failure().what()));
}

} // namespace

Recording_file_info_ptr build_recording_file_info(const std::filesystem::path& stem, std::int64_t index_time) {
    auto info = std::make_shared<Recording_file_info>();
    info->path = stem;
    info->index_time = index_time;
    Length_prefixed_file_reader reader;
    // Without a readable index the info comes back with no entries, which open_recording_file_info
    // turns into null.
    if (!reader.open(index_file_name(stem))) return info;

    // Entries come in stamp order from writers; they are gathered and
    // sorted once (stably, so of equal stamps the first in the file wins),
    // which keeps any order cheap.
    Sequence sequence = read_index_entries(reader, *info);
    std::stable_sort(sequence.begin(), sequence.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        // Compacts in place, with kept as the write position, which never passes i. Entries (10,
        // 0), (10, 50), (20, 90) become (10, 0), (20, 90), and offset 50 is logged.
        if (kept > 0 && sequence[kept - 1].first == sequence[i].first) {
            log_duplicate(sequence[i].second, stem);
            continue;
        }
        sequence[kept++] = sequence[i];
    }
    sequence.resize(kept);
    info->entries.adopt_sequence(boost::container::ordered_unique_range, std::move(sequence));
    return info;
}

Recording_file_info_ptr extend_recording_file_info(const Recording_file_info& info, std::int64_t index_time) {
    // Null from this function means the info cannot be continued from its index, not that the
    // recording is unusable.
    if (info.index_end == 0) return nullptr;
    Length_prefixed_file_reader reader;
    if (!reader.open(index_file_name(info.path)) || reader.size() < info.index_end) return nullptr;
    if (!still_ends_as_read(reader, info)) return nullptr;
    // Works on a copy, so anyone still holding the given info sees no change.
    auto extended = std::make_shared<Recording_file_info>(info);
    extended->index_time = index_time;
    const Sequence added = read_index_entries(reader, *extended);
    // Appended entries come after the last one: each goes in at the end.
    for (const auto& [stamp, offset] : added) {
        const auto before = extended->entries.size();
        // The end is only a hint: it makes ascending stamps cheap, and a stamp out of order still
        // lands in its sorted place.
        extended->entries.emplace_hint(extended->entries.end(), stamp, offset);
        // emplace_hint returns no success flag, so an unchanged size reveals a duplicate; the
        // older entry is kept.
        if (extended->entries.size() == before) log_duplicate(offset, info.path);
    }
    return extended;
}

void write_recording_cache(const Recording_file_info& info) {
    const auto path = cache_file_name(info.path);
    std::vector<std::int64_t> bytes;
    // Header and entries are all 64-bit values in the host's byte order, as read_recording_cache
    // expects: two entries make 6 values, or 48 bytes.
    bytes.reserve(2 + 2 * info.entries.size());
    bytes.push_back(info.index_time);
    bytes.push_back(static_cast<std::int64_t>(info.entries.size()));
    for (const auto& [stamp, offset] : info.entries) {
        bytes.push_back(static_cast<std::int64_t>(stamp));
        bytes.push_back(static_cast<std::int64_t>(offset));
    }

    std::filesystem::path temporary;
    // Being in the same directory keeps the rename below within one file system, where it replaces
    // the old cache in one step; a reader finds either the old file or the whole new one.
    Descriptor file{util::create_temporary_file_beside(path, temporary)};
    if (file.value < 0) throw_file_error("cannot create the cache", path, errno);
    const char* data = reinterpret_cast<const char*>(bytes.data());
    const std::size_t total = bytes.size() * sizeof(std::int64_t);
    std::size_t done = 0;
    int error = 0;
    while (done < total && error == 0) {
        const ssize_t n = ::write(file.value, data + done, total - done);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    // A write error may show up only at close, so its result counts too. The reset that follows
    // keeps the destructor from closing the same number again.
    if (::close(file.value) != 0 && error == 0) error = errno;
    file.value = -1;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        // Reports the saved error, since unlink may have changed errno.
        throw_file_error("cannot write the cache", path, error);
    }
}

Recording_file_info_ptr open_recording_file_info(const std::filesystem::path& stem) {
    if (!regular_file(data_file_name(stem))) return nullptr;
    const auto index = index_file_name(stem);
    if (!regular_file(index)) {
        log(log::Severity::Error, format(Text::format("Index file '%s' missing."), index.string()));
        return nullptr;
    }
    // Taken before the index is read: if a writer appends meanwhile, the stored time is the older
    // one, and the next open sees the difference and builds again.
    const std::int64_t index_time = util::modification_time(index);

    const auto cache = cache_file_name(stem);
    Recording_file_info_ptr info;
    // Strictly newer: with equal times the index may have changed after the cache was written, so
    // the cache is not used.
    if (regular_file(cache) && index_time < util::modification_time(cache)) {
        try {
            info = read_recording_cache(stem);
        } catch (const std::exception& e) {
            log(log::Severity::Warning,
                format(Text::format("Error reading cache file '%s': %s"), cache.string(), e.what()));
        }
    }
    if (info) {
        // The stored time must match exactly. An index replaced by one with time 400 is older than
        // a cache file of 510, but a stored time of 500 gives the change away.
        if (!info->entries.empty() && info->index_time == index_time) return info;
        if (info->entries.empty())
            log(log::Severity::Warning, format(Text::format("Cache file '%s' is empty."), cache.string()));
    }

    info = build_recording_file_info(stem, index_time);
    // An empty result is not cached, so the next open looks at the index again.
    if (info->entries.empty()) return nullptr;
    // A cache that cannot be written costs only the next open its shortcut; the info is complete
    // and still returned.
    try {
        write_recording_cache(*info);
    } catch (const std::exception& e) {
        log(log::Severity::Warning, format(Text::format("Error writing cache file '%s': %s"), cache.string(), e.what()));
    }
    return info;
}

} // namespace tavin::msg::container::v1
