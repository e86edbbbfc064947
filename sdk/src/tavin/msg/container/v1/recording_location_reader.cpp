#include "tavin/msg/container/v1/recording_location_reader.h"

#include "tavin/core/exception.h"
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
}

bool Recording_location_reader::open_current() {
    data_.close();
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
    auto message = data_.read();
    while (!message) {
        data_.close();
        current_ = index_.next_file(current_);
        if (!current_) return nullptr;
        if (!open_current()) return nullptr;
        message = data_.read();
    }
    return message;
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
