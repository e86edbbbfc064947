// Envelope throughput: binary serialise and parse of a BaseType carrying
// one data block of 1 KB, 100 KB or 6 MB, and conversion to and from the
// system's JSON form next to the protobuf library's own JSON utility on
// the same messages.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <google/protobuf/util/json_util.h>

#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/coordinates/Time.pb.h"
#include "tavin/pb/json.h"

#include "support/benchmark_main.h"

namespace {

namespace v1 = tavin::pb::container::v1;

v1::BaseType envelope(std::int64_t buffer_size) {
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
    std::string buffer(static_cast<std::size_t>(buffer_size), '\0');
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

void set_bytes(benchmark::State& state, std::size_t per_iteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * per_iteration));
}

void BM_serialise(benchmark::State& state) {
    auto m = envelope(state.range(0));
    std::string wire;
    for (auto _ : state) {
        wire.clear();
        m.SerializeToString(&wire);
        benchmark::DoNotOptimize(wire.data());
    }
    set_bytes(state, wire.size());
}

void BM_parse(benchmark::State& state) {
    std::string wire = envelope(state.range(0)).SerializeAsString();
    v1::BaseType m;
    for (auto _ : state) {
        if (!m.ParseFromString(wire)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(m.data_size());
    }
    set_bytes(state, wire.size());
}

void BM_to_json(benchmark::State& state) {
    auto m = envelope(state.range(0));
    std::string json;
    for (auto _ : state) {
        if (!tavin::pb::to_json(m, json)) state.SkipWithError("to_json failed");
        benchmark::DoNotOptimize(json.data());
    }
    set_bytes(state, json.size());
}

void BM_from_json(benchmark::State& state) {
    std::string json = tavin::pb::to_json_string(envelope(state.range(0)));
    v1::BaseType m;
    for (auto _ : state) {
        m.Clear();
        if (!tavin::pb::from_json(json, m)) state.SkipWithError("from_json failed");
        benchmark::DoNotOptimize(m.data_size());
    }
    set_bytes(state, json.size());
}

void BM_protobuf_to_json(benchmark::State& state) {
    auto m = envelope(state.range(0));
    std::string json;
    for (auto _ : state) {
        json.clear();
        if (!google::protobuf::util::MessageToJsonString(m, &json).ok()) state.SkipWithError("failed");
        benchmark::DoNotOptimize(json.data());
    }
    set_bytes(state, json.size());
}

void BM_protobuf_from_json(benchmark::State& state) {
    std::string json;
    if (!google::protobuf::util::MessageToJsonString(envelope(state.range(0)), &json).ok()) {
        state.SkipWithError("failed");
        return;
    }
    v1::BaseType m;
    for (auto _ : state) {
        m.Clear();
        if (!google::protobuf::util::JsonStringToMessage(json, &m).ok()) state.SkipWithError("failed");
        benchmark::DoNotOptimize(m.data_size());
    }
    set_bytes(state, json.size());
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1 << 10)->Arg(100 << 10)->Arg(6 << 20)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_serialise)->Apply(sizes);
BENCHMARK(BM_parse)->Apply(sizes);
BENCHMARK(BM_to_json)->Apply(sizes);
BENCHMARK(BM_protobuf_to_json)->Apply(sizes);
BENCHMARK(BM_from_json)->Apply(sizes);
BENCHMARK(BM_protobuf_from_json)->Apply(sizes);

} // namespace

TAVIN_BENCHMARK_MAIN();
