// The message builders of the script libraries on a real "Base_type": a
// PTZ command started by addCommand and filled by assign, read back by
// Python's protobuf from the wrapper's JSON.

#include <string>

#include <QVariant>
#include <gtest/gtest.h>

#include "program_qml.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace tavin::gui::qml {
namespace {

// The QML `build` fills the command through the handle that `addCommand` returned, yet serialises
// `base`. The values therefore count only if `assign` on `ptz` reaches the message inside `base`.
// The literal covers plain fields, enum values, a nested object (`Units`) and arrays of objects
// and of strings.
TEST(BaseTypeUtility, AssignBuildsWhatPythonReadsBack) {
    test::Program_qml qml;
    auto builder = qml.make(R"(import QtQml 2.12
import Tavin 1.0
import "qrc:/BaseTypeUtility.js" as BTU
QtObject {
    property Base_type base: Base_type {}
    function build() {
        var ptz = BTU.commands.PTZ.addCommand(base)
        BTU.assign(ptz, {
            Id: "p1",
            Stop: true,
            Lens: [{Action: BTU.commands.PTZ.ActionType.ZOOM_TELE, Quantity: 0.5,
                    Offset: BTU.commands.PTZ.OffsetType.ABSOLUTE_OFFSET,
                    Units: {UnitValue: BTU.UnitType.Normalized}}],
            Preset: [{Value: 4}, {Value: 7}]
        })
        BTU.assign(base, {Sensors: [{Name: "temp", StrValue: ["a", "b"]}]})
        return base.toJson()
    }
})");
    ASSERT_NE(builder, nullptr);
    QVariant json;
    // A function written in QML hands its result back as a QVariant, so the return argument has to
    // be declared with that type for the call to match.
    ASSERT_TRUE(QMetaObject::invokeMethod(builder.get(), "build", Q_RETURN_ARG(QVariant, json)));

    test::Temp_dir dir;
    test::write_file_bytes(dir / "built.json", json.toString().toStdString());
    // The script gets the directory of generated Python modules and then the JSON file. `2>&1`
    // folds stderr into `out`, so a Python traceback shows up in the failed comparison below.
    const auto checked = test::shell(
        "PROTOCOL_BUFFERS_PYTHON_IMPLEMENTATION=python " + std::string(test::debian_python()) + " " +
        test::shell_quote(std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/gui/qml/qf/script_messages.py") + " " +
        test::shell_quote(std::string(TAVIN_BINARY_DIR) + "/gen/python") + " " +
        test::shell_quote((dir / "built.json").string()) + " 2>&1");
    EXPECT_EQ(checked.out, "equal\n") << json.toString().toStdString();
    EXPECT_EQ(checked.exit_code, 0);
}

} // namespace
} // namespace tavin::gui::qml
