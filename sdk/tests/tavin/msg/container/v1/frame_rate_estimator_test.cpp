/*
 * Drives Frame_rate_estimator with small messages and checks which source of timing it takes, the
 * state it enters and the rate it reports. Three sources lead to three states: a metadata rate,
 * pts stamps with a time base, and a time base alone. The message helper turns a Timing into a
 * message with one data item, and update takes or refuses it. An estimate from stamps needs thirty
 * of them and is used up by reading it, so the tests check is_valid before they call frame_rate.
 */
#include "tavin/msg/container/v1/frame_rate_estimator.h"

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "tavin/pb/container/v1/coordinates/Time.pb.h"

namespace tavin::msg::container::v1 {
namespace {

using pb::container::v1::coordinates::Time;
using pb::container::v1::data::Codec;
using State = Frame_rate_estimator::State;

// Has to match the logged text, since the time base test looks for this warning by its wording.
const std::string inverting = "Inverting framerate because it is < 0.1";

// A field left empty is not set in the message at all, which differs from a field set to zero. The
// tests rely on this to offer one source of timing at a time.
struct Timing {
    std::optional<double> frame_rate;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> time_base;
    std::optional<std::uint64_t> pts;
    Time::TimeSource pts_source = Time::Grabber;
};

// One message whose only data item carries the given timing.
std::shared_ptr<Base_type_safe> message(const Timing& timing) {
    auto base = std::make_shared<Base_type>();
    base->set_sourceid("cam");
    auto& data = *base->add_data();
    auto& metadata = *data.mutable_metadata();
    metadata.mutable_codec()->set_majortype(Codec::MEDIA);
    if (timing.frame_rate) metadata.set_framerate(*timing.frame_rate);
    if (timing.time_base) {
        metadata.mutable_timebase()->set_numerator(timing.time_base->first);
        metadata.mutable_timebase()->set_denominator(timing.time_base->second);
    }
    if (timing.pts) {
        auto& coordinate = *data.add_coordinates();
        coordinate.set_mytype(pb::container::v1::coordinates::Coordinate::Time);
        auto& time = *coordinate.MutableExtension(Time::coordinate);
        time.set_source(timing.pts_source);
        time.set_format(Time::Pts);
        time.set_stamp(*timing.pts);
    }
    return std::make_shared<Base_type_safe>(std::move(base));
}

// Leaves the metadata rate out, so that the stamp is what counts. With the default time base one
// tick is 1/90000 s: stamps 3000 apart mean 90000 / 3000 = 30 frames per second.
Timing pts(std::uint64_t stamp, std::uint32_t numerator = 1, std::uint32_t denominator = 90000) {
    return {std::nullopt, std::pair{numerator, denominator}, stamp};
}

TEST(FrameRateEstimator, StartsAtTheInitialRate) {
    // A new estimator is already valid, with 120 as its rate before any update.
    Frame_rate_estimator estimator;
    EXPECT_EQ(estimator.state(), State::initial);
    EXPECT_TRUE(estimator.is_valid());
    EXPECT_EQ(estimator.frame_rate(), 120.0);
}

TEST(FrameRateEstimator, TakesTheMetadataRate) {
    Frame_rate_estimator estimator;
    // The message also carries a time base and a stamp, so this shows that the metadata rate goes
    // before both.
    EXPECT_TRUE(estimator.update(message({29.97, std::pair{1u, 90000u}, 0}), 0));
    EXPECT_EQ(estimator.state(), State::metadata);
    EXPECT_TRUE(estimator.is_valid());
    EXPECT_EQ(estimator.frame_rate(), 29.97);
}

TEST(FrameRateEstimator, EstimatesFromThirtyPtsStamps) {
    Frame_rate_estimator estimator;
    // An update is accepted well before there is an estimate: the first 29 return true, yet
    // is_valid stays false until the thirtieth.
    for (std::uint64_t i = 0; i < 29; ++i) {
        ASSERT_TRUE(estimator.update(message(pts(i * 3000)), 0));
        ASSERT_FALSE(estimator.is_valid()) << "after update " << i + 1;
    }
    ASSERT_TRUE(estimator.update(message(pts(29 * 3000)), 0));
    ASSERT_TRUE(estimator.is_valid());
    // This call uses up the stamps, so it has to follow the is_valid check and cannot be repeated
    // for the same estimate.
    EXPECT_DOUBLE_EQ(estimator.frame_rate(), 30.0);
    // The stamps were used up: the next estimate waits for thirty more.
    EXPECT_EQ(estimator.state(), State::stamps);
    EXPECT_FALSE(estimator.is_valid());
}

TEST(FrameRateEstimator, TakesTheSmallestForwardStep) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> stamps;
        double expected;
    };
    std::vector<std::uint64_t> with_repeats, all_equal, going_back, mixed_steps;
    // Two stamps a round make the thirty an estimate needs. In with_repeats the steps are 0 and
    // 3600 in turn; the zero steps must be passed over to reach 90000 / 3600 = 25. In all_equal no
    // step goes forward, so the expected rate is the initial 120 and not a division by zero.
    for (std::uint64_t i = 0; i < 15; ++i) {
        with_repeats.insert(with_repeats.end(), {i * 3600, i * 3600});
        all_equal.insert(all_equal.end(), {7, 7});
    }
    // 0, 3600, ..., 50400, then 1800, 5400, ...: the step back never wins.
    for (std::uint64_t i = 0; i < 30; ++i) going_back.push_back(i < 15 ? i * 3600 : (i - 15) * 3600 + 1800);
    // Steps of 3000 and 9000 alternating.
    for (std::uint64_t i = 0; i < 30; ++i) mixed_steps.push_back(i * 6000 - (i % 2 ? 3000 : 0));
    // For "a stamp going back" the order of arrival matters: sorted, the stamps would lie 1800
    // apart and give 50 instead of 25. For "mixed steps" the smallest step of 3000 gives 30, where
    // the average step would give about 15.
    const Case cases[] = {
        {"repeated stamps", with_repeats, 25.0},
        {"only repeated stamps", all_equal, 120.0},
        {"a stamp going back", going_back, 25.0},
        {"mixed steps", mixed_steps, 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame_rate_estimator estimator;
        for (std::uint64_t stamp : c.stamps) ASSERT_TRUE(estimator.update(message(pts(stamp)), 0));
        ASSERT_TRUE(estimator.is_valid());
        // Read once into a local, because a second call would find the stamps used up.
        const double rate = estimator.frame_rate();
        EXPECT_TRUE(std::isfinite(rate));
        EXPECT_DOUBLE_EQ(rate, c.expected);
    }
}

TEST(FrameRateEstimator, TakesABareTimeBase) {
    struct Case {
        const char* name;
        std::uint32_t numerator, denominator;
        bool warns;
    };
    const Case cases[] = {
        {"1/25", 1, 25, false},
        {"written as the rate, 25/1", 25, 1, true},
        {"1001/30000", 1001, 30000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Log_capture log;
        Frame_rate_estimator estimator;
        ASSERT_TRUE(estimator.update(message({std::nullopt, std::pair{c.numerator, c.denominator}, std::nullopt}), 0));
        EXPECT_EQ(estimator.state(), State::time_base);
        EXPECT_TRUE(estimator.is_valid());
        // A time base is seconds per frame, so the rate is denominator / numerator: 30000 / 1001
        // is about 29.97. For 25/1 that would be 0.04, below the limit of 0.1, so it is inverted
        // to 25 and the warning is logged.
        const double expected = c.warns ? double(c.numerator) / c.denominator : double(c.denominator) / c.numerator;
        EXPECT_DOUBLE_EQ(estimator.frame_rate(), expected);
        EXPECT_EQ(test::logged(log, log::Severity::Warning, inverting), c.warns);
    }
}

TEST(FrameRateEstimator, KeepsStateForWhatItDoesNotTake) {
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Timing timing;
    };
    // In these cases the rate would be missing, zero, negative or not finite, or the time base
    // would lead to a division by zero or a tick of no length. A stamp without a time base has no
    // unit.
    const Case cases[] = {
        {"nothing", {}},
        {"pts without time base", {std::nullopt, std::nullopt, 3000}},
        {"zero numerator", pts(3000, 0, 90000)},
        {"zero denominator", pts(3000, 1, 0)},
        {"bare zero numerator", {std::nullopt, std::pair{0u, 25u}, std::nullopt}},
        {"bare zero denominator", {std::nullopt, std::pair{25u, 0u}, std::nullopt}},
        {"zero metadata rate", {0.0, std::nullopt, std::nullopt}},
        {"negative metadata rate", {-25.0, std::nullopt, std::nullopt}},
        {"NaN metadata rate", {nan, std::nullopt, std::nullopt}},
        {"infinite metadata rate", {infinity, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame_rate_estimator estimator;
        // A first accepted update moves the estimator off its initial state, so a refused message
        // that reset or overwrote anything would show below.
        ASSERT_TRUE(estimator.update(message({29.97, std::nullopt, std::nullopt}), 0));
        EXPECT_FALSE(estimator.update(message(c.timing), 0));
        EXPECT_EQ(estimator.state(), State::metadata);
        EXPECT_EQ(estimator.frame_rate(), 29.97);
    }

    // A device time without Pts gives nothing either.
    Frame_rate_estimator estimator;
    // The time base of 1/25 would be taken if it stood alone; the device time added below is what
    // makes update refuse it.
    auto device_utc = message({std::nullopt, std::pair{1u, 25u}, std::nullopt});
    {
        // The inner scope ends the writer before update gets the message.
        auto writer = device_utc->write();
        auto& time = *writer->mutable_data(0)->add_coordinates()->MutableExtension(Time::coordinate);
        time.set_source(Time::Device);
        time.set_format(Time::UtcEpoch);
        time.set_stamp(1);
    }
    EXPECT_FALSE(estimator.update(device_utc, 0));
    // The message has a single data item, so index 1 is refused although item 0 holds a usable
    // rate.
    EXPECT_FALSE(estimator.update(message({29.97, std::nullopt, std::nullopt}), 1));
    EXPECT_EQ(estimator.state(), State::initial);
    EXPECT_THROW(estimator.update(nullptr, 0), Invalid_pointer);
}

TEST(FrameRateEstimator, DevicePtsEntersStampsWithoutAStamp) {
    Frame_rate_estimator estimator;
    Timing device = pts(3000);
    device.pts_source = Time::Device;
    // Forty updates are more than the thirty an estimate needs. That is_valid is still false shows
    // that stamps from the device are not collected, even though update accepts them and changes
    // the state.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(estimator.update(message(device), 0));
    EXPECT_EQ(estimator.state(), State::stamps);
    EXPECT_FALSE(estimator.is_valid());
}

TEST(FrameRateEstimator, FollowsTheLatestMessageTaken) {
    Frame_rate_estimator estimator;
    // The estimate is not read here, so the thirty stamps remain for the check after the metadata
    // rate.
    for (std::uint64_t i = 0; i < 30; ++i) ASSERT_TRUE(estimator.update(message(pts(i * 3000)), 0));
    ASSERT_TRUE(estimator.update(message({50.0, std::nullopt, std::nullopt}), 0));
    EXPECT_EQ(estimator.frame_rate(), 50.0);
    // The stamps survive the detour through the metadata state.
    ASSERT_TRUE(estimator.update(message(pts(30 * 3000)), 0));
    ASSERT_TRUE(estimator.is_valid());
    EXPECT_DOUBLE_EQ(estimator.frame_rate(), 30.0);
}

} // namespace
} // namespace tavin::msg::container::v1
