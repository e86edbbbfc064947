/*
 * Checks the conversion between Boost times and unsigned 64-bit stamps that count microseconds
 * since 1970 in UTC, and the search for such stamps in Coordinate messages. The conversion cases
 * run as tables: a time goes to its stamp and back, and values with no counterpart must throw
 * Bad_cast_to in either direction. The system's date command supplies one expected time, so that
 * the arithmetic is not checked against Boost alone. The lookup cases build Coordinates through
 * two small helpers that can leave out single fields.
 */
#include "tavin/msg/container/v1/time_stamp.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "tavin/core/exception.h"

namespace tavin::msg::container::v1 {
namespace {

namespace pt = boost::posix_time;
using pb::container::v1::coordinates::Time;

// What coreutils' date says the time is, in ISO form "YYYY-MM-DD hh:mm:ss".
pt::ptime date_command(const std::string& seconds_since_epoch) {
    // The -u makes date answer in UTC; without it the result would shift with the time zone of the
    // machine.
    const std::string command = "date -u -d @" + seconds_since_epoch + " '+%Y-%m-%d %H:%M:%S'";
    // The unique_ptr closes the pipe with pclose on each way out, including the throw below when
    // no line can be read.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run date");
    char line[64] = {};
    if (!fgets(line, sizeof line, pipe.get())) throw std::runtime_error("no output from date");
    // The first 19 characters are exactly "YYYY-MM-DD hh:mm:ss", which cuts off the newline that
    // fgets keeps.
    return pt::time_from_string(std::string(line, 19));
}

TEST(TimeStamp, ConvertsBothWays) {
    const pt::ptime oracle = date_command("1600000000");
    // Pins the oracle to a fixed calendar date before the table uses it, so a wrong answer from
    // date stops the test here and is not blamed on the conversion.
    ASSERT_EQ(pt::to_simple_string(oracle), "2020-Sep-13 12:26:40");
    constexpr std::uint64_t two_to_63 = 0x8000000000000000ULL;

    struct Case {
        const char* name;
        pt::ptime time;
        std::optional<std::uint64_t> stamp;  // none: the conversion throws
        bool round_trip;
    };
    // A stamp is seconds times 1,000,000 plus the microseconds: 1,600,000,000 s plus 7 us gives
    // 1,600,000,000,000,007. The second before the epoch would be -1,000,000, which an unsigned
    // stamp cannot hold. Plus infinity and "not a date time" have reserved stamps, while minus
    // infinity has none and is refused.
    const Case to_stamp[] = {
        {"date oracle", oracle, 1'600'000'000'000'000ULL, true},
        {"with microseconds", oracle + pt::microseconds(7), 1'600'000'000'000'007ULL, true},
        {"epoch", pt::ptime(boost::gregorian::date(1970, 1, 1)), 0, true},
        {"second before epoch", pt::time_from_string("1969-12-31 23:59:59"), std::nullopt, false},
        {"not a date time", pt::ptime(pt::not_a_date_time), not_a_date_time_stamp, true},
        {"plus infinity", pt::ptime(pt::pos_infin), pos_infinity_stamp, true},
        {"minus infinity", pt::ptime(pt::neg_infin), std::nullopt, false},
    };
    for (const Case& c : to_stamp) {
        SCOPED_TRACE(c.name);
        if (!c.stamp) {
            EXPECT_THROW(time_to_stamp(c.time), Bad_cast_to);
            continue;
        }
        EXPECT_EQ(time_to_stamp(c.time), *c.stamp);
        if (!c.round_trip) continue;
        const pt::ptime back = stamp_to_time(*c.stamp);
        if (c.time.is_not_a_date_time())
            EXPECT_TRUE(back.is_not_a_date_time());
        else
            EXPECT_EQ(back, c.time);
    }

    struct Refused {
        const char* name;
        std::uint64_t stamp;
    };
    // The last entry takes midnight of 9999-12-31 and adds 86,400,000,000 us, one day, which lands
    // on the first instant of year 10000.
    const Refused refused[] = {
        {"2^63", two_to_63},
        {"largest", ~0ULL},
        // Beyond year 9999 the sum would overflow the library's ticks.
        {"largest duration code", max_duration_stamp},
        {"year 10000", time_to_stamp(pt::ptime(boost::gregorian::date(9999, 12, 31))) + 86'400'000'000ULL},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_THROW(stamp_to_time(r.stamp), Bad_cast_to);
    }
}

TEST(TimeStamp, NowIsTheCurrentUtcTime) {
    const std::uint64_t before = time_to_stamp(pt::microsec_clock::universal_time());
    // The stamp is taken between two clock readings and must lie within them. Equality is allowed,
    // as neighbouring readings can fall in the same microsecond.
    const std::uint64_t now = utc_now_stamp();
    const std::uint64_t after = time_to_stamp(pt::microsec_clock::universal_time());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

Coordinate time_coordinate(std::function<void(Time&)> fill) {
    Coordinate coordinate;
    coordinate.set_mytype(Coordinate::Time);
    // MutableExtension creates the Time extension even if fill then sets nothing, so a case can
    // have the extension but lack its source, format or stamp.
    fill(*coordinate.MutableExtension(Time::coordinate));
    return coordinate;
}

Coordinate full_time(Time::TimeSource source, Time::TimeFormat format, std::uint64_t stamp) {
    return time_coordinate([=](Time& t) {
        t.set_source(source);
        t.set_format(format);
        t.set_stamp(stamp);
    });
}

TEST(TimeStamp, LooksUpGrabberStampsOfTheAskedFormat) {
    struct Case {
        const char* name;
        Coordinate coordinate;
        std::optional<std::uint64_t> utc_epoch;
    };
    // Begins as a matching grabber stamp and changes just the coordinate type, so the expected 5
    // shows that the type plays no part in the lookup.
    Coordinate other_type = full_time(Time::Grabber, Time::UtcEpoch, 5);
    other_type.set_mytype(Coordinate::Geographic);  // not looked at
    const Case cases[] = {
        {"grabber utc", full_time(Time::Grabber, Time::UtcEpoch, 5), 5},
        {"device utc", full_time(Time::Device, Time::UtcEpoch, 5), std::nullopt},
        {"grabber pts", full_time(Time::Grabber, Time::Pts, 5), std::nullopt},
        {"no time", Coordinate(), std::nullopt},
        {"no stamp", time_coordinate([](Time& t) { t.set_source(Time::Grabber), t.set_format(Time::UtcEpoch); }),
         std::nullopt},
        {"no source", time_coordinate([](Time& t) { t.set_stamp(5), t.set_format(Time::UtcEpoch); }), std::nullopt},
        {"no format", time_coordinate([](Time& t) { t.set_stamp(5), t.set_source(Time::Grabber); }), std::nullopt},
        {"other type", other_type, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(get_time_stamp(c.coordinate, Time::UtcEpoch), c.utc_epoch);
    }

    // An empty list gives no stamp, just like a list without a match.
    google::protobuf::RepeatedPtrField<Coordinate> coordinates;
    EXPECT_EQ(find_time_stamp(coordinates, Time::UtcEpoch), std::nullopt);
    *coordinates.Add() = full_time(Time::Device, Time::UtcEpoch, 1);
    *coordinates.Add() = full_time(Time::Grabber, Time::Pts, 2);
    *coordinates.Add() = full_time(Time::Grabber, Time::UtcEpoch, 3);
    *coordinates.Add() = full_time(Time::Grabber, Time::UtcEpoch, 4);
    // The first match in list order wins: 1 is from a device and 2 has another format, so 3 is
    // returned and 4 is never reached.
    EXPECT_EQ(find_time_stamp(coordinates, Time::UtcEpoch), 3u);
    EXPECT_EQ(find_time_stamp(coordinates, Time::Pts), 2u);
    EXPECT_EQ(find_time_stamp(coordinates, Time::Dts), std::nullopt);
}

} // namespace
} // namespace tavin::msg::container::v1
