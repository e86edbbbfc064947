/*
 * Drives the matrix filter through a Component_runner: properties are set first, then initialize,
 * start and process are called, and the messages sent are read back. Cuts are checked against a
 * hand-written table and against numpy, which a Python script runs as an independent peer. The
 * remaining tests cover how sensors are selected, which data types make the whole message drop,
 * and how window bounds and huge declared shapes are handled. Each case builds a fresh component,
 * so no state passes from one to the next.
 */
#include "tavin/cmp/msg/matrix_filter_component.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/command.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tavin/cmp/msg/base_type_message.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;
namespace pbs = pb::container::v1::sensors;

// The number of values is not tied to the dimensions, so a test can declare a shape and supply
// fewer or more values than it calls for.
pbs::Sensor doubles(pbs::Sensor_StructureType structure, std::vector<int> dimension, std::vector<double> values,
                    const std::string& name = "m") {
    pbs::Sensor sensor;
    sensor.set_name(name);
    sensor.set_structure(structure);
    sensor.set_data(pbs::Sensor_DataType_DOUBLE);
    for (int d : dimension) sensor.add_dimension(d);
    for (double v : values) sensor.add_doublevalue(v);
    return sensor;
}

constexpr auto MATRIX = pbs::Sensor_StructureType_MATRIX;
constexpr auto VECTOR = pbs::Sensor_StructureType_VECTOR;
constexpr auto SCALAR = pbs::Sensor_StructureType_SCALAR;

// Rows rs up to but not including re, and columns cs up to but not including ce. The default
// covers the single cell in the first row and column.
struct Window {
    std::uint32_t rs = 0, re = 1, cs = 0, ce = 1;
};

// Only sets properties; the caller still has to call initialize, and start before process. The
// index is passed as text because an empty one stands for no index at all. Returning the runner
// lets the call chain into initialize.
Component_runner& configure(Component_runner& runner, Window w, const std::string& name = "m",
                            const std::string& index = "") {
    runner.set("sensor_name_id", name)
        .set("sensor_index_id", index)
        .set("row_start_id", w.rs)
        .set("row_end_id", w.re)
        .set("column_start_id", w.cs)
        .set("column_end_id", w.ce);
    return runner;
}

TEST(MatrixFilterComponent, CutsTheWindowWithinTheDeclaredShape) {
    // Values are stored row by row: 1 2 3, then 4 5 6. Rows 0 to 2 and columns 1 to 3 therefore
    // give 2, 3, 5, 6.
    const auto m23 = doubles(MATRIX, {2, 3}, {1, 2, 3, 4, 5, 6});
    struct Case {
        const char* name;
        pbs::Sensor input;
        Window window;
        pbs::Sensor_StructureType structure;
        std::vector<int> dimension;
        std::vector<double> values;
    };
    // The window is clipped to the declared shape, not to the values present. {1, 9, 1, 9} on 2x3
    // leaves row 1 and columns 1 and 2, so 5 and 6 come out as a VECTOR of two. Three values
    // declared as 2x2 leave the last cell without one, and it is filled with 0. A vector acts as a
    // single row, so the column range does the cutting. A window wholly below the shape keeps its
    // two columns but no rows, which gives a MATRIX of {0, 2}.
    const std::vector<Case> cases{
        {"default window", m23, {}, SCALAR, {}, {1}},
        {"one row", m23, {1, 2, 0, 3}, VECTOR, {3}, {4, 5, 6}},
        {"one column", m23, {0, 2, 1, 2}, VECTOR, {2}, {2, 5}},
        {"block", m23, {0, 2, 1, 3}, MATRIX, {2, 2}, {2, 3, 5, 6}},
        {"window past the shape is clipped", m23, {1, 9, 1, 9}, VECTOR, {2}, {5, 6}},
        {"short list padded", doubles(MATRIX, {2, 2}, {7, 8, 9}), {0, 2, 0, 2}, MATRIX, {2, 2}, {7, 8, 9, 0}},
        {"vector clipped to its length", doubles(VECTOR, {4}, {1, 2, 3, 4}), {0, 1, 2, 10}, VECTOR, {2}, {3, 4}},
        {"short vector padded", doubles(VECTOR, {4}, {1}), {0, 1, 0, 3}, VECTOR, {3}, {1, 0, 0}},
        {"scalar takes the first value", doubles(SCALAR, {}, {7, 8}), {0, 3, 0, 3}, SCALAR, {}, {7}},
        {"window outside the shape", m23, {5, 6, 0, 2}, MATRIX, {0, 2}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Component_runner runner(std::make_shared<Matrix_filter_component>(), "mf");
        // The && keeps start from running when initialize has refused the properties.
        ASSERT_TRUE(configure(runner, c.window).initialize() && runner.start());
        auto base_type = std::make_shared<Base_type>();
        base_type->set_sourceid("origin");
        *base_type->add_sensors() = c.input;
        // A sensor of another name travels along so that the count of one below shows it was left
        // out.
        base_type->add_sensors()->set_name("other");
        const auto message = make_base_type_safe_message(base_type);
        ASSERT_TRUE(runner.component().process("input", message, "src"));
        const auto outputs = runner.outputs();
        ASSERT_EQ(outputs.size(), 1u);
        // The output keeps the input's timestamp and source id.
        EXPECT_EQ(outputs[0].message->synchronization_timestamp(), message->synchronization_timestamp());
        const auto got = test::read_base_type(outputs[0].message);
        EXPECT_EQ(got.sourceid(), "origin");
        ASSERT_EQ(got.sensors_size(), 1);
        const auto& sensor = got.sensors(0);
        EXPECT_EQ(sensor.name(), "m");
        EXPECT_EQ(sensor.data(), pbs::Sensor_DataType_DOUBLE);
        EXPECT_EQ(sensor.structure(), c.structure);
        EXPECT_EQ(std::vector<int>(sensor.dimension().begin(), sensor.dimension().end()), c.dimension);
        EXPECT_EQ(std::vector<double>(sensor.doublevalue().begin(), sensor.doublevalue().end()), c.values);
    }
}

// Every window that overlaps the declared shape, also those reaching past
// it, against numpy's a.reshape(r, c)[rs:re, cs:ce].ravel(); the output's
// shape is that of the cut: one value SCALAR, one row or column VECTOR.
TEST(MatrixFilterComponent, WindowsEqualNumpyCuts) {
    // A general matrix, a single row and a single column, so that the SCALAR, VECTOR and MATRIX
    // outcomes are each reached.
    const std::pair<int, int> shapes[] = {{3, 4}, {1, 5}, {4, 1}};
    for (const auto& [rows, columns] : shapes) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        std::vector<double> values;
        // The values are multiples of a quarter, so the six decimals of std::to_string carry them
        // to the script without loss. None of them is zero, so a cell padded by mistake could not
        // pass for a real one.
        for (int i = 0; i < rows * columns; ++i) values.push_back(i * 1.5 - 4.25);
        std::vector<Window> windows;
        // Starts stay inside the shape and each end is greater than its start, so a cut holds at
        // least one cell. Ends go one past the shape to exercise clipping. For 3x4 there are 4 + 3
        // + 2 = 9 row ranges and 5 + 4 + 3 + 2 = 14 column ranges, 126 windows in all.
        for (std::uint32_t rs = 0; rs < static_cast<std::uint32_t>(rows); ++rs)
            for (std::uint32_t re = rs + 1; re <= static_cast<std::uint32_t>(rows) + 1; ++re)
                for (std::uint32_t cs = 0; cs < static_cast<std::uint32_t>(columns); ++cs)
                    for (std::uint32_t ce = cs + 1; ce <= static_cast<std::uint32_t>(columns) + 1; ++ce)
                        windows.push_back({rs, re, cs, ce});

        tavin::test::Temp_dir dir;
        const auto input = dir.path() / "windows";
        {
            // The surrounding block closes the stream, so the file is complete before the command
            // below reads it.
            std::ofstream out(input);
            for (const auto& w : windows) out << w.rs << ' ' << w.re << ' ' << w.cs << ' ' << w.ce << '\n';
        }
        std::string command = tavin::test::python_command("sdk/tests/tavin/cmp/msg/matrix_window_peer.py") + " " +
                              std::to_string(rows) + " " + std::to_string(columns);
        for (double v : values) command += " " + std::to_string(v);
        int status = -1;
        // One run of the script answers all windows of a shape, one line for each, in the order
        // they were written. The loop below relies on that order to pair a line with its window.
        std::istringstream expected(tavin::test::run_command(command + " < '" + input.string() + "'", status));
        ASSERT_EQ(status, 0) << command;

        const auto sensor = doubles(MATRIX, {rows, columns}, values);
        for (const auto& w : windows) {
            std::string line;
            ASSERT_TRUE(std::getline(expected, line));
            std::istringstream fields(line);
            int cut_rows = 0, cut_columns = 0;
            // A line starts with the cut's row and column counts; the values follow until the line
            // runs out.
            fields >> cut_rows >> cut_columns;
            std::vector<double> cut;
            for (double v; fields >> v;) cut.push_back(v);
            SCOPED_TRACE(line);

            Component_runner runner(std::make_shared<Matrix_filter_component>(), "mf");
            ASSERT_TRUE(configure(runner, w).initialize() && runner.start());
            auto base_type = std::make_shared<Base_type>();
            *base_type->add_sensors() = sensor;
            ASSERT_TRUE(runner.component().process("input", make_base_type_safe_message(base_type), "src"));
            const auto got = test::read_base_type(runner.outputs().at(0).message).sensors(0);
            EXPECT_EQ(std::vector<double>(got.doublevalue().begin(), got.doublevalue().end()), cut);
            // The single value has to be tested first, since a 1x1 cut also has one row and would
            // otherwise be expected as a VECTOR.
            if (cut.size() == 1) {
                EXPECT_EQ(got.structure(), SCALAR);
                EXPECT_EQ(got.dimension_size(), 0);
            } else if (cut_rows == 1 || cut_columns == 1) {
                EXPECT_EQ(got.structure(), VECTOR);
                EXPECT_EQ(std::vector<int>(got.dimension().begin(), got.dimension().end()),
                          std::vector<int>{static_cast<int>(cut.size())});
            } else {
                EXPECT_EQ(got.structure(), MATRIX);
                EXPECT_EQ(std::vector<int>(got.dimension().begin(), got.dimension().end()),
                          (std::vector<int>{cut_rows, cut_columns}));
            }
        }
    }
}

TEST(MatrixFilterComponent, SelectsByNameAndOptionalIndex) {
    struct Case {
        const char* name;
        std::string sensor_name, index;
        std::size_t sent;  // sensors in the output; 0: nothing sent
    };
    // The index counts the message's sensors as a whole, not those of the chosen name. The message
    // below holds m, p, m: index 2 is the second m, while index 1 is p and so matches nothing.
    // Name and index must both fit, which is why an empty name finds nothing even with index 0. An
    // index that cannot be parsed leaves the name alone to decide, and both m sensors are sent.
    const std::vector<Case> cases{
        {"name only", "m", "", 2},
        {"name and index", "m", "2", 1},
        {"index of another name", "m", "1", 0},
        {"minus one is the largest index", "m", "-1", 0},
        {"unparsable index is ignored", "m", "1.5", 2},
        {"empty name selects nothing", "", "0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tavin::test::Log_capture capture;
        Component_runner runner(std::make_shared<Matrix_filter_component>(), "mf");
        ASSERT_TRUE(configure(runner, {}, c.sensor_name, c.index).initialize() && runner.start());
        // Compared with a condition, so the warning must appear for "1.5" and must be absent in
        // the other cases.
        EXPECT_EQ(tavin::test::logged(capture, log::Severity::Warning, "Invalid sensor index: Should be a valid integer"),
                  c.index == "1.5");
        auto base_type = std::make_shared<Base_type>();
        *base_type->add_sensors() = doubles(SCALAR, {}, {1});
        *base_type->add_sensors() = doubles(SCALAR, {}, {2}, "p");
        *base_type->add_sensors() = doubles(SCALAR, {}, {3});
        // Selecting nothing is no failure: process still returns true and simply sends no message.
        ASSERT_TRUE(runner.component().process("input", make_base_type_safe_message(base_type), "src"));
        const auto outputs = runner.outputs();
        if (c.sent == 0) {
            EXPECT_TRUE(outputs.empty());
            continue;
        }
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(static_cast<std::size_t>(test::read_base_type(outputs[0].message).sensors_size()), c.sent);
    }
    // The range is that of an unsigned 32-bit number: 4294967295 is the largest accepted and
    // 4294967296 is one too many. A sign is allowed, but spaces, hexadecimal and a lone "-" are
    // refused.
    EXPECT_EQ(parse_sensor_index("+7"), 7u);
    EXPECT_EQ(parse_sensor_index("4294967295"), 4294967295u);
    EXPECT_EQ(parse_sensor_index("-0"), 0u);
    for (const char* bad : {"4294967296", "", "-", " 1", "1 ", "0x1"}) EXPECT_FALSE(parse_sensor_index(bad)) << bad;
}

TEST(MatrixFilterComponent, TextOrUntypedSensorsDropTheMessage) {
    // A type that was never set and one explicitly set to unknown lead to the same warning.
    const std::vector<std::pair<std::function<void(pbs::Sensor&)>, const char*>> cases{
        {[](pbs::Sensor& s) { s.set_data(pbs::Sensor_DataType_STRING); }, "DataType String not implemented, ignoring"},
        {[](pbs::Sensor& s) { s.clear_data(); }, "Message had unknown unit type, ignoring"},
        {[](pbs::Sensor& s) { s.set_data(pbs::Sensor_DataType_UNKNOWN_DATATYPE); },
         "Message had unknown unit type, ignoring"},
    };
    for (const auto& [change, line] : cases) {
        tavin::test::Log_capture capture;
        Component_runner runner(std::make_shared<Matrix_filter_component>(), "mf");
        ASSERT_TRUE(configure(runner, {}).initialize() && runner.start());
        auto base_type = std::make_shared<Base_type>();
        *base_type->add_sensors() = doubles(SCALAR, {}, {1});  // cut first, then abandoned too
        // The assignment yields a reference to the sensor stored in the message, so the change
        // below edits the message itself and not a copy.
        auto& second = *base_type->add_sensors() = doubles(SCALAR, {}, {2});
        change(second);
        // An unsupported type is reported by a warning, not by a failed process call, and the
        // sensor cut before it is not sent either.
        ASSERT_TRUE(runner.component().process("input", make_base_type_safe_message(base_type), "src"));
        EXPECT_TRUE(runner.outputs().empty());
        EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Warning, line)) << line;
    }
}

TEST(MatrixFilterComponent, BoundsAreCheckedAndAHugeShapeCostsNothing) {
    {
        tavin::test::Log_capture capture;
        Component_runner runner(std::make_shared<Matrix_filter_component>(), "mf");
        // Only a start above its end is refused, for rows and columns alike. The same runner is
        // configured anew after each refusal, and the last setup shows that the earlier ones do
        // not linger.
        EXPECT_FALSE(configure(runner, {2, 1, 0, 1}).initialize());
        EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Error, "Invalid indiced: Row start cannot be higher then end."));
        EXPECT_FALSE(configure(runner, {0, 1, 3, 2}).initialize());
        EXPECT_TRUE(
            tavin::test::logged(capture, log::Severity::Error, "Invalid indiced: Column start cannot be higher then end."));
        EXPECT_TRUE(configure(runner, {1, 1, 0, 0}).initialize());  // empty ranges are fine
    }
    {
        Component_runner runner(std::make_shared<Matrix_filter_component>(), "mf");
        // 2147483648 is one more than a signed 32-bit int can hold. Initialize accepts it and
        // process fails, although clipping to the two declared columns would have made it small.
        ASSERT_TRUE(configure(runner, {0, 1, 0, 2147483648u}).initialize() && runner.start());
        auto base_type = std::make_shared<Base_type>();
        *base_type->add_sensors() = doubles(MATRIX, {2, 2}, {1, 2, 3, 4});
        EXPECT_FALSE(runner.component().process("input", make_base_type_safe_message(base_type), "src"));
    }
    {
        Component_runner runner(std::make_shared<Matrix_filter_component>(), "mf");
        ASSERT_TRUE(configure(runner, {0, 2, 0, 2}).initialize() && runner.start());
        auto base_type = std::make_shared<Base_type>();
        *base_type->add_sensors() = doubles(MATRIX, {2147483647, 2147483647}, {1, 2, 3});
        // The steady clock is not moved by changes to the system time, so the measured span is
        // real.
        const auto began = std::chrono::steady_clock::now();
        ASSERT_TRUE(runner.component().process("input", make_base_type_safe_message(base_type), "src"));
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
        const auto got = test::read_base_type(runner.outputs().at(0).message).sensors(0);
        EXPECT_EQ(std::vector<double>(got.doublevalue().begin(), got.doublevalue().end()),
                  (std::vector<double>{1, 2, 0, 0}));
    }
}

} // namespace
} // namespace tavin::cmp::msg
