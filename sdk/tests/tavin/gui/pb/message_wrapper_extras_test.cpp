// The wrapper's editing extras over a projection setup: removing elements
// and clearing singular fields, telling repeated and set fields, and bytes
// as lowercase hex text, read and written without loss.

#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include "tavin/gui/pb/message_wrapper_base.h"
#include "tavin/pb/projection/Setup.pb.h"

namespace tavin::gui::pb {
namespace {

using Setup_message = ::tavin::pb::projection::Setup;

// Two scenes (the first refers to views "v1", "v2", "v3"), two views (the
// first with a camera reference and an image plane), one camera.
Setup_message fixture() {
    Setup_message setup;
    // The length is given because the bytes start with a zero: built from the bare literal, the
    // string would end there and be empty. The hex test later expects these three bytes back as
    // "00ff80".
    setup.set_uid(std::string("\x00\xff\x80", 3));
    auto* scene = setup.add_scenes();
    scene->set_uid("s1");
    for (const char* v : {"v1", "v2", "v3"}) scene->add_views(v);
    setup.add_scenes()->set_uid("s2");
    auto* view = setup.add_views();
    view->set_uid("v1");
    view->set_camera("c1");
    // Asking for the mutable message is what makes the image plane present; the value written is
    // not looked at by the tests.
    view->mutable_image_plane()->set_x(0.25);
    setup.add_views()->set_uid("v2");
    setup.add_cameras()->set_uid("c1");
    return setup;
}

// The variant gives a null pointer when it holds no wrapper, and callers use the result unchecked,
// so the field must be a message field and the index in range.
Message_wrapper_base* sub(Message_wrapper_base& w, const char* field, uint index = 0) {
    return w.get(field, index).value<Message_wrapper_base*>();
}

// An edit made through the wrapper and a check made on the protobuf message itself, so a mistake
// in the wrapper's reading cannot hide one in its writing.
struct Case {
    const char* what;
    std::function<void(Message_wrapper_base&)> act;
    std::function<void(const Setup_message&)> check;
};

TEST(MessageWrapperExtrasTest, RemoveIsRepeatedAndExistsOverASetup) {
    const std::vector<Case> cases = {
        {"middle element of a repeated bytes field, order kept",
         [](auto& w) { sub(w, "scenes")->remove("views", 1); },
         [](const Setup_message& s) {
             // The size is asserted first because reading an element past the end is not allowed;
             // a failure here leaves only this lambda.
             ASSERT_EQ(s.scenes(0).views_size(), 2);
             EXPECT_EQ(s.scenes(0).views(0), "v1");
             EXPECT_EQ(s.scenes(0).views(1), "v3");
         }},
        {"first element of a repeated message field",
         [](auto& w) { w.remove("views", 0); },
         [](const Setup_message& s) {
             ASSERT_EQ(s.views_size(), 1);
             EXPECT_EQ(s.views(0).uid(), "v2");
         }},
        {"index past the end changes nothing", [](auto& w) { w.remove("scenes", 2); },
         [](const Setup_message& s) { EXPECT_EQ(s.scenes_size(), 2); }},
        {"singular reference is cleared", [](auto& w) { sub(w, "views")->remove("camera", 7); },
         [](const Setup_message& s) {
             // The index 7 given with this singular field is ignored, and the image plane beside
             // it stays set.
             EXPECT_FALSE(s.views(0).has_camera());
             EXPECT_TRUE(s.views(0).has_image_plane());
         }},
        {"singular message is cleared", [](auto& w) { sub(w, "views")->remove("image_plane", 0); },
         [](const Setup_message& s) { EXPECT_FALSE(s.views(0).has_image_plane()); }},
        {"unknown name changes nothing", [](auto& w) { w.remove("nope", 0); },
         [](const Setup_message& s) { EXPECT_EQ(s.SerializeAsString(), fixture().SerializeAsString()); }},
        {"is_repeated and exists",
         [](auto& w) {
             EXPECT_TRUE(w.is_repeated("scenes"));
             EXPECT_FALSE(w.is_repeated("uid"));
             EXPECT_FALSE(w.is_repeated("nope"));
             EXPECT_TRUE(w.exists("uid"));
             EXPECT_FALSE(w.exists("version"));
             // The setup has two scenes, yet the answer is false: a repeated field does not count
             // as existing, however many elements it has.
             EXPECT_FALSE(w.exists("scenes"));
             EXPECT_FALSE(w.exists("nope"));
             auto* view = sub(w, "views", 1);
             EXPECT_FALSE(view->exists("camera"));
             // One zero byte is a value, not an absence: the field must become present and hold a
             // string of length one.
             view->setHex("camera", "00");
             EXPECT_TRUE(view->exists("camera"));
         },
         [](const Setup_message& s) { EXPECT_EQ(s.views(1).camera(), std::string(1, '\0')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh setup, so removals don't add up. It is declared before the
        // wrapper, which works on it by address, and so outlives it.
        Setup_message setup = fixture();
        Message_wrapper_base wrapper(&setup);
        c.act(wrapper);
        c.check(setup);
    }
}

TEST(MessageWrapperExtrasTest, WrapperOverARemovedElementIsLeftWithoutMessage) {
    Setup_message setup = fixture();
    Message_wrapper_base wrapper(&setup);
    auto* first = sub(wrapper, "views", 0);
    // Both wrappers are taken before the removal. The second was made for index 1 and must follow
    // its element to index 0, where its uid "v2" reads as hex 7632.
    auto* second = sub(wrapper, "views", 1);
    wrapper.remove("views", 0);
    EXPECT_FALSE(first->hasMessage());
    // The remaining element moved up; its wrapper still reaches it.
    EXPECT_EQ(second->getHex("uid"), QVariant(QStringLiteral("7632")));
    // Protobuf may reuse a removed element's object for the next one added. The old wrapper must
    // not come back to life over the new element.
    wrapper.add("views");
    EXPECT_FALSE(first->hasMessage());
}

TEST(MessageWrapperExtrasTest, HexPairRoundTripsEveryByteValue) {
    QByteArray all;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString hex = QString::fromLatin1(all.toHex());
    Setup_message setup = fixture();
    Message_wrapper_base wrapper(&setup);

    EXPECT_EQ(wrapper.getHex("uid"), QVariant(QStringLiteral("00ff80")));
    wrapper.setHex("uid", hex);
    EXPECT_EQ(setup.uid(), all.toStdString());
    EXPECT_EQ(wrapper.getHex("uid").toString(), hex);
    // Upper case is read; what comes back is lower case.
    wrapper.setHex("uid", hex.toUpper());
    EXPECT_EQ(wrapper.getHex("uid").toString(), hex);

    auto* scene = sub(wrapper, "scenes");
    // Index 2 is the last of the scene's three views, so the read at index 3 below is the first
    // one past the end.
    scene->setHex("views", hex, 2);
    EXPECT_EQ(setup.scenes(0).views(2), all.toStdString());
    EXPECT_EQ(scene->getHex("views", 2).toString(), hex);
    EXPECT_FALSE(scene->getHex("views", 3).isValid());

    // Raw bytes given as bytes are stored as they are.
    wrapper.set("uid", QVariant(all));
    EXPECT_EQ(setup.uid(), all.toStdString());

    // An odd number of digits, no hex digit at all, a bad second digit, and text outside ASCII.
    // Each must leave the whole earlier value in place, with no partly converted bytes.
    for (const char* bad : {"abc", "zz", "0g", "\xd9\xa0\xd9\xa1"}) {
        SCOPED_TRACE(bad);
        wrapper.setHex("uid", QString::fromUtf8(bad));
        EXPECT_EQ(setup.uid(), all.toStdString());
    }
    // Only bytes fields: a string field and a message field refuse.
    auto* camera = sub(wrapper, "cameras");
    // The text is valid hex, so only the type of the field can be the reason for the refusal.
    camera->setHex("source", "4142");
    EXPECT_FALSE(setup.cameras(0).has_source());
    EXPECT_FALSE(camera->getHex("source").isValid());
    EXPECT_FALSE(wrapper.getHex("version").isValid());
}

} // namespace
} // namespace tavin::gui::pb
