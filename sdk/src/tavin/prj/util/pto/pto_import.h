#pragma once
// tavin::prj::util::pto::parse: builds a projection setup from the text of
// a PanoTools project script (PTO). One scene shows every image line as a
// view through the panorama's lens; each view looks at its own camera with
// the image's lens, pose, crop and vignetting correction. A script that
// does not parse, or from which no setup can be built, gives a report to a
// sink and no setup. Pure apart from the sink; any thread.

#include <functional>
#include <memory>
#include <string>

#include <boost/optional.hpp>

#include "tavin/prj/model/camera.h"
#include "tavin/prj/model/image.h"
#include "tavin/prj/model/setup.h"

namespace tavin::prj::util::pto {

// Reports to standard output, followed by a line end.
std::unique_ptr<model::Setup> parse(const std::string& text);

// Returns the setup, or null after calling `sink` once with the failure
// report. `sink` must hold a target; an exception it throws leaves parse.
std::unique_ptr<model::Setup> parse(const std::string& text, const std::function<void(const std::string&)>& sink);

// Fits a new camera to its image of width × height pixels and its crop
// (pixels): lens shift and plane in the camera's units, field of view of
// the crop, mask of the lens kind. Writes the camera's nodes in place, so
// a node shared by several cameras is to be finished once (parse does).
void finish_camera(const std::shared_ptr<model::Camera>& camera, double width, double height,
                   const boost::optional<model::image::Plane>& selection);

} // namespace tavin::prj::util::pto
