// Cost of making one data envelope through Message_builder next to the same
// envelope written field by field with the protobuf API (the baseline):
// creation stamp, source id, a 1 KB data item with stream index and video
// codec metadata, and one sensor value. Prints ours, the baseline's and
// the ratio on one line.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "tavin/msg/container/v1/message_builder.h"

namespace {

namespace v1 = tavin::pb::container::v1;
using namespace tavin::msg::container::v1;

// Both makers copy these same 1024 bytes into their envelope, so the payload costs each side
// alike.
const std::string payload(1024, 'x');

std::shared_ptr<Base_type> with_builder() {
    Message_builder builder("0");
    builder.set_source_id("camera");
    builder.add_data(payload)
        .metadata()
        .set_frame_rate(25.0)
        .video_codec()
        .set_codec_id(v1::data::MediaCodecProperties::CODEC_ID_H264)
        .set_width(1920)
        .set_height(1080);
    builder.add_sensor().set_name("speed").add_double_value(12.25);
    return builder.take_message();
}

// Has to set the same fields as with_builder, or the ratio compares unequal work; a field added to
// one belongs in the other too.
std::shared_ptr<Base_type> by_hand() {
    auto m = std::make_shared<Base_type>();
    auto* c = m->add_coordinates();
    c->set_mytype(v1::coordinates::Coordinate::Time);
    auto* t = c->MutableExtension(v1::coordinates::Time::coordinate);
    // Microseconds since 1970 in UTC, read anew for each message, so the clock call is part of the
    // measured cost. Two envelopes made in turn can differ here, which is why main compares sizes
    // and not bytes.
    t->set_stamp(static_cast<std::uint64_t>(
        (boost::posix_time::microsec_clock::universal_time() - boost::posix_time::from_time_t(0)).total_microseconds()));
    t->set_source(v1::coordinates::Time::Grabber);
    t->set_format(v1::coordinates::Time::UtcEpoch);
    m->set_sourceid("camera");
    auto* d = m->add_data();
    d->set_buffer(payload);
    d->add_streamindices("0");
    auto* metadata = d->mutable_metadata();
    metadata->set_framerate(25.0);
    auto* codec = metadata->mutable_codec();
    codec->set_majortype(v1::data::Codec::MEDIA);
    codec->set_mediacodec(v1::data::Codec::VIDEO);
    // MutableExtension creates the extension on first access. The video properties are in turn an
    // extension of this media message, so width and height sit two levels down.
    auto* media = codec->mutable_properties()->MutableExtension(v1::data::MediaCodecProperties::MediaProperties);
    media->set_codecid(v1::data::MediaCodecProperties::CODEC_ID_H264);
    auto* video = media->MutableExtension(v1::data::VideoCodecProperties::VideoProperties);
    video->set_width(1920);
    video->set_height(1080);
    auto* s = m->add_sensors();
    s->set_name("speed");
    s->add_doublevalue(12.25);
    s->set_data(v1::sensors::Sensor::DOUBLE);
    return m;
}

// Best of several rounds, in nanoseconds per message.
template <typename Make>
double ns_per_message(Make make) {
    constexpr int rounds = 7;
    constexpr int per_round = 20000;
    // Larger than any real round, so the first round always replaces it.
    double best = 1e300;
    std::size_t sink = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        // The returned pointer is dropped within the statement, so freeing the message is timed
        // along with building it. Each message holds one data item, so sink grows by 20000 a
        // round.
        for (int i = 0; i < per_round; ++i) sink += make()->data_size();
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        // The minimum is kept because interruptions by other work only lengthen a round.
        best = std::min(best, elapsed.count() / per_round);
    }
    // Reading sink gives the loop's sum a use; after seven rounds it is 140000, so nothing is
    // printed.
    if (sink == 0) std::puts("");
    return best;
}

} // namespace

int main() {
    // Runs before any timing; equal sizes catch a missing field, but not two different values of
    // equal length.
    if (with_builder()->SerializeAsString().size() != by_hand()->SerializeAsString().size()) {
        std::fprintf(stderr, "the two envelopes differ\n");
        return 1;
    }
    const double ours = ns_per_message(with_builder);
    const double baseline = ns_per_message(by_hand);
    // A ratio above 1 means the builder is slower: 600 ns against 500 ns prints 1.20.
    std::printf("message_builder: ours %.0f ns/message, hand-written protobuf %.0f ns/message, ratio %.2f\n", ours,
                baseline, ours / baseline);
    return 0;
}
