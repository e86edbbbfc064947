/*
 * Renders a model setup as indented text. Printer walks from the setup through scenes and views to
 * cameras, intrinsics, extrinsics and photometric nodes, appending one line at a time to out_,
 * with children one level deeper than their parent. Before a shared node is printed, first() looks
 * up its address in seen_, so a node reached twice is printed in full once and named as a repeat
 * afterwards. setup_text() uses a new Printer for each call, which keeps the records of different
 * setups from mixing.
 */
#include "support/prj_setup_text.h"

#include <iomanip>
#include <set>
#include <sstream>

#include <boost/uuid/uuid_io.hpp>

#include "tavin/prj/model/setup.h"
#include "tavin/prj/model/view.h"

namespace tavin::test {

namespace {

namespace m = prj::model;

class Printer {
public:
    std::string text() const { return out_.str(); }

    void setup(const m::Setup& s)
    {
        line(0, "setup " + uid(s.uid));
        line(1, "version " + std::to_string(s.version.major_version) + "." + std::to_string(s.version.minor_version) +
                    "." + std::to_string(s.version.update_version));
        if (s.metadata)
            line(1, "metadata \"" + s.metadata->name + "\" \"" + s.metadata->description + "\" date " +
                        std::to_string(s.metadata->date));
        for (const auto& scene : s.scenes) {
            line(1, "scene " + uid(scene.uid) + " aspect_ratio " + number(scene.aspect_ratio));
            metadata(2, scene.metadata);
            for (const auto& view : scene.views)
                this->view(2, view);
        }
    }

private:
    static std::string uid(const m::Uid& u) { return boost::uuids::to_string(u); }

    // 17 significant digits tell any two different doubles apart: 0.5 prints as 0.5, but 0.1 as
    // 0.10000000000000001.
    static std::string number(double value)
    {
        std::ostringstream s;
        s << std::setprecision(17) << value;
        return s.str();
    }

    // Gives "plane 0 0 1 1", or "plane dynamic 0 0 1 1" when the flag is set.
    static std::string plane(const m::image::Plane& p)
    {
        return "plane" + std::string(p.dynamic ? " dynamic " : " ") + number(p.x) + " " + number(p.y) + " " +
               number(p.width) + " " + number(p.height);
    }

    static std::string offset(const char* name, bool dynamic, double x, double y)
    {
        return std::string(name) + (dynamic ? " dynamic " : " ") + number(x) + " " + number(y);
    }

    // Two spaces for each level: a scene at depth 1 is indented by 2, its view by 4 and the view's
    // intrinsic by 6.
    void line(int depth, const std::string& text) { out_ << std::string(2 * depth, ' ') << text << '\n'; }

    // Absent metadata prints nothing, unlike a missing node, which gets a "(none)" line.
    void metadata(int depth, const boost::optional<m::Metadata>& metadata)
    {
        if (metadata)
            line(depth, "metadata \"" + metadata->name + "\" \"" + metadata->description + "\"");
    }

    // False when the node was printed before (then says so).
    bool first(int depth, const char* kind, const void* node, const m::Uid& id)
    {
        // Null is handled before the set, or a second missing node would be reported as a repeat
        // of the first.
        if (!node) {
            line(depth, std::string(kind) + " (none)");
            return false;
        }
        // The address decides, not the uid: two separate nodes with equal uids are both printed in
        // full.
        if (!seen_.insert(node).second) {
            line(depth, std::string(kind) + " " + uid(id) + " (again)");
            return false;
        }
        line(depth, std::string(kind) + " " + uid(id));
        return true;
    }

    void view(int depth, const std::shared_ptr<m::View>& v)
    {
        // The arguments are evaluated before first() can test for null, hence the check on v here
        // and the like in the methods below.
        if (!first(depth, "view", v.get(), v ? v->uid : m::Uid{}))
            return;
        line(depth + 1, plane(v->image_plane));
        // Printed before the camera, so an intrinsic that view and camera share appears in full
        // here and as "(again)" under the camera.
        intrinsic(depth + 1, v->intrinsic);
        extrinsic(depth + 1, v->extrinsic);
        camera(depth + 1, v->camera);
    }

    void camera(int depth, const std::shared_ptr<m::Camera>& c)
    {
        if (!first(depth, "camera", c.get(), c ? c->uid : m::Uid{}))
            return;
        metadata(depth + 1, c->metadata);
        line(depth + 1, plane(c->image_plane));
        imagery(depth + 1, c->imagery);
        intrinsic(depth + 1, c->intrinsic);
        extrinsic(depth + 1, c->extrinsic);
        photometric(depth + 1, c->photometric);
    }

    void intrinsic(int depth, const std::shared_ptr<m::Intrinsic>& i)
    {
        if (!first(depth, "intrinsic", i.get(), i ? i->uid : m::Uid{}))
            return;
        metadata(depth + 1, i->metadata);
        // Enums are printed as their numbers, so renumbering one changes the text.
        line(depth + 1, "projection " + std::to_string(static_cast<int>(i->projection)));
        // The angle stays in the model's own unit, without conversion.
        line(depth + 1, std::string("fov") + (i->fov.dynamic ? " dynamic " : " ") + number(i->fov.value) + " ratio " +
                            number(i->fov.ratio));
        if (i->distortion) {
            // The reference form of boost::get throws boost::bad_get when another type is held.
            const auto& p = boost::get<m::optic::distortion::Panotools>(*i->distortion);
            line(depth + 1, "distortion panotools " + number(p.a) + " " + number(p.b) + " " + number(p.c));
        }
        line(depth + 1, offset("offset", i->offset.dynamic, i->offset.x, i->offset.y));
        line(depth + 1, offset("shear", i->shear.dynamic, i->shear.x, i->shear.y));
    }

    void extrinsic(int depth, const std::shared_ptr<m::Extrinsic>& e)
    {
        if (!first(depth, "extrinsic", e.get(), e ? e->uid : m::Uid{}))
            return;
        metadata(depth + 1, e->metadata);
        const auto& p = e->position;
        line(depth + 1, std::string("position") + (p.dynamic ? " dynamic " : " ") + number(p.x) + " " + number(p.y) +
                            " " + number(p.z));
        // Euler angles are printed in the order yaw, roll, pitch, each with its name.
        std::string rotation;
        if (const auto* euler = boost::get<m::spatial::rotation::Euler>(&e->orientation.rotation))
            rotation = "euler order " + std::to_string(static_cast<int>(euler->order)) + " yaw " + number(euler->yaw) +
                       " roll " + number(euler->roll) + " pitch " + number(euler->pitch);
        else if (const auto* mx = boost::get<m::spatial::rotation::Matrix>(&e->orientation.rotation))
            rotation = "matrix " + number(mx->m11) + " " + number(mx->m12) + " " + number(mx->m13) + " " +
                       number(mx->m21) + " " + number(mx->m22) + " " + number(mx->m23) + " " + number(mx->m31) + " " +
                       number(mx->m32) + " " + number(mx->m33);
        else {
            // The last type left, taken by reference so that an unexpected one throws instead of
            // printing an empty rotation.
            const auto& q = boost::get<m::spatial::rotation::Quaternion>(e->orientation.rotation);
            rotation = "quaternion " + number(q.x) + " " + number(q.y) + " " + number(q.z) + " " + number(q.w);
        }
        line(depth + 1, std::string("orientation") + (e->orientation.dynamic ? " dynamic " : " ") + rotation);
    }

    void imagery(int depth, const std::shared_ptr<m::Imagery>& i)
    {
        if (!first(depth, "imagery", i.get(), i ? i->uid : m::Uid{}))
            return;
        if (const auto* ext = boost::get<m::imagery::Extern>(&i->content))
            line(depth + 1, "extern \"" + ext->uri + "\"");
        else {
            const auto& embedded = boost::get<m::imagery::Embedded>(i->content);
            // The size stands in for the data, so embedded images of the same type and length
            // print alike.
            line(depth + 1, "embedded \"" + embedded.type + "\" " + std::to_string(embedded.data.size()) + " bytes");
        }
    }

    // Shared by mask and vignetting, whose radial types differ but have the same members. The
    // coefficients follow the order c0, c2, c4, c6.
    void radial(int depth, const char* name, double c0, double c2, double c4, double c6, const m::image::Offset& o)
    {
        line(depth, std::string(name) + " radial " + number(c0) + " " + number(c2) + " " + number(c4) + " " +
                        number(c6) + " " + offset("offset", o.dynamic, o.x, o.y));
    }

    void photometric(int depth, const std::shared_ptr<m::Photometric>& p)
    {
        if (!first(depth, "photometric", p.get(), p ? p->uid : m::Uid{}))
            return;
        namespace mask = m::photometric::mask;
        namespace vc = m::photometric::vignetting_correction;
        // The mask and the vignetting correction are both optional and print no line when absent.
        if (p->mask) {
            if (const auto* c = boost::get<mask::Constant>(&*p->mask))
                line(depth + 1, "mask constant " + number(c->value));
            else if (const auto* d = boost::get<mask::Decay>(&*p->mask))
                line(depth + 1, "mask decay " + number(d->value));
            else if (const auto* r = boost::get<mask::Radial>(&*p->mask))
                radial(depth + 1, "mask", r->c0, r->c2, r->c4, r->c6, r->offset);
            else {
                const auto& map = boost::get<mask::Map>(*p->mask);
                line(depth + 1, "mask map " + plane(map.image_plane));
                // One level deeper, so that the image stands under its map line; an image printed
                // before shows as a repeat.
                imagery(depth + 2, map.imagery);
            }
        }
        if (p->vignetting_correction) {
            if (const auto* r = boost::get<vc::Radial>(&*p->vignetting_correction))
                radial(depth + 1, "vignetting", r->c0, r->c2, r->c4, r->c6, r->offset);
            else {
                const auto& flat = boost::get<vc::Flat_field>(*p->vignetting_correction);
                line(depth + 1, "vignetting flat_field " + plane(flat.image_plane));
                imagery(depth + 2, flat.imagery);
            }
        }
    }

    std::ostringstream out_;
    // Holds addresses, so the setup must keep its nodes alive for the whole walk; a freed address
    // could be reused by another node.
    std::set<const void*> seen_;
};

} // namespace

std::string setup_text(const prj::model::Setup& setup)
{
    Printer printer;
    printer.setup(setup);
    return printer.text();
}

} // namespace tavin::test
