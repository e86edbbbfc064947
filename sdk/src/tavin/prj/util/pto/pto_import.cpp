#include "tavin/prj/util/pto/pto_import.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "tavin/log/entry.h"
#include "tavin/prj/model/imagery.h"
#include "tavin/prj/model/scene.h"
#include "tavin/prj/model/view.h"
#include "tavin/prj/util/pto/pto_context.h"
#include "tavin/prj/util/pto/pto_grammar.h"

namespace tavin::prj::util::pto {
namespace {

using namespace model;
using optic::Projection;

class pto_parse_failure : public std::runtime_error {
public:
    pto_parse_failure() : std::runtime_error("pto parsing error.") {}
};

std::size_t line_number(const std::string& text, std::size_t offset)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
    return line;
}

std::string report(const std::string& message, const std::string& text, std::size_t offset)
{
    return message + "\n-------------------------\n" + "Parsing failed\n" + "stopped at: " +
           text.substr(std::min(offset, text.size())) + "\"\n" + "-------------------------\n";
}

// The view position that sees the images as their translated camera does. A
// PTO translation moves the camera; the panorama's centre stays, and both
// look at the plane one unit in front of that centre. The import moves the
// view instead, to (x, y, z) / (1 + y), y being the translation forward: a ray
// from there meets the plane at a point that the camera at the origin sees in
// the direction in which the moved camera sees the point where the same ray
// from the panorama's centre meets the plane.
spatial::Position view_position(spatial::Position translation)
{
    if (translation.x == 0 && translation.y == 0 && translation.z == 0)
        return translation;
    const double scale = 1 / (1 + translation.y);
    return {translation.dynamic, translation.x * scale, translation.y * scale, translation.z * scale};
}

std::unique_ptr<Setup> build(const pto_context& context)
{
    auto setup = std::make_unique<Setup>();
    Scene scene;
    scene.metadata = Metadata{"Hugin Nona Script", "Setup created from pto file."};
    // The panorama's proportions; 1 without a panorama line.
    scene.aspect_ratio = context.width > 0 && context.height > 0 ? context.width / context.height : 1.0;

    auto master_lens = std::make_shared<Intrinsic>(context.intrinsic);
    master_lens->fov.ratio = context.height / context.width;
    master_lens->fov.dynamic = true;
    master_lens->metadata = Metadata{"intrinsics - master", ""};

    auto master_pose = std::make_shared<Extrinsic>();
    master_pose->orientation = {spatial::rotation::Euler{}, true};
    master_pose->metadata = Metadata{"extrinsics - master", ""};
    std::vector<std::shared_ptr<Extrinsic>> view_poses{master_pose};

    // Nodes shared by several images are adjusted once, and images sharing
    // a camera pose share its view pose.
    std::set<const Intrinsic*> finished_lenses;
    std::set<const Photometric*> finished_photometrics;
    std::vector<std::pair<const Extrinsic*, std::shared_ptr<Extrinsic>>> view_pose_of_camera_pose;
    std::map<const Intrinsic*, Intrinsic> raw_lenses;
    for (const auto& record : context.cameras)
        raw_lenses.emplace(record.intrinsic.get(), *record.intrinsic);

    for (const auto& record : context.cameras) {
        std::shared_ptr<Extrinsic> view_pose;
        for (const auto& [camera_pose, pose] : view_pose_of_camera_pose)
            if (camera_pose == record.extrinsic.get())
                view_pose = pose;
        if (!view_pose) {
            const auto translation = view_position(record.extrinsic->position);
            record.extrinsic->position.x = record.extrinsic->position.y = record.extrinsic->position.z = 0;
            for (const auto& pose : view_poses)
                if (pose->position == translation)
                    view_pose = pose;
            if (!view_pose) {
                view_pose = std::make_shared<Extrinsic>();
                view_pose->position = translation;
                view_pose->orientation = {spatial::rotation::Euler{}, true};
                view_poses.push_back(view_pose);
            }
            view_pose_of_camera_pose.emplace_back(record.extrinsic.get(), view_pose);
        }

        auto camera = std::make_shared<Camera>();
        camera->imagery = std::make_shared<Imagery>();
        camera->imagery->content = imagery::Extern{record.name};
        camera->metadata = Metadata{record.name, ""};
        camera->intrinsic = record.intrinsic;
        camera->extrinsic = record.extrinsic;
        camera->photometric = record.photometric;
        camera->image_plane = {false, 0, 0, 1, 1};
        const bool lens_done = !finished_lenses.insert(record.intrinsic.get()).second;
        const bool photometric_done = !finished_photometrics.insert(record.photometric.get()).second;
        if (lens_done && record.selection) {
            // A crop of its own needs a lens of its own, from the values read.
            camera->intrinsic = std::make_shared<Intrinsic>(raw_lenses.at(record.intrinsic.get()));
            camera->intrinsic->uid = generate_uid();
        } else if (lens_done) {
            camera->intrinsic = std::make_shared<Intrinsic>(*record.intrinsic); // scratch
        }
        if (photometric_done)
            camera->photometric = std::make_shared<Photometric>(*record.photometric); // scratch
        finish_camera(camera, record.width, record.height, record.selection);
        if (lens_done && !record.selection)
            camera->intrinsic = record.intrinsic;
        if (photometric_done)
            camera->photometric = record.photometric;

        auto view = std::make_shared<View>();
        view->intrinsic = master_lens;
        view->extrinsic = view_pose;
        view->camera = camera;
        view->image_plane = {false, 0, 0, 1, 1};
        scene.views.insert(view);
    }
    setup->scenes.insert(std::move(scene));
    return setup;
}

} // namespace

void finish_camera(const std::shared_ptr<Camera>& camera, double width, double height,
                   const boost::optional<image::Plane>& selection)
{
    auto& lens = *camera->intrinsic;
    const auto radial_mask = photometric::mask::Radial{0, 1, 1, 0, {false, 0, 0}};
    if (!camera->photometric)
        camera->photometric = std::make_shared<Photometric>();
    if (selection) {
        const double cx = selection->x, cy = selection->y, cw = selection->width, ch = selection->height;
        lens.fov.ratio = ch / cw;
        // One rule with or without a crop: the shift of the optical centre
        // from the centre of the part shown, in sizes of that part (measured
        // with pano_trafo). The lens offset points up already; the crop's
        // rows count down from the top, the plane's y up from the bottom.
        lens.offset.x = (lens.offset.x + (width * 0.5 - cx - cw * 0.5)) / cw;
        lens.offset.y = (lens.offset.y - (height * 0.5 - cy - ch * 0.5)) / ch;
        lens.shear.x /= cw;
        lens.shear.y /= ch;
        camera->image_plane = {false, cx / width, (height - cy - ch) / height, cw / width, ch / height};
        const double k = cw / width, h = lens.fov.value;
        switch (lens.projection) {
        case Projection::RECTILINEAR: lens.fov.value = 2 * std::atan(std::tan(h * 0.5) * k); break;
        case Projection::EQUIRECTANGULAR: lens.fov.value = k * h; break;
        case Projection::FISHEYE_EQUIDISTANT: lens.fov.value = ((h * 0.5) * k) * 2; break;
        case Projection::FISHEYE_EQUISOLID: lens.fov.value = 4 * std::asin((2 * std::sin(h * 0.25)) * k * 0.5); break;
        case Projection::FISHEYE_STEREOGRAPHIC:
            lens.fov.value = 4 * std::atan((2 * std::tan(h * 0.25)) * k * 0.5);
            break;
        case Projection::NONE: break;
        }
        camera->photometric->mask = radial_mask;
    } else {
        lens.fov.ratio = height / width;
        lens.shear.x /= width;
        lens.shear.y /= height;
        lens.offset.x /= width;
        lens.offset.y /= height;
        switch (lens.projection) {
        case Projection::RECTILINEAR: camera->photometric->mask = photometric::mask::Decay{1.0}; break;
        case Projection::FISHEYE_EQUIDISTANT:
        case Projection::FISHEYE_EQUISOLID:
        case Projection::FISHEYE_STEREOGRAPHIC: camera->photometric->mask = radial_mask; break;
        default: camera->photometric->mask = photometric::mask::Constant{1.0}; break;
        }
    }
    // PanoTools' radius unit is half the smaller side of the whole image,
    // whatever the crop (measured with pano_trafo).
    if (lens.distortion)
        boost::get<optic::distortion::Panotools>(*lens.distortion).radius =
            std::min(width, height) / (selection ? selection->height : height);
    if (camera->metadata) {
        lens.metadata = Metadata{"intrinsic - " + camera->metadata->name, ""};
        camera->extrinsic->metadata = Metadata{"extrinsic - " + camera->metadata->name, ""};
    }
    if (auto* radial = camera->photometric->vignetting_correction
                           ? boost::get<photometric::vignetting_correction::Radial>(
                                 &*camera->photometric->vignetting_correction)
                           : nullptr) {
        // nona centres the correction on the image centre moved by Vx, Vy
        // (pixels, y down) and measures r in half diagonals of the whole
        // image, crop or not; the stage measures from the centre of the part
        // shown, y up, in its half diagonals.
        const double cx = selection ? selection->x : 0, cy = selection ? selection->y : 0;
        const double cw = selection ? selection->width : width, ch = selection ? selection->height : height;
        radial->offset.x = (radial->offset.x + width * 0.5 - cx - cw * 0.5) / cw;
        radial->offset.y = -(radial->offset.y + height * 0.5 - cy - ch * 0.5) / ch;
        const double s2 = (cw * cw + ch * ch) / (width * width + height * height);
        radial->c2 *= s2;
        radial->c4 *= s2 * s2;
        radial->c6 *= s2 * s2 * s2;
    }
    lens.fov.dynamic = false;
    camera->extrinsic->orientation.dynamic = false;
}

std::unique_ptr<Setup> parse(const std::string& text)
{
    return parse(text, [](const std::string& message) { std::cout << message << std::endl; });
}

std::unique_ptr<Setup> parse(const std::string& text, const std::function<void(const std::string&)>& sink)
{
    pto_context context;
    std::string message;
    std::size_t stop = 0;
    try {
        stop = run_pto_grammar(text, context);
        if (stop != text.size())
            throw pto_parse_failure();
        return build(context);
    } catch (const pto_syntax_error& error) {
        // The sink gets the report; the log keeps a trace at Debug.
        log::write_exception(log::Entry(log::Severity::Debug), error);
        message = error.what();
        stop = error.offset;
    } catch (const pto_error& error) {
        log::write_exception(log::Entry(log::Severity::Debug), error);
        stop = context.line_offset;
        message = "line " + std::to_string(line_number(text, stop)) + ": " + error.what();
    } catch (const std::exception& error) {
        log::write_exception(log::Entry(log::Severity::Debug), error);
        message = error.what();
    }
    sink(report(message, text, stop));
    return nullptr;
}

} // namespace tavin::prj::util::pto
