/*
 * Converts a projection setup message into model nodes, leaves first. Each message becomes a node
 * that index_all stores in the index of its kind, and nodes converted later look their links up
 * there, so a link resolves only if its target's kind was indexed before. One Conversion object
 * per call applies the uid and link rules and gathers the kinds with odd uid lengths for a single
 * warning at the end. A reference that finds nothing becomes an empty link or, in a scene, is
 * skipped; it does not stop the conversion.
 */
#include "tavin/prj/model/indexed_setup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"
#include "tavin/pb/projection/Setup.pb.h"

namespace tavin::prj::model {

namespace {

const char* const channel = "tavin::prj::model::Indexed_setup";

// Message angles are taken as degrees while the model holds radians: 90 becomes about 1.5708.
constexpr double degrees_to_radians(double degrees) { return degrees * 3.141592653589793 / 180; }

namespace ppb = pb::projection;

// One conversion: the indexes it fills and the node kinds whose uid fields
// had another length than 16 bytes.
class Conversion {
public:
    explicit Conversion(Indexed_setup& indexes) : indexes_(indexes) {}

    // The uid rule. Only the first 16 bytes are ever read.
    Uid uid(const std::string& field, const char* kind)
    {
        // The random bytes come first so that a short field keeps a random tail. A 4-byte field
        // gives 4 fixed and 12 random bytes, different at each call, so a link with the same short
        // field will not find the node.
        Uid result = generate_uid();
        if (field.empty())
            return result;
        if (field.size() != result.size())
            note_odd_length(kind);
        // The smaller size bounds the copy on both sides: a 20-byte field gives its first 16 bytes
        // and can still match a 16-byte uid equal to them.
        std::memcpy(result.data, field.data(), std::min(field.size(), result.size()));
        return result;
    }

    // The link rule.
    template <typename Node>
    std::shared_ptr<Node> link(const std::map<Uid, std::shared_ptr<Node>>& index, const std::string& field,
                               const char* kind)
    {
        // An odd length found here is noted under the kind of the node that holds the reference,
        // not the kind it points to. An empty field becomes a random key and so finds nothing.
        const auto found = index.find(uid(field, kind));
        return found == index.end() ? nullptr : found->second;
    }

    void warn_odd_lengths() const
    {
        if (odd_kinds_.empty())
            return;
        std::string kinds;
        for (const auto* kind : odd_kinds_)
            kinds += (kinds.empty() ? "" : ", ") + std::string(kind);
        log::Entry(log::Severity::Warning)
            .write(prefix_message(Text(channel),
                                  format(Text::format("Uid fields of another length than 16 bytes in: %s; "
                                                      "their first 16 bytes are used."),
                                         kinds)));
    }

    Extrinsic extrinsic(const ppb::Extrinsic& message);
    Intrinsic intrinsic(const ppb::Intrinsic& message);
    Imagery imagery(const ppb::Imagery& message);
    Photometric photometric(const ppb::Photometric& message);
    Camera camera(const ppb::Camera& message);
    View view(const ppb::View& message);
    Scene scene(const ppb::Scene& message);

private:
    void note_odd_length(const char* kind)
    {
        if (std::find(odd_kinds_.begin(), odd_kinds_.end(), kind) == odd_kinds_.end())
            odd_kinds_.push_back(kind);
    }

    Indexed_setup& indexes_;
    // Kinds in the order they were first noted, which is the order the warning lists them in.
    std::vector<const char*> odd_kinds_;
};

template <typename Message>
Metadata metadata(const Message& message)
{
    return Metadata{message.name(), message.description()};
}

image::Plane plane(const ppb::image::Plane& message)
{
    return image::Plane{message.dynamic(), message.x(), message.y(), message.width(), message.height()};
}

image::Offset offset(const ppb::image::Offset& message)
{
    return image::Offset{message.dynamic(), message.x(), message.y()};
}

Extrinsic Conversion::extrinsic(const ppb::Extrinsic& message)
{
    Extrinsic node;
    node.uid = uid(message.uid(), "extrinsic");
    if (message.has_metadata())
        node.metadata = metadata(message.metadata());
    // Position and orientation are read without a presence check, since protobuf getters return a
    // default message for an absent one.
    const auto& position = message.position();
    node.position = spatial::Position{position.dynamic(), position.x(), position.y(), position.z()};
    const auto& orientation = message.orientation();
    if (orientation.has_euler()) {
        const auto& euler = orientation.euler();
        // The values go in as yaw, roll, pitch. All are doubles, so a swapped pair would compile
        // and turn the pose wrongly.
        node.orientation.rotation = spatial::rotation::Euler{
            static_cast<spatial::rotation::Euler_order>(euler.order()), degrees_to_radians(euler.yaw()),
            degrees_to_radians(euler.roll()), degrees_to_radians(euler.pitch())};
    } else if (orientation.has_matrix()) {
        const auto& m = orientation.matrix();
        node.orientation.rotation = spatial::rotation::Matrix{m.m11(), m.m12(), m.m13(), m.m21(), m.m22(),
                                                              m.m23(), m.m31(), m.m32(), m.m33()};
    } else if (orientation.has_quaternion()) {
        const auto& q = orientation.quaternion();
        node.orientation.rotation = spatial::rotation::Quaternion{q.x(), q.y(), q.z(), q.w()};
    }
    // Set apart from the rotation, so it is taken over even when the message holds none and the
    // model's default rotation stays.
    node.orientation.dynamic = orientation.dynamic();
    return node;
}

Intrinsic Conversion::intrinsic(const ppb::Intrinsic& message)
{
    Intrinsic node;
    node.uid = uid(message.uid(), "intrinsic");
    if (message.has_metadata())
        node.metadata = metadata(message.metadata());
    // The cast relies on the enumerators having the schema's numbers; a number outside them passes
    // through unchecked.
    node.projection = static_cast<optic::Projection>(message.projection());
    const auto& fov = message.fov();
    // The ratio is height divided by width, not an angle, so it is not converted.
    node.fov = optic::Field_of_view{fov.dynamic(), degrees_to_radians(fov.value()), fov.ratio()};
    if (message.has_distortion()) {
        const auto& panotools = message.distortion().panotools();
        // The radius is not given here and keeps its default of 1.
        node.distortion = optic::Distortion(optic::distortion::Panotools{panotools.a(), panotools.b(), panotools.c()});
    }
    node.offset = offset(message.offset());
    node.shear = image::Shear{message.shear().dynamic(), message.shear().x(), message.shear().y()};
    return node;
}

Imagery Conversion::imagery(const ppb::Imagery& message)
{
    Imagery node;
    node.uid = uid(message.uid(), "imagery");
    // With neither kind present the content stays an Extern with an empty uri. Embedded bytes are
    // copied, so the node does not depend on the message's lifetime.
    if (message.has_embedded()) {
        const auto& data = message.embedded().data();
        node.content = imagery::Embedded{message.embedded().type(), std::vector<std::uint8_t>(data.begin(), data.end())};
    } else if (message.has_extern_()) {
        node.content = imagery::Extern{message.extern_().uri()};
    }
    return node;
}

Photometric Conversion::photometric(const ppb::Photometric& message)
{
    Photometric node;
    node.uid = uid(message.uid(), "photometric");
    if (message.has_mask()) {
        const auto& mask = message.mask();
        if (mask.has_constant()) {
            // An absent value means full weight, 1.0, while an explicit 0 stays 0.
            node.mask = photometric::mask::Constant{mask.constant().has_value() ? mask.constant().value() : 1.0};
        } else if (mask.has_decay()) {
            node.mask = photometric::mask::Decay{mask.decay().has_value() ? mask.decay().value() : 1.0};
        } else if (mask.has_map()) {
            const auto& map = mask.map();
            // An absent plane becomes the model's default, the whole image (0, 0, 1, 1). The link
            // may be empty if no imagery has that uid.
            node.mask = photometric::mask::Map{map.has_image_plane() ? plane(map.image_plane()) : image::Plane{},
                                               link(indexes_.imageries, map.imagery(), "photometric")};
        } else if (mask.has_radial()) {
            const auto& radial = mask.radial();
            // The leading value is c0, 0 here but 1 in the vignetting correction. With c2 = 1 and
            // the rest 0, the polynomial gives 0 at the centre and 0.25 at r = 0.5.
            node.mask = photometric::mask::Radial{0, radial.c2(), radial.c4(), radial.c6(),
                                                  radial.has_offset() ? offset(radial.offset()) : image::Offset{}};
        } else {
            // A mask message with no kind set still yields a mask, whereas an absent message
            // leaves the optional empty.
            node.mask = photometric::mask::Constant{1.0};
        }
    }
    if (message.has_vignetting_correction()) {
        const auto& correction = message.vignetting_correction();
        // The message cannot carry the constant term; 1 is the neutral one
        // (0 would divide by zero at the centre).
        if (correction.has_radial()) {
            const auto& radial = correction.radial();
            node.vignetting_correction = photometric::vignetting_correction::Radial{
                1, radial.c2(), radial.c4(), radial.c6(),
                radial.has_offset() ? offset(radial.offset()) : image::Offset{}};
        } else if (correction.has_flatfield()) {
            const auto& flat = correction.flatfield();
            node.vignetting_correction = photometric::vignetting_correction::Flat_field{
                flat.has_image_plane() ? plane(flat.image_plane()) : image::Plane{},
                link(indexes_.imageries, flat.imagery(), "photometric")};
        } else {
            // With these coefficients the polynomial is 1 at every radius, so an unspecified
            // correction is neutral.
            node.vignetting_correction = photometric::vignetting_correction::Radial{1, 0, 0, 0, {}};
        }
    }
    return node;
}

Camera Conversion::camera(const ppb::Camera& message)
{
    Camera node;
    node.uid = uid(message.uid(), "camera");
    if (message.has_imagery()) {
        // An imagery reference takes precedence over a source. If it names no node, the link
        // becomes empty and the camera's default imagery is lost.
        node.imagery = link(indexes_.imageries, message.imagery(), "camera");
    } else if (message.has_source()) {
        // This imagery is made for the one camera and is not indexed, so no other node can link to
        // it.
        auto source = std::make_shared<Imagery>();
        source->content = imagery::Extern{message.source()};
        node.imagery = std::move(source);
    }
    // These links are assigned even when the field is absent, so a camera without a reference ends
    // up with an empty link, not the default lens or pose that Camera makes.
    node.intrinsic = link(indexes_.intrinsics, message.intrinsic(), "camera");
    node.extrinsic = link(indexes_.extrinsics, message.extrinsic(), "camera");
    node.photometric = link(indexes_.photometrics, message.photometric(), "camera");
    if (message.has_metadata())
        node.metadata = metadata(message.metadata());
    if (message.has_image_plane())
        node.image_plane = plane(message.image_plane());
    return node;
}

View Conversion::view(const ppb::View& message)
{
    View node;
    node.uid = uid(message.uid(), "view");
    node.intrinsic = link(indexes_.intrinsics, message.intrinsic(), "view");
    node.extrinsic = link(indexes_.extrinsics, message.extrinsic(), "view");
    node.camera = link(indexes_.cameras, message.camera(), "view");
    if (message.has_image_plane())
        node.image_plane = plane(message.image_plane());
    return node;
}

Scene Conversion::scene(const ppb::Scene& message)
{
    Scene node;
    node.uid = uid(message.uid(), "scene");
    node.aspect_ratio = message.aspect_ratio();
    if (message.has_metadata())
        node.metadata = metadata(message.metadata());
    for (const auto& view_uid : message.views()) {
        // A uid naming no view is skipped: consumers follow every view.
        if (auto view = link(indexes_.views, view_uid, "scene"))
            node.views.insert(std::move(view));
    }
    return node;
}

// Converts each message and indexes the node under its uid; the first node
// with a uid stays.
template <typename Node, typename Messages, typename Convert>
void index_all(std::map<Uid, std::shared_ptr<Node>>& index, const Messages& messages, Convert convert)
{
    for (const auto& message : messages) {
        auto node = std::make_shared<Node>(convert(message));
        const Uid key = node->uid;
        // emplace leaves an existing entry alone, so a later duplicate is dropped and links go to
        // the first node.
        index.emplace(key, std::move(node));
    }
}

} // namespace

Setup Indexed_setup::create_setup(const pb::projection::Setup& message)
{
    // Clearing releases just the converter's shares; nodes that an earlier Setup reaches live on.
    extrinsics.clear();
    intrinsics.clear();
    imageries.clear();
    photometrics.clear();
    cameras.clear();
    views.clear();

    // Made anew for each call, so kinds noted in an earlier conversion do not reappear in this
    // warning.
    Conversion conversion(*this);
    Setup setup;
    if (message.has_version()) {
        const auto& version = message.version();
        setup.version = Version{version.major_version(), version.minor_version(), version.update_version()};
    }
    setup.uid = conversion.uid(message.uid(), "setup");
    if (message.has_metadata()) {
        const auto& metadata = message.metadata();
        setup.metadata = Setup_metadata{metadata.name(), metadata.description(),
                                        metadata.has_date() ? metadata.date().seconds() : 0};
    }
    // The order matters: photometrics link to imageries, cameras to all four kinds before them,
    // views to intrinsics, extrinsics and cameras. A kind moved ahead of its targets would get
    // empty links without any error.
    index_all(extrinsics, message.extrinsics(), [&](const auto& m) { return conversion.extrinsic(m); });
    index_all(intrinsics, message.intrinsics(), [&](const auto& m) { return conversion.intrinsic(m); });
    index_all(imageries, message.imageries(), [&](const auto& m) { return conversion.imagery(m); });
    index_all(photometrics, message.photometrics(), [&](const auto& m) { return conversion.photometric(m); });
    index_all(cameras, message.cameras(), [&](const auto& m) { return conversion.camera(m); });
    index_all(views, message.views(), [&](const auto& m) { return conversion.view(m); });
    // Scenes come after the views they name and have no index, as no node links to them.
    for (const auto& scene : message.scenes())
        setup.scenes.insert(conversion.scene(scene));
    // Has to follow the scenes, whose own uids and view references can still add a kind.
    conversion.warn_odd_lengths();
    return setup;
}

} // namespace tavin::prj::model
