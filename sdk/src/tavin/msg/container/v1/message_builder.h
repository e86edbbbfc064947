#pragma once
// tavin::msg::container::v1::Message_builder makes a new data envelope
// (`BaseType`) with the product's conventions applied: its first coordinate
// is the creation time (a Grabber UtcEpoch stamp), and every data item
// carries the stream indices the builder was made with. Adders append a
// part and return a builder on it; setters fill a field and return their
// builder, so a message is written as one chain:
//
//   Message_builder builder("0");
//   builder.set_source_id("cam");
//   builder.add_data(std::move(frame)).metadata().video_codec().set_width(1920).set_height(1080);
//   auto message = builder.take_message();
//
// Sub-builders borrow the part they fill: they must not outlive the
// Message_builder. Not thread-safe: a builder and its message belong to the
// building thread until the message is taken out and handed on.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tavin/msg/container/v1/data_item_readers.h"
#include "tavin/msg/container/v1/time_stamp.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::msg::container::v1 {

using Codec_type = pb::container::v1::data::Codec::CodecType;
using Sensor_structure = pb::container::v1::sensors::Sensor::StructureType;
using Unit_type = pb::container::v1::units::Unit::UnitType;

class Video_codec_properties_builder {
public:
    Video_codec_properties_builder(pb::container::v1::data::MediaCodecProperties& media,
                                   pb::container::v1::data::VideoCodecProperties& video) noexcept
        : media_(&media), video_(&video) {}

    Video_codec_properties_builder& set_codec_id(Media_codec_id value);
    Video_codec_properties_builder& set_width(std::uint32_t value);
    Video_codec_properties_builder& set_height(std::uint32_t value);
    Video_codec_properties_builder& set_pixel_format(Pixel_format value);

private:
    pb::container::v1::data::MediaCodecProperties* media_;
    pb::container::v1::data::VideoCodecProperties* video_;
};

class Codec_builder {
public:
    explicit Codec_builder(pb::container::v1::data::Codec& codec) noexcept : codec_(&codec) {}

    Codec_builder& set_major_type(Codec_type value);

private:
    pb::container::v1::data::Codec* codec_;
};

class Metadata_builder {
public:
    explicit Metadata_builder(pb::container::v1::data::Metadata& metadata) noexcept : metadata_(&metadata) {}

    Metadata_builder& set_frame_rate(double value);
    // Makes the codec a video codec (MajorType MEDIA, MediaCodec VIDEO) and
    // opens its media and video properties; their MyType stays unset.
    Video_codec_properties_builder video_codec();
    // Makes the codec when absent and sets its MajorType.
    Codec_builder set_codec_type(Codec_type value);

private:
    pb::container::v1::data::Metadata* metadata_;
};

class Data_builder {
public:
    explicit Data_builder(pb::container::v1::data::Data& data) noexcept : data_(&data) {}

    // DataId "3-<codec>-<pixel format>-<width>-<height>"; 3 is the MEDIA
    // codec type.
    Data_builder& set_media_data_id(std::int32_t codec_id, std::int32_t pixel_format, std::uint32_t width,
                                    std::uint32_t height);
    // Makes the item's metadata when absent.
    Metadata_builder metadata();

private:
    pb::container::v1::data::Data* data_;
};

class Sensor_builder {
public:
    explicit Sensor_builder(pb::container::v1::sensors::Sensor& sensor) noexcept : sensor_(&sensor) {}

    Sensor_builder& set_name(std::string value);
    Sensor_builder& set_structure(Sensor_structure value);
    // Makes the sensor's units when absent and sets their UnitValue.
    Sensor_builder& set_unit(Unit_type value);
    // Each value adder appends and sets `Data` to the type of the value.
    Sensor_builder& add_string_value(std::string value);
    Sensor_builder& add_int_value(std::int32_t value);
    Sensor_builder& add_double_value(double value);
    Sensor_builder& add_float_value(float value);
    Sensor_builder& add_long_value(std::int64_t value);
    Sensor_builder& add_unsigned_int_value(std::uint32_t value);
    Sensor_builder& add_unsigned_long_value(std::uint64_t value);
    Sensor_builder& add_dimension(std::int32_t value);

private:
    pb::container::v1::sensors::Sensor* sensor_;
};

class System_info_builder {
public:
    explicit System_info_builder(pb::container::v1::systeminfo::BaseSystemInfo& info) noexcept : info_(&info) {}

    System_info_builder& set_cpu_usage(float value);
    System_info_builder& add_cpu_info(std::string label, double processing);
    // Note the order: capacity, available, free.
    System_info_builder& add_space_info(std::string path, std::uint64_t capacity, std::uint64_t available,
                                        std::uint64_t free);

private:
    pb::container::v1::systeminfo::BaseSystemInfo* info_;
};

class Message_builder {
public:
    // Data items get this one stream index.
    explicit Message_builder(std::string stream_index);
    // Data items get these stream indices, in order; the list may be empty.
    explicit Message_builder(std::vector<std::string> stream_indices);

    Message_builder(const Message_builder&) = delete;
    Message_builder& operator=(const Message_builder&) = delete;

    // Appends a Time coordinate with the stamp, source and format.
    Message_builder& add_time_coordinate(std::uint64_t stamp, Time_source source, Time_format format);
    Message_builder& set_source_id(std::string value);
    // Appends a data item holding the bytes and the builder's stream indices.
    Data_builder add_data(std::string bytes);
    Sensor_builder add_sensor();
    System_info_builder add_system_info();

    // The UtcEpoch stamp taken at construction.
    std::uint64_t creation_stamp() const noexcept { return creation_stamp_; }
    // The message being built; null once taken.
    const std::shared_ptr<Base_type>& message() const noexcept { return message_; }
    // Hands the message over; the builder is not used afterwards.
    std::shared_ptr<Base_type> take_message() noexcept { return std::move(message_); }

private:
    std::shared_ptr<Base_type> message_;
    std::uint64_t creation_stamp_;
    std::vector<std::string> stream_indices_;
};

} // namespace tavin::msg::container::v1
