// Envelope throughput: a BaseType carrying one data block of 1 KiB,
// 100 KiB or 6 MiB converted to and from the system's JSON form, next to
// the protobuf library's own JSON utilities on the same message, and the
// base64 coding of its bytes next to OpenSSL's, all in one run. Prints per
// case one line:
//   json to|from <block_bytes> ours <MB_per_s> protobuf <MB_per_s> ratio <r>
//   base64 encode|decode <bytes> ours <MB_per_s> openssl <MB_per_s> ratio <r>
//   protobuf serialise|parse <block_bytes> <MB_per_s>
// JSON rates count the message's binary size, base64 rates its bytes, so
// both sides of a line share one measure and the ratio is a ratio of
// times (> 1: ours is faster). Times are the calling thread's CPU time,
// the best of several batches with ours and the baseline taking turns,
// which keeps the figures steady on a busy machine. Large blocks come from
// the heap, not from fresh mappings per call, so neither side pays page
// faults that depend on what the other did before.

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <google/protobuf/util/json_util.h>
#include <openssl/evp.h>

#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/coordinates/Time.pb.h"
#include "tavin/log/logger.h"
#include "tavin/log/severity.h"
#include "tavin/pb/json.h"
#include "tavin/util/base64.h"

namespace {

namespace v1 = tavin::pb::container::v1;

constexpr int batches = 5;
constexpr double batch_seconds = 0.15;

v1::BaseType envelope(std::size_t buffer_size) {
    v1::BaseType m;
    m.set_sourceid("tavin::cmp::msg::Signal_generator_component#1");
    auto* c = m.add_coordinates();
    c->set_mytype(v1::coordinates::Coordinate::Time);
    auto* t = c->MutableExtension(v1::coordinates::Time::coordinate);
    t->set_source(v1::coordinates::Time::Grabber);
    t->set_stamp(1700000000123456);
    t->set_format(v1::coordinates::Time::UtcEpoch);
    auto* d = m.add_data();
    d->set_dataid("frame");
    std::string buffer(buffer_size, '\0');
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<char>(i * 131 + (i >> 9));
    d->set_buffer(std::move(buffer));
    d->add_streamindices(std::string("0"));
    auto* codec = d->mutable_metadata()->mutable_codec();
    codec->set_majortype(v1::data::Codec::MEDIA);
    codec->set_mediacodec(v1::data::Codec::VIDEO);
    d->mutable_metadata()->set_framerate(25.0);
    auto* s = m.add_sensors();
    s->set_name("speed");
    s->set_data(v1::sensors::Sensor::DOUBLE);
    s->add_doublevalue(12.25);
    return m;
}

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "envelope_bench: " << what << '\n';
    std::exit(1);
}

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds per call of f: calls are counted for one batch, then each batch
// repeats that count; the best batch counts.
template <typename F>
struct Timer {
    explicit Timer(F f) : run(std::move(f)) {
        const double start = cpu_seconds();
        do {
            run();
            ++calls;
        } while (cpu_seconds() - start < batch_seconds);
    }

    void batch() {
        const double start = cpu_seconds();
        for (long i = 0; i < calls; ++i) run();
        best = std::min(best, (cpu_seconds() - start) / static_cast<double>(calls));
    }

    F run;
    long calls = 0;
    double best = 1e300;
};

template <typename Ours, typename Theirs>
std::pair<double, double> compare(Ours ours, Theirs theirs) {
    Timer<Ours> a(std::move(ours));
    Timer<Theirs> b(std::move(theirs));
    for (int i = 0; i < batches; ++i) {
        a.batch();
        b.batch();
    }
    return {a.best, b.best};
}

void line(const char* what, const char* direction, std::size_t size, double measured_bytes, const char* baseline,
          std::pair<double, double> seconds) {
    const double megabytes = measured_bytes / 1e6;
    std::printf("%s %s %zu ours %.0f %s %.0f ratio %.2f\n", what, direction, size, megabytes / seconds.first, baseline,
                megabytes / seconds.second, seconds.second / seconds.first);
    std::fflush(stdout);
}

void json_cases(std::size_t block) {
    const v1::BaseType message = envelope(block);
    const double bytes = static_cast<double>(message.ByteSizeLong());

    std::string ours_json, their_json;
    if (!tavin::pb::to_json(message, ours_json)) fail("to_json");
    if (!google::protobuf::util::MessageToJsonString(message, &their_json).ok()) fail("MessageToJsonString");

    std::string out;
    line("json", "to", block, bytes, "protobuf",
         compare([&] { if (!tavin::pb::to_json(message, out)) fail("to_json"); },
                 [&] {
                     out.clear();
                     if (!google::protobuf::util::MessageToJsonString(message, &out).ok()) fail("MessageToJsonString");
                 }));

    v1::BaseType parsed;
    line("json", "from", block, bytes, "protobuf",
         compare(
             [&] {
                 parsed.Clear();
                 if (!tavin::pb::from_json(ours_json, parsed)) fail("from_json");
             },
             [&] {
                 parsed.Clear();
                 if (!google::protobuf::util::JsonStringToMessage(their_json, &parsed).ok()) fail("JsonStringToMessage");
             }));
}

void base64_cases(std::size_t size) {
    const std::string bytes = envelope(size).data(0).buffer();
    std::string text(tavin::util::base64_encoded_size(size) + 1, '\0');
    auto* text_out = reinterpret_cast<unsigned char*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    line("base64", "encode", size, static_cast<double>(size), "openssl",
         compare([&] { tavin::util::base64_encode(bytes, text.data()); },
                 [&] { EVP_EncodeBlock(text_out, in, static_cast<int>(size)); }));

    const std::string encoded = tavin::util::base64_encode(bytes);
    std::string decoded(size + 3, '\0');
    auto* decoded_out = reinterpret_cast<unsigned char*>(decoded.data());
    const auto* text_in = reinterpret_cast<const unsigned char*>(encoded.data());
    line("base64", "decode", size, static_cast<double>(size), "openssl",
         compare(
             [&] {
                 if (!tavin::util::base64_decode(encoded, decoded.data()).ok()) fail("base64_decode");
             },
             [&] {
                 if (EVP_DecodeBlock(decoded_out, text_in, static_cast<int>(encoded.size())) < 0) fail("EVP_DecodeBlock");
             }));
}

void protobuf_cases(std::size_t block) {
    const v1::BaseType message = envelope(block);
    const double megabytes = static_cast<double>(message.ByteSizeLong()) / 1e6;
    std::string wire;
    v1::BaseType parsed;
    const auto [serialise, parse] = compare(
        [&] {
            wire.clear();
            message.SerializeToString(&wire);
        },
        [&] {
            if (!parsed.ParseFromString(wire)) fail("parse");
        });
    std::printf("protobuf serialise %zu %.0f\nprotobuf parse %zu %.0f\n", block, megabytes / serialise, block,
                megabytes / parse);
}

} // namespace

int main() {
    // Standard output is the data: log records go to standard error.
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    for (std::size_t block : {std::size_t{1} << 10, std::size_t{100} << 10, std::size_t{6} << 20}) json_cases(block);
    for (std::size_t size : {std::size_t{1} << 10, std::size_t{100} << 10, std::size_t{6} << 20}) base64_cases(size);
    for (std::size_t block : {std::size_t{1} << 10, std::size_t{100} << 10, std::size_t{6} << 20}) protobuf_cases(block);
    return 0;
}
