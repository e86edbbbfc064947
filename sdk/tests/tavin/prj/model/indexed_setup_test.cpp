// Setups are written in protobuf text format and encoded by protoc from the
// project's schema files, so the converter reads real wire bytes.
#include <cstring>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/command.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/prj_setup_text.h"
#include "support/temp_dir.h"
#include "tavin/pb/projection/Setup.pb.h"
#include "tavin/prj/model/indexed_setup.h"

namespace tavin::prj::model {
namespace {

// A 16-byte uid field: the name padded with '_'.
std::string id(const std::string& name) { return name + std::string(16 - name.size(), '_'); }

Uid uid_of(const std::string& bytes)
{
    Uid uid;
    std::memcpy(uid.data, bytes.data(), 16);
    return uid;
}

pb::projection::Setup encode(const std::string& text)
{
    test::Temp_dir dir;
    test::write_file_bytes(dir / "setup.txt", text);
    int status = 0;
    const std::string bytes = test::run_command("protoc --encode=tavin.pb.projection.Setup -I '" +
                                                    test::source_root() + "/proto' tavin/pb/projection/Setup.proto < '" +
                                                    (dir / "setup.txt").string() + "'",
                                                status);
    EXPECT_EQ(status, 0) << text;
    pb::projection::Setup message;
    EXPECT_TRUE(message.ParseFromString(bytes));
    return message;
}

const Scene& only_scene(const model::Setup& setup)
{
    static const Scene none;
    EXPECT_EQ(setup.scenes.size(), 1u) << test::setup_text(setup);
    return setup.scenes.empty() ? none : *setup.scenes.begin();
}

std::shared_ptr<View> view_at(const Scene& scene, std::size_t index)
{
    if (scene.views.size() <= index)
        return std::make_shared<View>();
    return *std::next(scene.views.begin(), long(index));
}

// A camera and its view in one scene; `camera` and `extra` add fields.
std::string one_view(const std::string& camera, const std::string& extra = "")
{
    return extra + "cameras { uid: \"" + id("cam") + "\" " + camera + " }\n" +
           "views { uid: \"" + id("view") + "\" camera: \"" + id("cam") + "\" }\n" +
           "scenes { uid: \"" + id("scene") + "\" views: \"" + id("view") + "\" }\n";
}

const Camera& camera_of(const model::Setup& setup)
{
    static const Camera none;
    const auto view = view_at(only_scene(setup), 0);
    return view->camera ? *view->camera : none;
}

TEST(IndexedSetup, ConvertsEveryNodeKind)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const model::Setup&)> check;
        std::vector<std::string> log = {};
    } cases[] = {
        {"no scenes: uid, version and metadata only",
         "uid: \"" + id("setup") + "\" metadata { name: \"yard\" description: \"d\" date { seconds: 1700000000 } }",
         [](const model::Setup& s) {
             EXPECT_EQ(s.uid, uid_of(id("setup")));
             EXPECT_EQ(s.version, (Version{1, 0, 0}));
             ASSERT_TRUE(s.metadata);
             EXPECT_EQ(*s.metadata, (Setup_metadata{"yard", "d", 1700000000}));
             EXPECT_TRUE(s.scenes.empty());
         }},
        {"metadata without a date has date 0", "metadata { name: \"n\" }",
         [](const model::Setup& s) { EXPECT_EQ(s.metadata->date, 0); }},
        {"version 2.3.4", "version { major_version: 2 minor_version: 3 update_version: 4 }",
         [](const model::Setup& s) { EXPECT_EQ(s.version, (Version{2, 3, 4})); }},
        {"euler wins over quaternion, degrees become radians",
         one_view("extrinsic: \"" + id("ext") + "\"",
                  "extrinsics { uid: \"" + id("ext") +
                      "\" orientation { rotation_type: QUATERNION dynamic: true euler { order: YRP yaw: 90 pitch: "
                      "-45 roll: 180 } quaternion { x: 0 y: 0 z: 0 w: 1 } } position { x: 1 y: 2 z: 3 } }\n"),
         [](const model::Setup& s) {
             const auto& o = camera_of(s).extrinsic->orientation;
             ASSERT_EQ(o.rotation.which(), 0);
             const auto& e = boost::get<spatial::rotation::Euler>(o.rotation);
             EXPECT_EQ(e.order, spatial::rotation::Euler_order::YRP);
             EXPECT_EQ(e.yaw, 1.5707963267948966);
             EXPECT_EQ(e.pitch, -45 * 3.141592653589793 / 180);
             EXPECT_EQ(e.roll, 3.141592653589793);
             EXPECT_TRUE(o.dynamic);
             EXPECT_EQ(camera_of(s).extrinsic->position, (spatial::Position{false, 1, 2, 3}));
         }},
        {"matrix orientation",
         one_view("extrinsic: \"" + id("ext") + "\"",
                  "extrinsics { uid: \"" + id("ext") +
                      "\" orientation { matrix { m11: 0 m12: -1 m13: 0 m21: 1 m22: 0 m23: 0 m31: 0 m32: 0 m33: 1 } "
                      "quaternion { x: 0 y: 0 z: 0 w: 1 } } }\n"),
         [](const model::Setup& s) {
             const auto& r = camera_of(s).extrinsic->orientation.rotation;
             ASSERT_EQ(r.which(), 1);
             EXPECT_EQ(boost::get<spatial::rotation::Matrix>(r), (spatial::rotation::Matrix{0, -1, 0, 1, 0, 0, 0, 0, 1}));
         }},
        {"no rotation keeps the identity quaternion",
         one_view("extrinsic: \"" + id("ext") + "\"", "extrinsics { uid: \"" + id("ext") + "\" }\n"),
         [](const model::Setup& s) {
             EXPECT_EQ(camera_of(s).extrinsic->orientation, spatial::Orientation{});
         }},
        {"intrinsic: projection, fov in radians, distortion, offset, shear",
         one_view("intrinsic: \"" + id("int") + "\"",
                  "intrinsics { uid: \"" + id("int") +
                      "\" metadata { name: \"wide\" } projection: FISHEYE_EQUISOLID fov { dynamic: true value: 180 "
                      "ratio: 0.75 } distortion { panotools { a: 0.1 b: -0.2 c: 0.3 } } offset { x: 0.1 y: -0.1 } shear "
                      "{ dynamic: true x: 0.01 y: 0.02 } image_plane { x: 0.5 } }\n"),
         [](const model::Setup& s) {
             const auto& i = *camera_of(s).intrinsic;
             EXPECT_TRUE(i.metadata == Metadata({"wide", ""}));
             EXPECT_EQ(i.projection, optic::Projection::FISHEYE_EQUISOLID);
             EXPECT_EQ(i.fov, (optic::Field_of_view{true, 3.141592653589793, 0.75}));
             ASSERT_TRUE(i.distortion);
             EXPECT_EQ(boost::get<optic::distortion::Panotools>(*i.distortion), (optic::distortion::Panotools{0.1, -0.2, 0.3}));
             EXPECT_EQ(i.offset, (image::Offset{false, 0.1, -0.1}));
             EXPECT_EQ(i.shear, (image::Shear{true, 0.01, 0.02}));
         }},
        {"distortion without panotools gives zeros",
         one_view("intrinsic: \"" + id("int") + "\"", "intrinsics { uid: \"" + id("int") + "\" distortion { } }\n"),
         [](const model::Setup& s) {
             ASSERT_TRUE(camera_of(s).intrinsic->distortion);
             EXPECT_EQ(boost::get<optic::distortion::Panotools>(*camera_of(s).intrinsic->distortion),
                       optic::distortion::Panotools{});
         }},
        {"imagery wins over source",
         one_view("imagery: \"" + id("img") + "\" source: \"rtsp://ignored\"",
                  "imageries { uid: \"" + id("img") + "\" extern { uri: \"file:a.jpg\" } }\n"),
         [](const model::Setup& s) {
             const auto& c = camera_of(s);
             ASSERT_TRUE(c.imagery);
             EXPECT_EQ(c.imagery->uid, uid_of(id("img")));
             EXPECT_EQ(boost::get<imagery::Extern>(c.imagery->content).uri, "file:a.jpg");
         }},
        {"a source alone becomes a new extern imagery", one_view("source: \"?sink=VCAM A\""),
         [](const model::Setup& s) {
             const auto& c = camera_of(s);
             ASSERT_TRUE(c.imagery);
             EXPECT_EQ(boost::get<imagery::Extern>(c.imagery->content).uri, "?sink=VCAM A");
         }},
        {"embedded imagery, and an imagery naming no node is empty",
         one_view("imagery: \"" + id("nothing") + "\"",
                  "imageries { uid: \"" + id("img") + "\" embedded { type: \"png\" data: \"\\x89PNG\" } }\n" +
                      "cameras { uid: \"" + id("cam2") + "\" imagery: \"" + id("img") + "\" }\n" + "views { uid: \"" +
                      id("view2") + "\" camera: \"" + id("cam2") + "\" }\n" + "scenes { uid: \"" + id("scene2") +
                      "\" views: \"" + id("view2") + "\" }\n"),
         [](const model::Setup& s) {
             ASSERT_EQ(s.scenes.size(), 2u);
             for (const auto& scene : s.scenes) {
                 const auto& camera = *view_at(scene, 0)->camera;
                 if (camera.uid == uid_of(id("cam"))) {
                     EXPECT_FALSE(camera.imagery);
                 } else {
                     const auto& e = boost::get<imagery::Embedded>(camera.imagery->content);
                     EXPECT_EQ(e.type, "png");
                     EXPECT_EQ(e.data, (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
                 }
             }
         }},
        {"absent intrinsic, extrinsic and photometric links are empty", one_view(""),
         [](const model::Setup& s) {
             const auto& c = camera_of(s);
             EXPECT_FALSE(c.intrinsic);
             EXPECT_FALSE(c.extrinsic);
             EXPECT_FALSE(c.photometric);
             EXPECT_EQ(c.image_plane, image::Plane{});
             EXPECT_FALSE(view_at(only_scene(s), 0)->intrinsic);
         }},
        {"two extrinsics with one uid: the first is linked",
         one_view("extrinsic: \"" + id("ext") + "\"", "extrinsics { uid: \"" + id("ext") +
                                                         "\" position { x: 1 } }\n extrinsics { uid: \"" + id("ext") +
                                                         "\" position { x: 2 } }\n"),
         [](const model::Setup& s) { EXPECT_EQ(camera_of(s).extrinsic->position.x, 1); }},
        {"scene: aspect ratio 0 when absent, metadata, view order kept, a missing view skipped",
         "views { uid: \"" + id("b") + "\" }\n views { uid: \"" + id("a") + "\" }\n" + "scenes { uid: \"" +
             id("scene") + "\" metadata { name: \"s\" description: \"t\" } views: \"" + id("b") + "\" views: \"" +
             id("gone") + "\" views: \"" + id("a") + "\" views: \"" + id("b") + "\" }",
         [](const model::Setup& s) {
             const auto& scene = only_scene(s);
             EXPECT_EQ(scene.aspect_ratio, 0.0);
             EXPECT_TRUE(scene.metadata == Metadata({"s", "t"}));
             ASSERT_EQ(scene.views.size(), 2u);
             EXPECT_EQ(view_at(scene, 0)->uid, uid_of(id("b")));
             EXPECT_EQ(view_at(scene, 1)->uid, uid_of(id("a")));
         }},
        {"a scene repeating an earlier uid is dropped",
         "scenes { uid: \"" + id("s") + "\" aspect_ratio: 1.5 }\n scenes { uid: \"" + id("s") + "\" aspect_ratio: 2 }",
         [](const model::Setup& s) { EXPECT_EQ(only_scene(s).aspect_ratio, 1.5); }},
        {"short uids: converted, but no scene can name the view",
         "views { uid: \"short\" image_plane { dynamic: true x: 0.25 width: 0.5 } }\n scenes { uid: \"short\" views: "
         "\"short\" aspect_ratio: 1 }",
         [](const model::Setup& s) {
             const auto& scene = only_scene(s);
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(scene.uid.data), 5), "short");
             EXPECT_TRUE(scene.views.empty());
         },
         {"tavin::prj::model::Indexed_setup: Uid fields of another length than 16 bytes in: view, scene; their "
          "first 16 bytes are used."}},
        {"view links and plane",
         "intrinsics { uid: \"" + id("int") + "\" }\n extrinsics { uid: \"" + id("ext") + "\" }\n" +
             one_view("", "") + "views { uid: \"" + id("v2") + "\" intrinsic: \"" + id("int") + "\" extrinsic: \"" +
             id("ext") + "\" camera: \"" + id("cam") +
             "\" image_plane { dynamic: true x: 0.25 y: 0.5 width: 0.5 height: 0.25 } }\n scenes { uid: \"" +
             id("s2") + "\" views: \"" + id("v2") + "\" }",
         [](const model::Setup& s) {
             ASSERT_EQ(s.scenes.size(), 2u);
             for (const auto& scene : s.scenes) {
                 const auto view = view_at(scene, 0);
                 if (view->uid != uid_of(id("v2")))
                     continue;
                 EXPECT_EQ(view->intrinsic->uid, uid_of(id("int")));
                 EXPECT_EQ(view->extrinsic->uid, uid_of(id("ext")));
                 EXPECT_EQ(view->camera->uid, uid_of(id("cam")));
                 EXPECT_EQ(view->image_plane, (image::Plane{true, 0.25, 0.5, 0.5, 0.25}));
             }
         }},
        {"mask map, flat field and camera share one imagery node; masks keep c0 0",
         one_view("imagery: \"" + id("img") + "\" photometric: \"" + id("pm") + "\" image_plane { x: 0.5 width: 0.5 }",
                  "imageries { uid: \"" + id("img") + "\" }\n" + "photometrics { uid: \"" + id("pm") +
                      "\" mask { map { imagery: \"" + id("img") +
                      "\" } } vignetting_correction { flatfield { imagery: \"" + id("img") +
                      "\" image_plane { height: 0.5 } } } }\n photometrics { uid: \"" + id("pr") +
                      "\" mask { radial { c2: 1 c4: -1 offset { x: 0.1 } } } vignetting_correction { radial { c2: "
                      "0.5 c6: 0.25 } } }\n"),
         [](const model::Setup& s) {
             const auto& c = camera_of(s);
             ASSERT_TRUE(c.photometric);
             const auto& map = boost::get<photometric::mask::Map>(*c.photometric->mask);
             const auto& flat = boost::get<photometric::vignetting_correction::Flat_field>(*c.photometric->vignetting_correction);
             EXPECT_EQ(map.imagery, c.imagery);
             EXPECT_EQ(flat.imagery, c.imagery);
             EXPECT_EQ(map.image_plane, image::Plane{});
             EXPECT_EQ(flat.image_plane, (image::Plane{false, 0, 0, 0, 0.5}));
             EXPECT_EQ(c.image_plane, (image::Plane{false, 0.5, 0, 0.5, 0}));
         }},
        {"radial mask c0 0, radial vignetting correction c0 1",
         one_view("photometric: \"" + id("pr") + "\"",
                  "photometrics { uid: \"" + id("pr") +
                      "\" mask { radial { c2: 1 c4: -1 offset { dynamic: true x: 0.1 } } } vignetting_correction { "
                      "vignettingcorrection_type: FLATFIELD radial { c2: 0.5 c6: 0.25 } } }\n"),
         [](const model::Setup& s) {
             const auto& p = *camera_of(s).photometric;
             EXPECT_EQ(boost::get<photometric::mask::Radial>(*p.mask),
                       (photometric::mask::Radial{0, 1, -1, 0, {true, 0.1, 0}}));
             EXPECT_EQ(boost::get<photometric::vignetting_correction::Radial>(*p.vignetting_correction),
                       (photometric::vignetting_correction::Radial{1, 0.5, 0, 0.25, {}}));
         }},
        {"mask kinds: constant and decay default 1, empty mask constant 1, empty correction neutral",
         "photometrics { uid: \"" + id("c") + "\" mask { constant { } decay { value: 0.5 } } }\n" +
             "photometrics { uid: \"" + id("d") + "\" mask { decay { } } }\n" + "photometrics { uid: \"" + id("e") +
             "\" mask { } vignetting_correction { } }\n" + "cameras { uid: \"" + id("c1") + "\" photometric: \"" +
             id("c") + "\" }\n cameras { uid: \"" + id("c2") + "\" photometric: \"" + id("d") + "\" }\n" +
             "cameras { uid: \"" + id("c3") + "\" photometric: \"" + id("e") + "\" }\n" + "views { uid: \"" + id("v1") +
             "\" camera: \"" + id("c1") + "\" }\n views { uid: \"" + id("v2") + "\" camera: \"" + id("c2") +
             "\" }\n views { uid: \"" + id("v3") + "\" camera: \"" + id("c3") + "\" }\n" + "scenes { uid: \"" +
             id("s") + "\" views: \"" + id("v1") + "\" views: \"" + id("v2") + "\" views: \"" + id("v3") + "\" }",
         [](const model::Setup& s) {
             const auto& scene = only_scene(s);
             const auto mask = [&](std::size_t i) { return *view_at(scene, i)->camera->photometric->mask; };
             EXPECT_EQ(boost::get<photometric::mask::Constant>(mask(0)).value, 1.0);
             EXPECT_EQ(boost::get<photometric::mask::Decay>(mask(1)).value, 1.0);
             EXPECT_EQ(boost::get<photometric::mask::Constant>(mask(2)).value, 1.0);
             EXPECT_FALSE(view_at(scene, 0)->camera->photometric->vignetting_correction);
             EXPECT_EQ(boost::get<photometric::vignetting_correction::Radial>(
                           *view_at(scene, 2)->camera->photometric->vignetting_correction),
                       (photometric::vignetting_correction::Radial{1, 0, 0, 0, {}}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = encode(c.text);
        test::Log_capture log;
        Indexed_setup converter;
        const model::Setup setup = converter.create_setup(message);
        c.check(setup);
        // 16-byte and absent uid fields convert silently.
        EXPECT_EQ(log.texts(), c.log);
    }
}

TEST(IndexedSetup, LongUidsUseTheirFirstSixteenBytesAndWarnOnce)
{
    const std::string seventeen = id("cam") + "X";
    std::string sixty_four = id("view");
    for (int i = 0; i < 48; ++i)
        sixty_four += "\\356";
    const auto message =
        encode("cameras { uid: \"" + seventeen + "\" }\n views { uid: \"" + sixty_four + "\" camera: \"" + id("cam") +
               "\" }\n views { uid: \"" + id("v2") + "\" camera: \"" + seventeen + "\" }\n scenes { uid: \"" +
               id("s") + "\" views: \"" + id("view") + "\" views: \"" + id("v2") + "\" }");
    test::Log_capture log;
    const model::Setup setup = Indexed_setup().create_setup(message);
    const auto& scene = only_scene(setup);
    ASSERT_EQ(scene.views.size(), 2u);
    EXPECT_EQ(view_at(scene, 0)->uid, uid_of(id("view")));
    EXPECT_EQ(view_at(scene, 0)->camera->uid, uid_of(id("cam")));
    EXPECT_EQ(view_at(scene, 1)->camera, view_at(scene, 0)->camera);
    EXPECT_THAT(log.records(),
                testing::ElementsAre(test::Log_capture::Record{
                    log::Severity::Warning, "tavin::prj::model::Indexed_setup: Uid fields of another length than 16 "
                                            "bytes in: camera, view; their first 16 bytes are used."}));
}

TEST(IndexedSetup, OneConverterConvertsMessagesInTurn)
{
    Indexed_setup converter;
    const auto first = converter.create_setup(encode(one_view("")));
    const auto second = converter.create_setup(encode("views { uid: \"" + id("other") + "\" }"));
    EXPECT_EQ(converter.cameras.size(), 0u);
    EXPECT_EQ(converter.views.size(), 1u);
    EXPECT_EQ(first.scenes.size(), 1u);
    EXPECT_TRUE(second.scenes.empty());
}

TEST(IndexedSetup, PrintsAsText)
{
    const auto message = encode(one_view("photometric: \"" + id("pm") + "\" intrinsic: \"" + id("int") + "\"",
                                         "photometrics { uid: \"" + id("pm") + "\" mask { constant { value: 0.5 } } }\n" +
                                             "intrinsics { uid: \"" + id("int") + "\" projection: RECTILINEAR }\n"));
    const model::Setup setup = Indexed_setup().create_setup(message);
    const std::string text = test::setup_text(setup);
    EXPECT_THAT(text, testing::HasSubstr("    camera 63616d5f-5f5f-5f5f-5f5f-5f5f5f5f5f5f\n"));
    EXPECT_THAT(text, testing::HasSubstr("        projection 1\n"));
    EXPECT_THAT(text, testing::HasSubstr("        mask constant 0.5\n"));
    EXPECT_THAT(text, testing::HasSubstr("      extrinsic (none)\n"));
}

} // namespace
} // namespace tavin::prj::model
