/*
 * Pins the memory layout of the records that host and plug-ins exchange, and checks the guard
 * around exported plug-in functions. The layout test states sizes and offsets as multiples of a
 * pointer or a shared_ptr, so it doesn't depend on one pointer width. The guard test runs one
 * function that returns and two that throw, and compares both the answers and the captured log.
 */
#include "tavin/cmp/plugin_exports.h"

#include <cstddef>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "tavin/cmp/plugin_callback_data.h"
#include "tavin/cmp/plugin_singletons.h"

namespace tavin::cmp {
namespace {

// A plug-in built against another layout of these records would read the
// host's fields at the wrong places: any change here needs a new interface
// version.
TEST(PluginExports, PinTheLayoutOfTheRecordsThatCrossTheBoundary) {
    constexpr std::size_t pointer = sizeof(void*);
    constexpr std::size_t shared = sizeof(std::shared_ptr<void>);
    EXPECT_EQ(plugin_interface_version, 7u);

    // The total size also catches a field added after the last one checked here.
    EXPECT_EQ(sizeof(Plugin_singletons), 4 * shared);
    EXPECT_EQ(offsetof(Plugin_singletons, logger), 0 * shared);
    EXPECT_EQ(offsetof(Plugin_singletons, io_service_context), 1 * shared);
    EXPECT_EQ(offsetof(Plugin_singletons, period_timer), 2 * shared);
    EXPECT_EQ(offsetof(Plugin_singletons, recording_manager), 3 * shared);

    // The order of the rows is the expected order of the fields, because the loop below derives
    // each offset from the row's index. With 8-byte pointers, get_state in row 3 must lie at byte
    // 24.
    const struct {
        const char* field;
        std::size_t offset;
    } callbacks[] = {
        {"context", offsetof(Plugin_callback_data, context)},
        {"lock_processing_shared", offsetof(Plugin_callback_data, lock_processing_shared)},
        {"lock_processing_exclusive", offsetof(Plugin_callback_data, lock_processing_exclusive)},
        {"get_state", offsetof(Plugin_callback_data, get_state)},
        {"send_derived_output_message", offsetof(Plugin_callback_data, send_derived_output_message)},
        {"send_output_message", offsetof(Plugin_callback_data, send_output_message)},
        {"forward_output_message", offsetof(Plugin_callback_data, forward_output_message)},
        {"send_process_error_message", offsetof(Plugin_callback_data, send_process_error_message)},
        {"report_process_error", offsetof(Plugin_callback_data, report_process_error)},
        {"send_autonomous_error_message", offsetof(Plugin_callback_data, send_autonomous_error_message)},
        {"add_property", offsetof(Plugin_callback_data, add_property)},
        {"replace_property", offsetof(Plugin_callback_data, replace_property)},
        {"get_property_access", offsetof(Plugin_callback_data, get_property_access)},
        {"get_property_access_const", offsetof(Plugin_callback_data, get_property_access_const)},
        {"get_common_property_values", offsetof(Plugin_callback_data, get_common_property_values)},
    };
    for (std::size_t i = 0; i < std::size(callbacks); ++i) {
        // Adds the field's name to a failure, which would otherwise show only the loop's line.
        SCOPED_TRACE(callbacks[i].field);
        EXPECT_EQ(callbacks[i].offset, i * pointer);
    }
    // A field added to the record but not to the table changes this size: 15 rows of 8 bytes give
    // 120.
    EXPECT_EQ(sizeof(Plugin_callback_data), std::size(callbacks) * pointer);

    EXPECT_EQ(sizeof(Plugin_shared_lock), pointer);
    EXPECT_EQ(sizeof(Plugin_exclusive_lock), pointer);
}

TEST(PluginExports, AGuardedExportAnswersFailureAndLogsWhatWasThrown) {
    test::Log_capture capture;
    EXPECT_EQ(detail::guard_plugin_export<int>("ok", [] { return 3; }, -1), 3);
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    EXPECT_EQ(detail::guard_plugin_export<int>("standard", []() -> int { throw std::runtime_error("bad"); }, -1), -1);
    EXPECT_EQ(detail::guard_plugin_export<int>("other", []() -> int { throw 42; }, -1), -1);
    // Comparing the whole list also proves that the successful call logged nothing. The thrown 42
    // isn't a std::exception and has no text to report.
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"Component plug-in: standard failed: bad",
                                                         "Component plug-in: other failed: unknown exception"}));
    EXPECT_TRUE(test::logged(capture, log::Severity::Warning, "Component plug-in: standard failed: bad"));
}

} // namespace
} // namespace tavin::cmp
