/*
 * Turns the model's graph of shared nodes into the flat lists of a protobuf setup, where nodes
 * refer to each other by uid. Writer walks from the scenes down through views, cameras, intrinsics
 * and extrinsics; the method for each of these nodes adds it at the first visit and returns the
 * uid bytes for the parent to store. The set of visited uids is shared by all these node kinds.
 * pto_setup_json() puts a PTO import in front of this walk and JSON output behind it, and replaces
 * the camera sources on the way.
 */
#include "support/prj_setup_message.h"

#include <set>

#include "tavin/pb/json.h"
#include "tavin/pb/projection/Setup.pb.h"
#include "tavin/prj/model/setup.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/util/pto/pto_import.h"
#include "tavin/util/text_file.h"

namespace tavin::test {

namespace {

namespace m = prj::model;
namespace ppb = pb::projection;

// The model holds angles in radians and the message in degrees: half of pi becomes 90.
constexpr double degrees(double radians) { return radians * 180 / 3.141592653589793; }

// The raw bytes of the uuid, 16 characters that may include zeros, not its printed form.
std::string bytes(const m::Uid& uid) { return std::string(reinterpret_cast<const char*>(uid.data), uid.size()); }

void plane(ppb::image::Plane& out, const m::image::Plane& p) {
    out.set_dynamic(p.dynamic);
    out.set_x(p.x);
    out.set_y(p.y);
    out.set_width(p.width);
    out.set_height(p.height);
}

// A template because scenes, cameras, intrinsics and extrinsics have separate message types.
// Without data the field stays unset.
template <typename Message>
void metadata(Message& out, const boost::optional<m::Metadata>& data) {
    if (!data) return;
    out.mutable_metadata()->set_name(data->name);
    out.mutable_metadata()->set_description(data->description);
}

// One Writer serves one message: it keeps a reference to the output, which must outlive it, and
// remembers what it has written.
class Writer {
public:
    explicit Writer(ppb::Setup& out) : out_(out) {}

    void setup(const m::Setup& s) {
        for (const auto& scene : s.scenes) {
            auto* message = out_.add_scenes();
            message->set_uid(bytes(scene.uid));
            message->set_aspect_ratio(scene.aspect_ratio);
            metadata(*message, scene.metadata);
            // A view shared by several scenes is listed in each of them but written once.
            for (const auto& view : scene.views) message->add_views(this->view(view));
        }
    }

private:
    // True on the first call for a uid. A uid met under another node kind counts too, so uids must
    // differ across kinds as well.
    bool first(const m::Uid& uid) { return seen_.insert(bytes(uid)).second; }

    std::string view(const std::shared_ptr<m::View>& v) {
        if (first(v->uid)) {
            // The pointer stays valid while the nested calls add to other lists of the same
            // message.
            auto* message = out_.add_views();
            message->set_uid(bytes(v->uid));
            // The camera comes first, so when both are new its intrinsic precedes the view's own
            // in the output list.
            if (v->camera) message->set_camera(camera(v->camera));
            if (v->intrinsic) message->set_intrinsic(intrinsic(v->intrinsic));
            if (v->extrinsic) message->set_extrinsic(extrinsic(v->extrinsic));
            plane(*message->mutable_image_plane(), v->image_plane);
        }
        return bytes(v->uid);
    }

    std::string camera(const std::shared_ptr<m::Camera>& c) {
        if (first(c->uid)) {
            auto* message = out_.add_cameras();
            message->set_uid(bytes(c->uid));
            metadata(*message, c->metadata);
            if (c->intrinsic) message->set_intrinsic(intrinsic(c->intrinsic));
            if (c->extrinsic) message->set_extrinsic(extrinsic(c->extrinsic));
            // Only an external reference has a uri to serve; other imagery leaves the source
            // unset.
            if (c->imagery)
                if (const auto* external = boost::get<m::imagery::Extern>(&c->imagery->content))
                    message->set_source(external->uri);
            plane(*message->mutable_image_plane(), c->image_plane);
        }
        return bytes(c->uid);
    }

    std::string intrinsic(const std::shared_ptr<m::Intrinsic>& i) {
        if (first(i->uid)) {
            auto* message = out_.add_intrinsics();
            message->set_uid(bytes(i->uid));
            metadata(*message, i->metadata);
            // The cast needs both enums to use the same numbers.
            message->set_projection(static_cast<ppb::optic::Projection>(i->projection));
            message->mutable_fov()->set_dynamic(i->fov.dynamic);
            message->mutable_fov()->set_value(degrees(i->fov.value));
            message->mutable_fov()->set_ratio(i->fov.ratio);
            // Only the Panotools form of distortion is written.
            if (i->distortion)
                if (const auto* p = boost::get<m::optic::distortion::Panotools>(&*i->distortion)) {
                    auto* panotools = message->mutable_distortion()->mutable_panotools();
                    panotools->set_a(p->a);
                    panotools->set_b(p->b);
                    panotools->set_c(p->c);
                }
            message->mutable_offset()->set_dynamic(i->offset.dynamic);
            message->mutable_offset()->set_x(i->offset.x);
            message->mutable_offset()->set_y(i->offset.y);
            message->mutable_shear()->set_dynamic(i->shear.dynamic);
            message->mutable_shear()->set_x(i->shear.x);
            message->mutable_shear()->set_y(i->shear.y);
        }
        return bytes(i->uid);
    }

    std::string extrinsic(const std::shared_ptr<m::Extrinsic>& e) {
        if (first(e->uid)) {
            auto* message = out_.add_extrinsics();
            message->set_uid(bytes(e->uid));
            metadata(*message, e->metadata);
            auto* position = message->mutable_position();
            position->set_dynamic(e->position.dynamic);
            position->set_x(e->position.x);
            position->set_y(e->position.y);
            position->set_z(e->position.z);
            auto* orientation = message->mutable_orientation();
            orientation->set_dynamic(e->orientation.dynamic);
            // The type held by the variant picks the message field: the pointer form of boost::get
            // yields null for the others.
            if (const auto* euler = boost::get<m::spatial::rotation::Euler>(&e->orientation.rotation)) {
                auto* out = orientation->mutable_euler();
                out->set_order(static_cast<ppb::spatial::rotation::EulerOrder>(euler->order));
                out->set_yaw(degrees(euler->yaw));
                out->set_pitch(degrees(euler->pitch));
                out->set_roll(degrees(euler->roll));
            } else if (const auto* r = boost::get<m::spatial::rotation::Matrix>(&e->orientation.rotation)) {
                auto* out = orientation->mutable_matrix();
                out->set_m11(r->m11), out->set_m12(r->m12), out->set_m13(r->m13);
                out->set_m21(r->m21), out->set_m22(r->m22), out->set_m23(r->m23);
                out->set_m31(r->m31), out->set_m32(r->m32), out->set_m33(r->m33);
            } else if (const auto* q = boost::get<m::spatial::rotation::Quaternion>(&e->orientation.rotation)) {
                auto* out = orientation->mutable_quaternion();
                out->set_x(q->x), out->set_y(q->y), out->set_z(q->z), out->set_w(q->w);
            }
        }
        return bytes(e->uid);
    }

    ppb::Setup& out_;
    std::set<std::string> seen_;
};

} // namespace

ppb::Setup setup_message(const m::Setup& setup) {
    ppb::Setup message;
    Writer(message).setup(setup);
    return message;
}

std::string pto_setup_json(const std::string& pto_path, const std::string& source) {
    // The callback discards the strings that the importer passes to it.
    const auto setup = prj::util::pto::parse(util::read_text_file(pto_path), [](const std::string&) {});
    if (!setup) return {};
    auto message = setup_message(*setup);
    for (auto& camera : *message.mutable_cameras()) {
        camera.clear_imagery();
        // Without a source the uri that came from the import must go too, or the cameras would
        // still name one.
        if (source.empty()) camera.clear_source();
        else camera.set_source(source);
    }
    std::string json;
    if (!pb::to_json(message, json)) return {};
    return json;
}

} // namespace tavin::test
