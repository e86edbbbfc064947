#include "tavin/msg/container/v1/recording_location_reader.h"

#include <string>

#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/msg/container/v1/recording_file_names.h"
#include "tavin/msg/container/v1/time_stamp.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::msg::container::v1 {

Recording_location_reader::Recording_location_reader(std::filesystem::path root,
                                                     std::optional<std::filesystem::path> subdirectory,
                                                     std::filesystem::path stem)
    : index_(std::move(root), std::move(subdirectory), std::move(stem)) {}

int Recording_location_reader::rescan() { return index_.rescan(); }

void Recording_location_reader::reset() {
    current_.reset();
    data_.close();
    damaged_at_.reset();
}

bool Recording_location_reader::open_current() {
    data_.close();
    damaged_at_.reset();
    if (data_.open(data_file_name(current_->path))) return true;
    current_.reset();
    return false;
}

bool Recording_location_reader::seek(const boost::posix_time::ptime& time) {
    const std::uint64_t stamp = time_to_stamp(time);
    current_ = index_.file_at(stamp);
    if (!current_) return false;
    const std::uint64_t offset = current_->entries.lower_bound(stamp)->second;
    if (!open_current()) return false;
    if (offset >= data_.size()) {
        data_.close();
        current_.reset();
        return false;
    }
    data_.seek(offset);
    return true;
}

std::vector<Recorded_interval> Recording_location_reader::time_intervals() const {
    std::vector<Recorded_interval> intervals;
    for (const auto& [first, last] : index_.stamp_intervals()) {
        Recorded_interval interval{stamp_to_time(first), stamp_to_time(last)};
        if (interval.last < interval.first)
            throw Interval_exception(Text::format("Infimum is greater than supremum."));
        intervals.push_back(interval);
    }
    return intervals;
}

Recording_location_reader::Message_ptr Recording_location_reader::read_next() {
    if (!current_) return nullptr;
    for (;;) {
        if (auto message = read_current()) return message;
        // The newest recording stays open at its end: records its writer
        // appends later are read from there (a rescan that finds it grown
        // gives it a new info under the same path).
        const auto next = index_.next_file(current_);
        if (!next) return nullptr;
        const bool same = next->path == current_->path;
        current_ = next;
        if (same) continue;  // the grown info of the file being read
        if (!open_current()) return nullptr;
    }
}

Recording_location_reader::Message_ptr Recording_location_reader::read_current() {
    for (;;) {
        const std::uint64_t at = data_.position();
        auto message = std::make_shared<pb::container::v1::BaseType>();
        Record_status status = Record_status::unparsed;
        bool impossible = false;
        try {
            status = data_.read_record(*message, Length_prefix::fixed32);
        } catch (const Bad_cast_to&) {
            impossible = true;
        }
        if (!impossible && status == Record_status::parsed) return message;
        if (!impossible && status == Record_status::ended) return nullptr;
        // A body that does not parse, a length no record has, or one that
        // runs past the end of the file while the index knows records
        // after it (so it is no record still being written): the data are
        // damaged here; reading goes on at the next indexed record.
        if (const auto next = next_indexed_offset(at)) {
            if (damaged_at_ != at)
                log::Entry(log::Severity::Error)
                    .write(format(Text::format("Recording file '%s': no whole record at offset %s; reading goes on "
                                               "at offset %s."),
                                  data_file_name(current_->path).string(), std::to_string(at), std::to_string(*next)));
            damaged_at_ = at;
            data_.seek(*next);
            continue;
        }
        if (!impossible && status == Record_status::unparsed) continue;  // consumed: go on after it
        if (impossible && damaged_at_ != at) {
            log::Entry(log::Severity::Error)
                .write(format(Text::format("Recording file '%s': no whole record at offset %s."),
                              data_file_name(current_->path).string(), std::to_string(at)));
            damaged_at_ = at;
        }
        return nullptr;  // the end for now: a cut record is still being written
    }
}

std::optional<std::uint64_t> Recording_location_reader::next_indexed_offset(std::uint64_t after) const {
    // Entries are in stamp order, which writers keep in file order; any
    // order is searched. Only offsets inside the file count.
    const std::uint64_t size = data_.current_size();
    std::optional<std::uint64_t> next;
    for (const auto& [stamp, offset] : current_->entries)
        if (offset > after && offset < size && (!next || offset < *next)) next = offset;
    return next;
}

std::pair<std::optional<boost::posix_time::ptime>, Recording_location_reader::Message_ptr>
Recording_location_reader::read_next_timed() {
    auto message = read_next();
    if (!message) return {std::nullopt, nullptr};
    const auto stamp = find_time_stamp(message->coordinates(), pb::container::v1::coordinates::Time::UtcEpoch);
    if (!stamp) return {std::nullopt, std::move(message)};
    return {stamp_to_time(*stamp), std::move(message)};
}

} // namespace tavin::msg::container::v1
