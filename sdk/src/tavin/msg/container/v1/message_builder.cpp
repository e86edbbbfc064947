/*
 * Fills protobuf envelopes through small builders that each hold a pointer into the one message
 * owned by Message_builder. Its constructor makes the message and adds the creation time; the add
 * methods then append a part and return a builder for it, and setters write straight through to
 * the message. Nothing is collected or checked at the end, so the message shows each change at
 * once. All parts must be added before take_message, which leaves message_ null.
 */
#include "tavin/msg/container/v1/message_builder.h"

#include <utility>

namespace tavin::msg::container::v1 {

namespace {

using pb::container::v1::data::Codec;
using pb::container::v1::data::MediaCodecProperties;
using pb::container::v1::data::VideoCodecProperties;
using pb::container::v1::sensors::Sensor;

} // namespace

// The codec id belongs to the media properties, while width, height and pixel format go to the
// video properties nested in them.
Video_codec_properties_builder& Video_codec_properties_builder::set_codec_id(Media_codec_id value) {
    media_->set_codecid(value);
    return *this;
}

Video_codec_properties_builder& Video_codec_properties_builder::set_width(std::uint32_t value) {
    video_->set_width(value);
    return *this;
}

Video_codec_properties_builder& Video_codec_properties_builder::set_height(std::uint32_t value) {
    video_->set_height(value);
    return *this;
}

Video_codec_properties_builder& Video_codec_properties_builder::set_pixel_format(Pixel_format value) {
    video_->set_pixelformat(value);
    return *this;
}

// Changes the major type alone; a media codec and properties set earlier stay in the codec.
Codec_builder& Codec_builder::set_major_type(Codec_type value) {
    codec_->set_majortype(value);
    return *this;
}

Metadata_builder& Metadata_builder::set_frame_rate(double value) {
    metadata_->set_framerate(value);
    return *this;
}

Video_codec_properties_builder Metadata_builder::video_codec() {
    // An existing codec is reused, so calling this again reopens the same properties and keeps the
    // values already set.
    Codec& codec = *metadata_->mutable_codec();
    codec.set_majortype(Codec::MEDIA);
    codec.set_mediacodec(Codec::VIDEO);
    // The properties nest as extensions: the media part extends the codec's properties and the
    // video part extends the media part. MutableExtension creates each when absent, and the
    // message owns both.
    auto& media = *codec.mutable_properties()->MutableExtension(MediaCodecProperties::MediaProperties);
    auto& video = *media.MutableExtension(VideoCodecProperties::VideoProperties);
    return Video_codec_properties_builder(media, video);
}

Codec_builder Metadata_builder::set_codec_type(Codec_type value) {
    Codec& codec = *metadata_->mutable_codec();
    // Properties left by an earlier video_codec call are not removed, even when the new type is
    // not MEDIA.
    codec.set_majortype(value);
    return Codec_builder(codec);
}

// The id is made from the arguments alone and is not compared with the metadata, so the caller has
// to pass the same values to both.
Data_builder& Data_builder::set_media_data_id(std::int32_t codec_id, std::int32_t pixel_format, std::uint32_t width,
                                              std::uint32_t height) {
    std::string id = std::to_string(static_cast<int>(Codec::MEDIA));
    for (const std::string& part :
         {std::to_string(codec_id), std::to_string(pixel_format), std::to_string(width), std::to_string(height)}) {
        // The separator goes before each part, as the id already starts with the type: 27, 0, 1920
        // and 1080 give "3-27-0-1920-1080". A negative part keeps its sign, so a pixel format of
        // -1 shows as a double dash.
        id += '-';
        id += part;
    }
    data_->set_dataid(std::move(id));
    return *this;
}

Metadata_builder Data_builder::metadata() { return Metadata_builder(*data_->mutable_metadata()); }

Sensor_builder& Sensor_builder::set_name(std::string value) {
    sensor_->set_name(std::move(value));
    return *this;
}

Sensor_builder& Sensor_builder::set_structure(Sensor_structure value) {
    sensor_->set_structure(value);
    return *this;
}

Sensor_builder& Sensor_builder::set_unit(Unit_type value) {
    sensor_->mutable_units()->set_unitvalue(value);
    return *this;
}

// Each value type has its own list in the sensor, but there is one Data field, which names the
// type added last. An int followed by a double leaves the int in its list while Data says DOUBLE,
// so a sensor should get values of one type.
Sensor_builder& Sensor_builder::add_string_value(std::string value) {
    sensor_->add_strvalue(std::move(value));
    sensor_->set_data(Sensor::STRING);
    return *this;
}

Sensor_builder& Sensor_builder::add_int_value(std::int32_t value) {
    sensor_->add_intvalue(value);
    sensor_->set_data(Sensor::INTEGER);
    return *this;
}

Sensor_builder& Sensor_builder::add_double_value(double value) {
    sensor_->add_doublevalue(value);
    sensor_->set_data(Sensor::DOUBLE);
    return *this;
}

Sensor_builder& Sensor_builder::add_float_value(float value) {
    sensor_->add_floatvalue(value);
    sensor_->set_data(Sensor::FLOAT);
    return *this;
}

Sensor_builder& Sensor_builder::add_long_value(std::int64_t value) {
    sensor_->add_longvalue(value);
    sensor_->set_data(Sensor::LONG);
    return *this;
}

Sensor_builder& Sensor_builder::add_unsigned_int_value(std::uint32_t value) {
    sensor_->add_unsignedintvalue(value);
    sensor_->set_data(Sensor::UNSIGNED_INTEGER);
    return *this;
}

Sensor_builder& Sensor_builder::add_unsigned_long_value(std::uint64_t value) {
    sensor_->add_unsignedlongvalue(value);
    sensor_->set_data(Sensor::UNSIGNED_LONG);
    return *this;
}

// Dimensions keep the order of the calls; Data is not touched.
Sensor_builder& Sensor_builder::add_dimension(std::int32_t value) {
    sensor_->add_dimension(value);
    return *this;
}

System_info_builder& System_info_builder::set_cpu_usage(float value) {
    info_->set_cpuusage(value);
    return *this;
}

System_info_builder& System_info_builder::add_cpu_info(std::string label, double processing) {
    // Appends without looking for the label, so adding the same one twice gives two entries.
    auto& cpu = *info_->add_cpu();
    cpu.set_label(std::move(label));
    cpu.set_processing(processing);
    return *this;
}

System_info_builder& System_info_builder::add_space_info(std::string path, std::uint64_t capacity,
                                                         std::uint64_t available, std::uint64_t free) {
    auto& space = *info_->add_diskspaceinfo();
    space.set_path(std::move(path));
    space.set_capacity(capacity);
    space.set_available(available);
    space.set_free(free);
    return *this;
}

Message_builder::Message_builder(std::string stream_index)
    : Message_builder(std::vector<std::string>{std::move(stream_index)}) {}

// The list is kept for the builder's whole life because add_data copies it into each new item.
Message_builder::Message_builder(std::vector<std::string> stream_indices)
    : message_(std::make_shared<Base_type>()), creation_stamp_(utc_now_stamp()),
      stream_indices_(std::move(stream_indices)) {
    // Added here, before a caller can add anything, so the creation time is the first coordinate.
    add_time_coordinate(creation_stamp_, pb::container::v1::coordinates::Time::Grabber,
                        pb::container::v1::coordinates::Time::UtcEpoch);
}

Message_builder& Message_builder::add_time_coordinate(std::uint64_t stamp, Time_source source, Time_format format) {
    using pb::container::v1::coordinates::Time;
    auto& coordinate = *message_->add_coordinates();
    // The type marks this as a time coordinate; the stamp, source and format themselves sit in the
    // Time extension.
    coordinate.set_mytype(Coordinate::Time);
    auto& time = *coordinate.MutableExtension(Time::coordinate);
    time.set_stamp(stamp);
    time.set_source(source);
    time.set_format(format);
    return *this;
}

Message_builder& Message_builder::set_source_id(std::string value) {
    message_->set_sourceid(std::move(value));
    return *this;
}

Data_builder Message_builder::add_data(std::string bytes) {
    auto& data = *message_->add_data();
    data.set_buffer(std::move(bytes));
    data.clear_streamindices();
    // Every item gets its own copy of the indices, in the builder's order; with an empty list it
    // carries none.
    for (const std::string& index : stream_indices_) data.add_streamindices(index);
    // Repeated message fields keep their elements in place as they grow, so this builder stays
    // usable after further add_data calls.
    return Data_builder(data);
}

Sensor_builder Message_builder::add_sensor() { return Sensor_builder(*message_->add_sensors()); }

System_info_builder Message_builder::add_system_info() { return System_info_builder(*message_->add_systeminfo()); }

} // namespace tavin::msg::container::v1
