// Independent check of the wire encoding: the same messages built with the
// protobuf project's pure-Python implementation, from the same schema
// files, must give the same bytes.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/IndexEntry.pb.h"
#include "tavin/pb/container/v1/commands/PTZ.pb.h"
#include "tavin/pb/container/v1/coordinates/Geographic.pb.h"
#include "tavin/pb/container/v1/coordinates/Time.pb.h"
#include "tavin/pb/container/v1/data/AudioCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/RozaridCodecProperties.pb.h"
#include "tavin/pb/container/v1/data/VideoCodecProperties.pb.h"
#include "tavin/pb/container/v1/encryption/Encryption.pb.h"
#include "tavin/pb/container/v1/events/Event.pb.h"
#include "tavin/pb/projection/Setup.pb.h"

namespace {

namespace v1 = tavin::pb::container::v1;
namespace prj = tavin::pb::projection;

// Returns 256 bytes holding each value from 0 to 255 once, including NUL and bytes that are not
// valid UTF-8, so a payload cut at a NUL or treated as text would show up as a difference.
std::string binary() {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

// Fills a coordinate as a time. The mytype tag and the extension are separate fields and setting
// one does not set the other, so both are written here.
void time_coordinate(v1::coordinates::Coordinate* c, std::uint64_t stamp) {
    c->set_mytype(v1::coordinates::Coordinate::Time);
    auto* t = c->MutableExtension(v1::coordinates::Time::coordinate);
    t->set_source(v1::coordinates::Time::Grabber);
    t->set_stamp(stamp);
    t->set_format(v1::coordinates::Time::UtcEpoch);
}

// Builds one video frame with nested extensions. The Python script has to build the same values,
// in the same order within repeated fields, so a change here needs the same change there.
v1::BaseType video_envelope() {
    v1::BaseType m;
    // The escapes c3 a9 are one character in UTF-8 but two bytes, and the length prefix counts
    // bytes. The space after them also ends the hex escape.
    m.set_sourceid("camera \xc3\xa9 1");
    time_coordinate(m.add_coordinates(), 1700000000123456);
    auto* geo = m.add_coordinates();
    geo->set_mytype(v1::coordinates::Coordinate::Geographic);
    geo->set_systemcoordinate(true);
    auto* a = geo->add_attributes();
    a->set_type(v1::attributes::Attribute::GENERIC);
    auto* g = a->MutableExtension(v1::attributes::GenericAttributeMessage::GenericAttribute);
    g->set_key("lane");
    g->set_value("2");
    auto* p = geo->MutableExtension(v1::coordinates::Geographic::coordinate);
    // Decimals such as 52.0907 have no exact binary form, so matching bytes also require both
    // sides to round them alike.
    p->set_y(52.0907);
    p->set_x(5.1214);
    p->set_z(-3.5);
    p->set_yaw(359.9);
    p->set_epsg("4326");
    // This is 2^64 - 1, the largest unsigned 64-bit value.
    p->set_time(18446744073709551615u);
    auto* d = m.add_data();
    d->set_dataid("frame");
    d->set_buffer(binary());
    time_coordinate(d->add_coordinates(), 42);
    d->add_streamindices("0");
    d->add_streamindices("7");
    auto* codec = d->mutable_metadata()->mutable_codec();
    codec->set_majortype(v1::data::Codec::MEDIA);
    codec->set_mediacodec(v1::data::Codec::VIDEO);
    // Extensions are nested here: MediaProperties extends CodecProperties, and VideoProperties
    // below extends MediaCodecProperties, so the video fields sit two extension levels under the
    // codec's properties.
    auto* media = codec->mutable_properties()->MutableExtension(v1::data::MediaCodecProperties::MediaProperties);
    media->set_codecid(v1::data::MediaCodecProperties::CODEC_ID_HEVC);
    // The explicit length is needed because the data begins with NUL; built from a plain C string,
    // the value would be empty.
    media->set_extradata(std::string("\0\0\0\x01\x40", 5));
    media->set_codectag(-1);
    auto* video = media->MutableExtension(v1::data::VideoCodecProperties::VideoProperties);
    video->set_pixelformat(v1::data::VideoCodecProperties::PIX_FMT_NONE);
    video->set_width(1920);
    video->set_height(1080);
    video->set_iskeyframe(true);
    // Two images of width 960 add up to the frame width of 1920. Their offsets are 0 and 1024 *
    // 1080 = 1105920, and the line stride of 2048 is twice the image stride.
    for (int i = 0; i < 2; ++i) {
        auto* image = video->add_multiimage();
        image->set_streamindex(std::to_string(i));
        image->set_width(960);
        image->set_height(1080);
        image->set_stride(1024);
        image->set_offset(i * 1024 * 1080);
    }
    video->set_linestride(2048);
    // Repeated mutable_ calls return the same submessage, so these lines add to the metadata that
    // already holds the codec instead of replacing it.
    d->mutable_metadata()->mutable_timebase()->set_numerator(1);
    d->mutable_metadata()->mutable_timebase()->set_denominator(90000);
    d->mutable_metadata()->set_framerate(29.97);
    d->add_attributes()->set_type(v1::attributes::Attribute::IDENTIFIER);
    return m;
}

// Covers the parts of the envelope that the video fixture leaves out, such as commands, system
// info, events, sensors, encryptions and GPS, along with boundary numbers and empty elements.
v1::BaseType mixed_envelope() {
    v1::BaseType m;
    m.set_sourceid("QEL PTZ Controller");
    auto* c = m.add_commands();
    c->set_commandid("c1");
    c->set_mytype(v1::commands::Command::PTZ);
    auto* ptz = c->MutableExtension(v1::commands::PTZ::ptzCommand);
    ptz->set_id("head");
    auto* o = ptz->add_orientation();
    o->set_myorientation(v1::commands::Orientation::LEFT);
    o->mutable_units()->set_unitvalue(v1::units::Unit::Normalized);
    o->set_quantity(0.25);
    o->set_offset(v1::commands::Orientation::RELATIVE_OFFSET);
    auto* lens = ptz->add_lens();
    lens->set_action(v1::commands::Lens::ZOOM);
    lens->set_quantity(-2);
    ptz->add_preset()->set_value(-5);
    ptz->set_stop(false);
    // RESET appears twice on purpose of the check: a repeated field keeps duplicates and their
    // order.
    for (const char* b : {"RESET", "RESET", "STORE"}) ptz->add_buttonidpressed(b);
    auto* info = m.add_systeminfo();
    info->set_cpuusage(12.5f);
    auto* disk = info->add_diskspaceinfo();
    disk->set_path("/var/rec");
    // The ULL suffix makes the shift 64 bits wide; 2^40 does not fit in a 32-bit int.
    disk->set_available(1ULL << 40);
    disk->set_capacity(2ULL << 40);
    disk->set_free((1ULL << 40) + 7);
    auto* cpu = info->add_cpu();
    cpu->set_label("cpu");
    cpu->set_processing(99.5);
    // Cores nest: the outer entry gets no label of its own and only carries the inner one,
    // labelled core 0.
    cpu->add_cores()->add_cores()->set_label("core 0");
    // Zero is set explicitly. Whether such a value is written depends on the field tracking
    // presence, and both encoders must decide the same way.
    info->add_gpu()->set_memory(0.0);
    auto* e = m.add_events();
    e->set_type(v1::events::Event::GENERIC);
    e->add_attributes()->set_type(v1::attributes::Attribute::HeatAttribute);
    e->MutableExtension(v1::events::GenericEventMessage::GenericEvent)->set_type("door");
    auto* s = m.add_sensors();
    s->set_name("mixed");
    s->mutable_units()->set_unitvalue(v1::units::Unit::G);
    s->set_structure(v1::sensors::Sensor::MATRIX);
    s->set_data(v1::sensors::Sensor::INTEGER);
    // An empty string in a repeated field is still an element, written as a tag and a zero length.
    s->add_strvalue("");
    for (int v : {-1, 0, 2147483647}) s->add_intvalue(v);
    // -0.0 compares equal to 0.0 and differs only in its sign bit, which the byte comparison sees.
    // 1e300 is beyond the range of a float, so it survives only as a double.
    for (double v : {0.1, -0.0, 1e300}) s->add_doublevalue(v);
    for (float v : {0.1f, -3.25f}) s->add_floatvalue(v);
    // The extremes of the integer types follow: -2^63, 2^32 - 1 and 2^64 - 1.
    s->add_longvalue(std::numeric_limits<std::int64_t>::min());
    s->add_unsignedintvalue(4294967295u);
    s->add_unsignedlongvalue(18446744073709551615u);
    s->add_unsignedlongvalue(0);
    s->add_dimension(2);
    s->add_dimension(3);
    auto* enc = m.add_encryptions();
    enc->set_sourceid("remote");
    enc->set_type(v1::encryption::Encryption::ENC_EVP);
    auto* evp = enc->MutableExtension(v1::encryption::EVP_Encryption::encryption);
    std::string reversed = binary();
    std::reverse(reversed.begin(), reversed.end());
    evp->set_data(reversed);
    evp->set_iv(std::string(16, '\0'));
    // A length of 256 no longer fits in one varint byte; it is written as 80 02.
    evp->set_ek(std::string(256, '\xff'));
    auto* sat = m.add_gps()->mutable_almanac()->add_satellites();
    sat->set_snr(41.0);
    sat->set_prn(12);
    // The second GPS entry stays empty, yet it must still appear on the wire and count as an
    // element.
    m.add_gps();
    auto* d = m.add_data();
    d->mutable_metadata()->mutable_codec()->set_majortype(v1::data::Codec::MEDIA);
    d->mutable_metadata()->mutable_codec()->set_mediacodec(v1::data::Codec::AUDIO);
    // The same two-level extension path as for video, ending in AudioProperties instead.
    auto* audio = d->mutable_metadata()
                      ->mutable_codec()
                      ->mutable_properties()
                      ->MutableExtension(v1::data::MediaCodecProperties::MediaProperties)
                      ->MutableExtension(v1::data::AudioCodecProperties::AudioProperties);
    audio->set_samplerate(48000);
    audio->set_channels(2);
    audio->set_sampleformat(v1::data::AudioCodecProperties::SAMPLE_FMT_NONE);
    auto* raw = m.add_data()->mutable_metadata()->mutable_codec();
    raw->set_majortype(v1::data::Codec::MEDIA);
    raw->mutable_properties()->set_mytype(v1::data::CodecProperties::ROZARID);
    // RozaridProperties extends CodecProperties directly, so it sits beside MediaProperties, not
    // beneath it.
    auto* rozarid = raw->mutable_properties()->MutableExtension(v1::data::RozaridCodecProperties::RozaridProperties);
    rozarid->set_stippled(true);
    rozarid->set_dataformat(3);
    rozarid->mutable_imageinfo()->add_arulgainadjust(1);
    rozarid->mutable_imageinfo()->add_arulgainadjust(2);
    rozarid->mutable_imageinfo()->add_ulshutter(1000);
    rozarid->set_resolution(12);
    rozarid->set_rows(480);
    rozarid->set_columns(640);
    rozarid->mutable_border()->set_uitoprows(-2);
    rozarid->set_stippledformat(v1::data::RozaridCodecProperties::ROZARID_STIPPLED_FORCE_QUADLET);
    auto* text = m.add_data();
    // The literal is split because C is a hex digit: written together, the escape would be read as
    // b0C, which does not fit in a char.
    text->set_buffer("temp \xc2\xb0" "C");
    text->mutable_metadata()->mutable_codec()->set_majortype(v1::data::Codec::TEXT);
    text->mutable_metadata()->mutable_codec()->set_textencoding(v1::data::Codec::ASCII);
    return m;
}

v1::IndexEntry index_entry() {
    v1::IndexEntry m;
    // 2^33 is 8589934592, an offset that would be lost if either side kept only 32 bits.
    m.set_offset(1ULL << 33);
    m.set_length(4096);
    time_coordinate(m.add_coordinates(), 1700000000000000);
    // Time coordinates occur at two levels, on the entry itself and inside a datacoordinates
    // element, with different stamps so that a mix-up would show.
    time_coordinate(m.add_datacoordinates()->add_coordinates(), 5);
    m.add_data()->set_dataid("d");
    return m;
}

// Builds a projection setup whose parts refer to each other by uid. The uids are simple 16-byte
// patterns, which makes a mismatch easy to spot in a byte dump.
prj::Setup setup() {
    prj::Setup m;
    m.mutable_version()->set_major_version(1);
    m.mutable_version()->set_minor_version(0);
    m.mutable_version()->set_update_version(4294967295u);
    std::string uid;
    // Yields the bytes 0 to 15. As the first is NUL, the value has to stay a std::string with its
    // own length.
    for (int i = 0; i < 16; ++i) uid.push_back(static_cast<char>(i));
    m.set_uid(uid);
    m.mutable_metadata()->set_name("hall");
    m.mutable_metadata()->mutable_date()->set_seconds(1700000000);
    m.mutable_metadata()->mutable_date()->set_nanos(500000000);
    auto* x = m.add_extrinsics();
    x->set_uid(std::string(16, '\x10'));
    x->mutable_position()->set_x(1);
    auto* orientation = x->mutable_orientation();
    orientation->set_dynamic(true);
    orientation->set_rotation_type(prj::spatial::Orientation::EULER);
    orientation->mutable_euler()->set_order(prj::spatial::rotation::ZYX);
    orientation->mutable_euler()->set_yaw(90);
    // An encoder that skips zeros by comparing with == would drop -0.0 as well, losing the sign
    // bit; roll below is the plain zero to set against it.
    orientation->mutable_euler()->set_pitch(-0.0);
    orientation->mutable_euler()->set_roll(0);
    auto* i = m.add_intrinsics();
    i->set_projection(prj::optic::FISHEYE_EQUIDISTANT);
    i->mutable_fov()->set_value(90);
    i->mutable_fov()->set_dynamic(true);
    i->mutable_distortion()->mutable_panotools()->set_a(0.01);
    i->mutable_offset()->set_x(-0.5);
    auto* ph = m.add_photometrics();
    ph->mutable_mask()->set_mask_type(prj::photometric::Mask::RADIAL);
    ph->mutable_mask()->mutable_radial()->set_c2(0.5);
    ph->mutable_mask()->mutable_radial()->mutable_offset()->set_y(0.25);
    auto* vc = ph->mutable_vignetting_correction();
    vc->set_vignettingcorrection_type(prj::photometric::VignettingCorrection::FLATFIELD);
    vc->mutable_flatfield()->mutable_image_plane()->set_width(1);
    vc->mutable_flatfield()->set_imagery(std::string(16, '\x20'));
    auto* cam = m.add_cameras();
    cam->set_uid(std::string(16, '\x30'));
    cam->mutable_metadata()->set_name("north");
    cam->set_source("?sink=output&name=North");
    cam->set_intrinsic(i->uid());
    // These are the same 16 bytes as the flatfield imagery above, so both name one image.
    cam->set_imagery(std::string(16, '\x20'));
    cam->set_source_type(prj::Camera::Pipeline);
    auto* v = m.add_views();
    // Reads back the uid assigned above, so the camera has to be filled in before the view.
    v->set_camera(cam->uid());
    v->mutable_image_plane()->set_height(0.5);
    auto* sc = m.add_scenes();
    sc->add_views(std::string(16, '\x40'));
    sc->add_views("");
    sc->mutable_size()->set_width(1920);
    sc->set_aspect_ratio(1.0);
    auto* im = m.add_imageries();
    im->set_imagery_type(prj::Imagery::EMBEDDED);
    // The accessor ends in an underscore because extern is a C++ keyword.
    im->mutable_extern_()->set_uri("a.png");
    im->mutable_embedded()->set_type("png");
    im->mutable_embedded()->set_data(binary().substr(0, 8));
    return m;
}

// Reads the whole file without newline translation. A file that cannot be opened gives an empty
// string, not an error, so the caller has to check for that.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the Python script, which gets the generated Python modules and the temporary directory as
// arguments, then compares one output file per fixture with the C++ result.
TEST(WireIdentity, FixturesMatchThePurePythonEncoding) {
    tavin::test::Temp_dir dir;
    // The variable before the command selects protobuf's pure-Python implementation for this
    // process only; a native backend would make the comparison less independent. The single quotes
    // keep paths with spaces in one piece.
    std::string command = std::string("PROTOCOL_BUFFERS_PYTHON_IMPLEMENTATION=python /usr/bin/python3 '") +
                          TAVIN_SOURCE_DIR + "/sdk/tests/tavin/pb/wire_fixtures.py' '" + TAVIN_BINARY_DIR +
                          "/gen/python' '" + dir.path().string() + "'";
    // If the script fails there is nothing valid to compare, so the test stops and prints the
    // command for running it by hand.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    struct {
        const char* name;
        std::unique_ptr<google::protobuf::Message> message;
    } fixtures[] = {
        {"video_envelope", std::make_unique<v1::BaseType>(video_envelope())},
        {"mixed_envelope", std::make_unique<v1::BaseType>(mixed_envelope())},
        {"index_entry", std::make_unique<v1::IndexEntry>(index_entry())},
        {"setup", std::make_unique<prj::Setup>(setup())},
    };
    // Each fixture name must match a file the script writes, for example setup.py.bin. Holding the
    // messages through the Message base lets one loop handle three different types.
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.name);
        // Serializing needs the required fields to be set, so an incomplete fixture is reported
        // here first.
        ASSERT_TRUE(f.message->IsInitialized());
        std::string python = read_file(dir / (std::string(f.name) + ".py.bin"));
        ASSERT_FALSE(python.empty());
        // Protobuf does not promise one canonical encoding across implementations; this holds both
        // to the same bytes for these messages, including field order and the choice of which
        // values are written.
        EXPECT_EQ(f.message->SerializeAsString(), python);
        // New() returns an empty message of the same concrete type, owned by the caller. Parsing
        // the Python bytes into it then checks decoding as well, field by field.
        std::unique_ptr<google::protobuf::Message> parsed(f.message->New());
        ASSERT_TRUE(parsed->ParseFromString(python));
        EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*parsed, *f.message));
    }
}

} // namespace
