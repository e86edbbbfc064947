// The QML message wrappers over messages built by Python's protobuf from
// the schema files: reading by field and extension name (read-only and
// read/write), writing and appending with the type checks of every field
// kind, and the JSON text, which Python reads back into the same messages.

#include <memory>
#include <string>
#include <vector>

#include <QMetaType>
#include <QVariant>
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "tavin/core/base_type_safe.h"
#include "tavin/core/control_message_safe.h"
#include "tavin/gui/pb/const_message_wrapper_base.h"
#include "tavin/gui/pb/control_message_safe_wrapper.h"
#include "tavin/gui/pb/message_wrapper_base.h"
#include "tavin/gui/qml/base_type_safe_wrapper.h"
#include "tavin/gui/qml/base_type_wrapper.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::gui::pb {
namespace {

using test::shell;
using test::shell_quote;

// An extension is looked up by its full name: the package, the message it is declared in, then its
// own name. The short name "coordinate" alone finds nothing, as a case below checks.
const char* const time_extension = "tavin.pb.container.v1.coordinates.Time.coordinate";
const char* const content_extension = "tavin.pb.controlmessages.v1.GetDataContentResponseMessage.GetDataContentResponse";

// The mode is "write", which makes the binary messages in the directory, or "check", which
// compares the JSON files put there with them. Paths are quoted for the shell but the mode is not,
// so it must stay a plain word. Error output is joined to the normal output, so a Python traceback
// shows up in the failure message.
std::string python_command(const std::string& mode, const test::Temp_dir& dir) {
    return "PROTOCOL_BUFFERS_PYTHON_IMPLEMENTATION=python " + std::string(test::debian_python()) + " " +
           shell_quote(std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/gui/pb/wrapper_messages.py") + " " +
           shell_quote(std::string(TAVIN_BINARY_DIR) + "/gen/python") + " " + mode + " " +
           shell_quote(dir.path().string()) + " 2>&1";
}

// Every test gets its own directory and its own freshly parsed messages, since GoogleTest builds a
// new fixture object for each one; a test may change or lock them without touching the next.
class MessageWrapperTest : public testing::Test {
protected:
    MessageWrapperTest() {
        // The checks here are EXPECT because the ASSERT macros return from the function, which a
        // constructor does not allow. After a failure the test body therefore still runs, and the
        // first message logged is the one to look at.
        const auto made = shell(python_command("write", dir));
        EXPECT_EQ(made.exit_code, 0) << made.out;
        auto base = std::make_shared<::tavin::pb::container::v1::BaseType>();
        EXPECT_TRUE(base->ParseFromString(test::read_file_bytes(dir / "base.bin")));
        // The holder is what puts the message behind the read and write locks; the tests reach it
        // through read() and write() from here on.
        base_holder = std::make_shared<Base_type_holder>(base);
        auto control = std::make_shared<::tavin::pb::controlmessages::v1::MessageBase>();
        EXPECT_TRUE(control->ParseFromString(test::read_file_bytes(dir / "control.bin")));
        control_holder = std::make_shared<Control_message_holder>(control);
    }

    test::Temp_dir dir;
    Base_type_safe base_holder;
    Control_message_safe control_holder;
};

// One step down a message tree: a field, and the element of it.
struct Step {
    const char* field;
    uint index;
};

// Works for the read-only and the read/write wrapper alike, so one table of cases can be run on
// both. Each step fetches a sub-wrapper, and the last field is read from the wrapper reached. With
// an empty path that is the root itself.
template <typename Wrapper>
QVariant walk(Wrapper& root, const std::vector<Step>& path, const char* field, uint index) {
    Wrapper* at = &root;
    for (const auto& step : path) {
        const auto next = at->get(step.field, step.index);
        at = next.template value<Wrapper*>();
        // A valid string instead of an invalid variant: many cases expect undefined, and a path
        // that broke halfway would otherwise pass as one of them.
        if (!at) return QVariant(QStringLiteral("<no wrapper at %1>").arg(step.field));
    }
    return at->get(field, index);
}

// One read and its result. The path leads to the message that holds the field, and the type of the
// expected variant counts as much as its value.
struct Read_case {
    const char* what;
    bool control;
    std::vector<Step> path;
    const char* field;
    uint index;
    QVariant expected;  // invalid: undefined
};

const std::vector<Read_case>& read_cases() {
    // Numbers are picked at the edges: -9007199254740993 is one beyond 2^53 in size and would be
    // rounded on a way through a double, while 4294967295 and 18446744073709551615 are the largest
    // 32-bit and 64-bit unsigned values and would turn negative in a signed type. The doubles and
    // floats are exact in binary, so they can be compared for equality.
    static const std::vector<Read_case> cases = {
        {"string", false, {}, "SourceId", 0, QVariant(QString::fromUtf8("cam \xc3\xa9"))},
        {"index ignored on a singular field", false, {}, "SourceId", 5, QVariant(QString::fromUtf8("cam \xc3\xa9"))},
        {"repeated int32, last", false, {{"Sensors", 0}}, "IntValue", 2, QVariant(3)},
        {"repeated int32, past the end", false, {{"Sensors", 0}}, "IntValue", 3, QVariant()},
        {"negative int32", false, {{"Sensors", 0}}, "IntValue", 1, QVariant(-2)},
        {"int64", false, {{"Sensors", 0}}, "LongValue", 0, QVariant(qlonglong(-9007199254740993LL))},
        {"uint64", false, {{"Sensors", 0}}, "UnsignedLongValue", 0, QVariant(qulonglong(18446744073709551615ULL))},
        {"uint32", false, {{"Sensors", 0}}, "UnsignedIntValue", 0, QVariant(uint(4294967295U))},
        {"double", false, {{"Sensors", 0}}, "DoubleValue", 0, QVariant(2.5)},
        {"float", false, {{"Sensors", 0}}, "FloatValue", 0, QVariant(0.25f)},
        {"enum as its number", false, {{"Sensors", 0}}, "Structure", 0, QVariant(1)},
        {"repeated string", false, {{"Sensors", 0}}, "StrValue", 1, QVariant(QString::fromUtf8("\xc3\xbc"))},
        {"bytes", false, {{"Data", 0}}, "Buffer", 0, QVariant(QStringLiteral("abc"))},
        {"bool", false, {{"Coordinates", 0}}, "SystemCoordinate", 0, QVariant(true)},
        {"extension by full name", false, {{"Coordinates", 0}, {time_extension, 0}}, "Stamp", 0,
         QVariant(qulonglong(1700000000123456ULL))},
        {"unknown name", false, {}, "Nope", 0, QVariant()},
        {"extension's short name", false, {{"Coordinates", 0}}, "coordinate", 0, QVariant()},
        {"nested control field", true, {{"Response", 0}}, "ResponseTo", 0, QVariant(7)},
        {"control extension", true, {{"Response", 0}, {content_extension, 0}, {"DataContent", 0}}, "Id", 0,
         QVariant(QStringLiteral("setup-1"))},
        {"control enum", true, {{"Events", 0}, {"NewPipelineStateEvent", 0}}, "State", 0, QVariant(1)},
    };
    return cases;
}

void expect_same(const QVariant& actual, const QVariant& expected) {
    EXPECT_EQ(actual.isValid(), expected.isValid()) << actual.toString().toStdString();
    // Both are known to be invalid here or the check above has already failed; there is no type or
    // value left to compare.
    if (!expected.isValid()) return;
    // The types are compared on their own because QVariant's == may convert between numeric types,
    // so an int 3 could pass for a double 3.0.
    EXPECT_EQ(actual.userType(), expected.userType()) << QMetaType::typeName(actual.userType());
    EXPECT_EQ(actual, expected) << actual.toString().toStdString();
}

TEST_F(MessageWrapperTest, ReadsEveryKindOfFieldOnBothWrappers) {
    // Each safe wrapper keeps a read lock while it lives. The copies below take further read
    // locks, which is fine; a write() in this test would wait forever.
    qml::Base_type_safe_wrapper safe_base(base_holder);
    Control_message_safe_wrapper safe_control(control_holder);
    // The read/write wrappers over copies of the same messages.
    qml::Base_type_wrapper base;
    base.shared_message()->CopyFrom(*base_holder->read());
    // This wrapper takes a plain pointer and does not delete the message, so the unique_ptr on the
    // next line does.
    Message_wrapper_base control(new ::tavin::pb::controlmessages::v1::MessageBase(*control_holder->read()));
    const std::unique_ptr<google::protobuf::Message> control_owner(control.message());
    for (const auto& c : read_cases()) {
        SCOPED_TRACE(c.what);
        if (c.control) {
            // The same expectation is applied to both kinds of wrapper, so any difference between
            // them in type, value or undefined shows up.
            expect_same(walk<Const_message_wrapper_base>(safe_control, c.path, c.field, c.index), c.expected);
            expect_same(walk<Message_wrapper_base>(control, c.path, c.field, c.index), c.expected);
        } else {
            expect_same(walk<Const_message_wrapper_base>(safe_base, c.path, c.field, c.index), c.expected);
            expect_same(walk<Message_wrapper_base>(base, c.path, c.field, c.index), c.expected);
        }
    }
}

// A repeated field counts its elements, a singular one or an extension gives 1 when set and 0 when
// not, and an unknown name gives 0 too.
TEST_F(MessageWrapperTest, CountsElementsAndPresence) {
    qml::Base_type_safe_wrapper wrapper(base_holder);
    const struct {
        std::vector<Step> path;
        const char* field;
        uint expected;
    } cases[] = {
        {{}, "Sensors", 1},
        {{}, "SourceId", 1},
        {{}, "Commands", 0},
        {{}, "Nope", 0},
        {{{"Sensors", 0}}, "IntValue", 3},
        {{{"Sensors", 0}}, "Units", 0},
        {{{"Coordinates", 0}}, time_extension, 1},
        {{{"Coordinates", 0}}, "tavin.pb.container.v1.coordinates.Geographic.coordinate", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Const_message_wrapper_base* at = &wrapper;
        // The pointer is checked only after the loop, which is enough while no path has more than
        // one step. A longer path would use a null pointer before the check if its first step
        // failed.
        for (const auto& step : c.path) at = at->get(step.field, step.index).value<Const_message_wrapper_base*>();
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->count(c.field), c.expected);
    }
}

// Reading a sub-message that is not set gives a wrapper in both cases, but only the read/write one
// changes the message to do so. A get() on a writable wrapper can therefore be an edit.
TEST_F(MessageWrapperTest, UnsetSubMessageIsEmptyWhenReadAndMadeWhenWritable) {
    qml::Base_type_safe_wrapper safe(base_holder);
    auto* sensor = safe.get("Sensors").value<Const_message_wrapper_base*>();
    ASSERT_NE(sensor, nullptr);
    auto* units = sensor->get("Units").value<Const_message_wrapper_base*>();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->count("UnitValue"), 0u);
    // The count stays 0 after the get() above: the read-only wrapper handed out an empty message
    // without setting the field.
    EXPECT_EQ(sensor->count("Units"), 0u);
    // Sub-wrappers are children of the wrapper they came from.
    EXPECT_EQ(units->parent(), sensor);
    EXPECT_EQ(sensor->parent(), &safe);

    qml::Base_type_wrapper base;
    base.shared_message()->CopyFrom(*base_holder->read());
    auto* writable = base.get("Sensors").value<Message_wrapper_base*>();
    ASSERT_NE(writable, nullptr);
    ASSERT_NE(writable->get("Units").value<Message_wrapper_base*>(), nullptr);
    // Nothing was written to the units; the get() alone moved the count from 0 to 1, and the empty
    // message appears in the JSON as well.
    EXPECT_EQ(writable->count("Units"), 1u);
    EXPECT_NE(base.toJson().indexOf("\"Units\""), -1) << base.toJson().toStdString();
}

// Values are converted to the field's type when they fit; a value of the wrong kind, an enum
// number outside the enum, an index past the end or a message field leaves everything as it was.
TEST_F(MessageWrapperTest, SetAndAddConvertOrChangeNothing) {
    qml::Base_type_wrapper base;
    base.shared_message()->CopyFrom(*base_holder->read());
    auto* sensor = base.get("Sensors").value<Message_wrapper_base*>();
    auto* coordinate = base.get("Coordinates").value<Message_wrapper_base*>();
    ASSERT_TRUE(sensor && coordinate);
    // The cases share one message and run in order, so later rows rest on earlier ones. IntValue
    // starts as 1, -2, 3; element 1 becomes 9, the two refused writes keep the count at 3, and the
    // add puts 4 at index 3 with a count of 4. Structure stays 2 after 99 is refused. Moving or
    // inserting a row can change what the others must expect.
    const struct {
        const char* what;
        Message_wrapper_base* target;
        const char* field;
        QVariant value;
        int index;  // -1: add
        // Left invalid when the read must give nothing or a message wrapper rather than a plain
        // value.
        QVariant read_back;
        uint read_index;
        // The count expected after the write, whether or not it was accepted.
        uint count;
    } cases[] = {
        {"string", &base, "SourceId", QString::fromUtf8("x \xc3\xa9"), 0, QString::fromUtf8("x \xc3\xa9"), 0, 1},
        {"repeated element", sensor, "IntValue", 9, 1, 9, 1, 3},
        {"index past the end", sensor, "IntValue", 9, 3, QVariant(), 3, 3},
        {"not a number", sensor, "IntValue", QStringLiteral("abc"), 0, 1, 0, 3},
        {"enum in range", sensor, "Structure", 2, 0, 2, 0, 1},
        {"enum out of range", sensor, "Structure", 99, 0, 2, 0, 1},
        {"int64 beyond a double", sensor, "LongValue", qlonglong(-9007199254740995LL), 0,
         qlonglong(-9007199254740995LL), 0, 1},
        {"uint64 from a JS number", sensor, "UnsignedLongValue", 42.0, 0, qulonglong(42), 0, 1},
        {"float", sensor, "FloatValue", 1.5, 0, 1.5f, 0, 1},
        {"bytes", base.get("Data").value<Message_wrapper_base*>(), "Buffer", QStringLiteral("xyz"), 0,
         QStringLiteral("xyz"), 0, 1},
        {"message field", sensor, "Units", 1, 0, QVariant(), 1, 0},
        {"extension by name", coordinate, time_extension, 5, 0, QVariant(), 1, 1},
        {"add to repeated", sensor, "IntValue", 4, -1, 4, 3, 4},
        {"add enum out of range", sensor, "Structure", 1, -1, 2, 0, 1},
        {"add string", sensor, "StrValue", QStringLiteral("b"), -1, QStringLiteral("b"), 2, 3},
        {"add to a singular field", &base, "SourceId", QStringLiteral("y"), -1, QString::fromUtf8("x \xc3\xa9"), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.target, nullptr);
        // A negative index picks add(); the cast to unsigned is reached only with zero or more.
        if (c.index < 0)
            c.target->add(c.field, c.value);
        else
            c.target->set(c.field, c.value, static_cast<uint>(c.index));
        // The count has to come before the get(): reading the unset "Units" through a writable
        // wrapper creates it, and its expected 0 would then be 1.
        EXPECT_EQ(c.target->count(c.field), c.count);
        const QVariant read = c.target->get(c.field, c.read_index);
        if (c.read_back.isValid())
            expect_same(read, c.read_back);
        else  // nothing there, or a message, which set cannot change
            EXPECT_TRUE(!read.isValid() || qvariant_cast<QObject*>(read)) << read.toString().toStdString();
    }
    // The extension message is still the one Python wrote.
    auto* time = coordinate->get(time_extension).value<Message_wrapper_base*>();
    ASSERT_NE(time, nullptr);
    // Setting the extension to 5 was refused, and the message inside kept its time stamp.
    EXPECT_EQ(time->get("Stamp"), QVariant(qulonglong(1700000000123456ULL)));
}

// add() without a value returns a wrapper over the new element when the field is a repeated
// message, and an invalid variant for a singular extension, a string field or an unknown name.
TEST_F(MessageWrapperTest, AddMakesElementsOfRepeatedMessageFieldsOnly) {
    qml::Base_type_wrapper base;
    auto* sensor = base.add("Sensors").value<Message_wrapper_base*>();
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->parent(), &base);
    // Written through the wrapper that add() returned and read back at the end through a new one
    // from get(), which shows that the first pointed into the message and not at a copy.
    sensor->set("Name", QStringLiteral("n"));
    auto* coordinate = base.add("Coordinates").value<Message_wrapper_base*>();
    ASSERT_NE(coordinate, nullptr);
    // Found by full name; an extension is singular.
    EXPECT_FALSE(coordinate->add(time_extension).isValid());
    EXPECT_FALSE(base.add("SourceId").isValid());
    EXPECT_FALSE(base.add("Nope").isValid());
    // Still one element: the refused additions to other fields left this one alone.
    EXPECT_EQ(base.count("Sensors"), 1u);
    EXPECT_EQ(base.get("Sensors").value<Message_wrapper_base*>()->get("Name"), QVariant(QStringLiteral("n")));
}

// Having an empty message and having none are two states: the first prints as {} and the second as
// null. clear() leads to the second and create() back to the first.
TEST_F(MessageWrapperTest, ClearAndCreate) {
    qml::Base_type_wrapper base;
    EXPECT_TRUE(base.hasMessage());
    EXPECT_EQ(base.toJson(), QStringLiteral("{}"));
    base.set("SourceId", QStringLiteral("s"));
    auto* sensor = base.add("Sensors").value<Message_wrapper_base*>();
    // A second owner, so that the old message outlives clear() and can be looked at afterwards.
    const auto kept = base.shared_message();
    base.clear();
    EXPECT_FALSE(base.hasMessage());
    EXPECT_EQ(base.toJson(), QStringLiteral("null"));
    // With no message, every call here must be harmless: the count is 0, get() and add() give
    // invalid variants and set() does nothing.
    EXPECT_EQ(base.count("SourceId"), 0u);
    EXPECT_FALSE(base.get("SourceId").isValid());
    EXPECT_FALSE(base.add("Sensors").isValid());
    base.set("SourceId", QStringLiteral("t"));
    // The old message lives on with its other owner; its sub-wrappers are
    // left without a message rather than pointing into it.
    EXPECT_EQ(kept->sourceid(), "s");
    EXPECT_FALSE(sensor->hasMessage());
    base.create();
    EXPECT_TRUE(base.hasMessage());
    // The new message starts empty: neither the "s" of the old one nor the "t" set while there was
    // none has come through.
    EXPECT_EQ(base.count("SourceId"), 0u);
    base.create();
    EXPECT_EQ(base.toJson(), QStringLiteral("{}"));
}

TEST_F(MessageWrapperTest, SafeWrapperHoldsTheReadLockForItsLife) {
    {
        // The inner block ends the life of the wrapper and of the extra reader, and with them both
        // read locks.
        qml::Base_type_safe_wrapper wrapper(base_holder);
        // A writer would wait; a second reader does not.
        auto reader = base_holder->read();
        EXPECT_EQ(reader->sourceid(), "cam \xc3\xa9");
    }
    // This is the real check: if the wrapper had kept its lock past the block, the call would wait
    // forever, so a fault shows as a hanging test and not as a failed expectation.
    auto writer = base_holder->write();
    writer->set_sourceid("free");
}

TEST_F(MessageWrapperTest, JsonReadsBackInPythonAsTheSameMessages) {
    qml::Base_type_safe_wrapper base(base_holder);
    Control_message_safe_wrapper control(control_holder);
    // The JSON goes beside the binary files that the constructor had Python write, so the check
    // has both forms in one directory.
    test::write_file_bytes(dir / "base.json", base.toJson().toStdString());
    test::write_file_bytes(dir / "control.json", control.toJson().toStdString());
    const auto checked = shell(python_command("check", dir));
    // The output is compared as a whole and includes error output, so a stray warning fails the
    // test even when the messages are equal.
    EXPECT_EQ(checked.out, "equal\n") << base.toJson().toStdString() << "\n" << control.toJson().toStdString();
}

} // namespace
} // namespace tavin::gui::pb
