/*
 * Selects sensors from a message by name and cuts a rectangular window out of the values of each
 * match. do_initialize reads and checks the properties and stores name, optional index and window;
 * do_process then reads those members without changing them, which concurrent calls rely on. For a
 * match, cut_sensor picks the value list by data type, cut copies the window through ranges made
 * by clip, and set_shape records the resulting structure and dimensions. A message without a match
 * yields no output but still counts as processed.
 */
#include "tavin/cmp/msg/matrix_filter_component.h"

#include <algorithm>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

namespace {

namespace pbs = pb::container::v1::sensors;

void log_line(log::Severity severity, const char* text) { log::Entry(severity).write(Text(text)); }

// A half-open range clipped to [0, limit).
struct Range {
    std::int64_t begin = 0, end = 0;
    // The size is floored at zero because clip limits just the end: start 5 with limit 3 gives
    // begin 5, end 3 and size 0 instead of -2.
    std::int64_t size() const { return std::max<std::int64_t>(0, end - begin); }
};

Range clip(std::uint32_t start, std::uint32_t end, std::int64_t limit) {
    // Window bounds are unsigned while dimensions are signed, so both bounds pass through cast_to,
    // which throws above 2147483647. Start 1, end 10 and limit 4 give the range 1 to 4, three
    // positions.
    const std::int64_t begin = cast_to<std::int32_t>(start);
    return {begin, std::min<std::int64_t>(cast_to<std::int32_t>(end), limit)};
}

// The cut of one value list: rows x columns values, row-major.
struct Cut {
    std::int64_t rows = 0, columns = 0;
};

template <typename List>
Cut cut(const pbs::Sensor& sensor, const List& values, List& out, const Matrix_filter_component::Window& w) {
    using Value = typename List::value_type;
    const std::int64_t size = values.size();
    // Declared positions past the list's end read as zero.
    const auto at = [&](std::int64_t k) { return k < size ? values.Get(static_cast<int>(k)) : Value{}; };
    // A scalar ignores the window and the dimensions: its first value passes through even if the
    // window starts at row 5. A scalar without values falls through to the dimension checks below.
    if (sensor.structure() == pbs::Sensor_StructureType_SCALAR && size > 0) {
        out.Add(values.Get(0));
        return {1, 1};
    }
    // A vector counts as one row, so just the column bounds apply. With dimension 5, columns 1 to
    // 3 copy positions 1 and 2 and give 1 x 2.
    if (sensor.structure() == pbs::Sensor_StructureType_VECTOR && sensor.dimension_size() >= 1) {
        const Range columns = clip(w.column_start, w.column_end, sensor.dimension(0));
        for (std::int64_t i = columns.begin; i < columns.end; ++i) out.Add(at(i));
        return {1, columns.size()};
    }
    if (sensor.dimension_size() >= 2) {
        const std::int64_t width = sensor.dimension(1);
        const Range rows = clip(w.row_start, w.row_end, sensor.dimension(0));
        const Range columns = clip(w.column_start, w.column_end, width);
        if (rows.size() > 0 && columns.size() > 0) {
            // Dimensions are only declared and may far exceed the list, so the up-front allocation
            // is capped near the list's real length. The output still grows past that when zeros
            // are filled in.
            out.Reserve(static_cast<int>(std::min<std::int64_t>(rows.size() * columns.size(), size + 1)));
            // Row-major walk: with width 4, rows 1 to 3 and columns 2 to 4 read positions 6, 7, 10
            // and 11, giving 2 x 2.
            for (std::int64_t i = rows.begin; i < rows.end; ++i)
                for (std::int64_t j = columns.begin; j < columns.end; ++j) out.Add(at(i * width + j));
        }
        return {rows.size(), columns.size()};
    }
    return {};
}

void set_shape(pbs::Sensor& sensor, Cut shape) {
    // The product is tested first, so a 1 x 1 cut of a matrix becomes a scalar without dimensions.
    // 1 x 3 and 3 x 1 both become a vector of length 3, and 1 x 0 a vector of length 0.
    const auto count = shape.rows * shape.columns;
    if (count == 1) {
        sensor.set_structure(pbs::Sensor_StructureType_SCALAR);
    } else if (shape.rows == 1 || shape.columns == 1) {
        sensor.set_structure(pbs::Sensor_StructureType_VECTOR);
        sensor.add_dimension(cast_to<std::int32_t>(count));
    } else {
        sensor.set_structure(pbs::Sensor_StructureType_MATRIX);
        sensor.add_dimension(cast_to<std::int32_t>(shape.rows));
        sensor.add_dimension(cast_to<std::int32_t>(shape.columns));
    }
}

// False when the sensor's data cannot be cut.
bool cut_sensor(const pbs::Sensor& in, pbs::Sensor& out, const Matrix_filter_component::Window& w) {
    Cut shape;
    // An unset data type is mapped to UNKNOWN_DATATYPE first, since the protobuf getter would
    // otherwise return the field's default as if it had been sent.
    switch (in.has_data() ? in.data() : pbs::Sensor_DataType_UNKNOWN_DATATYPE) {
    case pbs::Sensor_DataType_STRING: log_line(log::Severity::Warning, "DataType String not implemented, ignoring"); return false;
    case pbs::Sensor_DataType_INTEGER: shape = cut(in, in.intvalue(), *out.mutable_intvalue(), w); break;
    case pbs::Sensor_DataType_DOUBLE: shape = cut(in, in.doublevalue(), *out.mutable_doublevalue(), w); break;
    case pbs::Sensor_DataType_FLOAT: shape = cut(in, in.floatvalue(), *out.mutable_floatvalue(), w); break;
    case pbs::Sensor_DataType_LONG: shape = cut(in, in.longvalue(), *out.mutable_longvalue(), w); break;
    case pbs::Sensor_DataType_UNSIGNED_INTEGER:
        shape = cut(in, in.unsignedintvalue(), *out.mutable_unsignedintvalue(), w);
        break;
    case pbs::Sensor_DataType_UNSIGNED_LONG:
        shape = cut(in, in.unsignedlongvalue(), *out.mutable_unsignedlongvalue(), w);
        break;
    default: log_line(log::Severity::Warning, "Message had unknown unit type, ignoring"); return false;
    }
    out.set_data(in.data());
    set_shape(out, shape);
    return true;
}

} // namespace

std::optional<std::uint32_t> parse_sensor_index(const std::string& text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    if (i == text.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Checking after each digit keeps value within 64 bits however long the text is: it is at
        // most 4294967295 before the next multiplication by ten.
        if (value > 4294967295u) return std::nullopt;
    }
    // The subtraction is done in 64 bits: -2 gives 4294967294, and -0 gives 2^32, which the cast
    // wraps to 0.
    return static_cast<std::uint32_t>(negative ? (std::uint64_t{1} << 32) - value : value);
}

Matrix_filter_component::Matrix_filter_component() {
    // A default Window supplies the property defaults, so the two cannot drift apart. Rows 0 to 1
    // and columns 0 to 1 keep just the top left value.
    const Window defaults;
    add_shared_property(
        sensor_name_id(),
        make_string_property(Text("Sensor Name"),
                             Text("Name of the filtered sensor message that should be allowed through the filter."),
                             std::string()));
    add_shared_property(
        sensor_index_id(),
        make_string_property(Text("Sensor Index"),
                             Text("Optional index of the filtered sensor message that should be allowed through the "
                                  "filter."),
                             std::string()));
    const auto bound = [this](const std::string& id, const char* name, const char* description, std::uint32_t value) {
        add_shared_property(id, make_shared_unsigned_property(Text(name), Text(description), value));
    };
    bound(row_start_id(), "Row Start Index", "Start index of the matrix row that should be filtered", defaults.row_start);
    bound(row_end_id(), "Row End Index", "End index of the matrix row that should be filtered", defaults.row_end);
    bound(column_start_id(), "Column Start Index", "Start index of the matrix column that should be filtered",
          defaults.column_start);
    bound(column_end_id(), "Column End Index", "End index of the matrix column that should be filtered",
          defaults.column_end);
}

Component_info Matrix_filter_component::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Matrix_filter_component",
        {{Matrix_filter_component::input_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Input"), Text("Message containing sensors."))}},
        {{Matrix_filter_component::output_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Output"),
                    Text("Message with the sensor from the selected index."))}},
        Processing_mode::Concurrent, Text("Matrix Filter"),
        Text("The Matrix Filter reads an incoming message containing sensors,\nand passes only the sensor with the "
             "specified requierments. When Sensor Name is not empty, the sensors with the correct name are let "
             "through.\nElse the sensor at the specified index is let through. The matrix in the sensor is filtered "
             "based in the given indices.\n\nHelpful in scenarios where only a single complex sensor is required."),
        {get_control_keyword()}, std::string());
}

const std::string& Matrix_filter_component::input_pipe_id() {
    static const std::string id = "input";
    return id;
}

const std::string& Matrix_filter_component::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

const std::string& Matrix_filter_component::sensor_name_id() {
    static const std::string id = "sensor_name_id";
    return id;
}

const std::string& Matrix_filter_component::sensor_index_id() {
    static const std::string id = "sensor_index_id";
    return id;
}

const std::string& Matrix_filter_component::row_start_id() {
    static const std::string id = "row_start_id";
    return id;
}

const std::string& Matrix_filter_component::row_end_id() {
    static const std::string id = "row_end_id";
    return id;
}

const std::string& Matrix_filter_component::column_start_id() {
    static const std::string id = "column_start_id";
    return id;
}

const std::string& Matrix_filter_component::column_end_id() {
    static const std::string id = "column_end_id";
    return id;
}

// Values are gathered in locals and assigned to the members at the end, so a rejected window
// leaves the earlier settings untouched.
bool Matrix_filter_component::do_initialize(const Initialization_context&) {
    const auto& properties = get_property_access();
    auto name = properties.get_property(sensor_name_id())->get_string_value();
    const auto index_text = properties.get_property(sensor_index_id())->get_string_value();
    std::optional<std::uint32_t> index;
    if (!index_text.empty()) {
        index = parse_sensor_index(index_text);
        // A malformed index is not fatal: it stays empty, and do_process then selects by name
        // alone.
        if (!index) log_line(log::Severity::Warning, "Invalid sensor index: Should be a valid integer");
    }
    Window window;
    window.row_start = properties.get_property(row_start_id())->get_unsigned_value();
    window.row_end = properties.get_property(row_end_id())->get_unsigned_value();
    window.column_start = properties.get_property(column_start_id())->get_unsigned_value();
    window.column_end = properties.get_property(column_end_id())->get_unsigned_value();
    // Equal bounds pass: rows 3 to 3 are an accepted but empty window.
    if (window.row_end < window.row_start) {
        log_line(log::Severity::Error, "Invalid indiced: Row start cannot be higher then end.");
        return false;
    }
    if (window.column_end < window.column_start) {
        log_line(log::Severity::Error, "Invalid indiced: Column start cannot be higher then end.");
        return false;
    }
    sensor_name_ = std::move(name);
    sensor_index_ = index;
    window_ = window;
    return true;
}

bool Matrix_filter_component::do_start() {
    first_use_log_.reset();
    return true;
}

bool Matrix_filter_component::do_process(const std::string& input_pipe_id, const Message_ptr& message,
                                         const std::string&) {
    const auto& holder = base_type_safe_of(message.get());
    const auto input = holder->read();
    if (sensor_name_.empty() || input->sensors_size() == 0) return true;
    // Copies the whole message and then drops its sensors, so the other fields carry over while
    // the input stays unmodified.
    auto copy = std::make_shared<Base_type>(*input);
    copy->clear_sensors();
    for (int k = 0; k < input->sensors_size(); ++k) {
        const auto& sensor = input->sensors(k);
        if (!sensor.has_name() || sensor.name() != sensor_name_) continue;
        // The index counts positions in the full sensor list, not among the matches: with the name
        // at positions 1 and 3, index 3 keeps the second match and index 0 keeps none.
        if (sensor_index_ && static_cast<std::int64_t>(*sensor_index_) != k) continue;
        auto* out = copy->add_sensors();
        out->set_name(sensor_name_);
        // One sensor that cannot be cut ends the call without sending, even when earlier matches
        // were already added to the copy.
        if (!cut_sensor(sensor, *out, window_)) return true;
    }
    // Returning here when no sensor matched also saves the first-use line for a message that has
    // something to pass on.
    if (copy->sensors_size() == 0) return true;
    first_use_log_.write(Text("Matrix filter '%s' has functioned for the first time since start."),
                         get_common_values().instance_id);
    return send_derived_output_message(input_pipe_id, message, make_base_type_safe_message(std::move(copy)),
                                       output_pipe_id());
}

} // namespace tavin::cmp::msg
