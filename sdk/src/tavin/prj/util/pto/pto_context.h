#pragma once
// tavin::prj::util::pto::pto_context: the parse state of one PTO import.
// The grammar hands every key it reads to an action here; the actions keep
// the panorama line's values and one record per image line. Each image
// key is kept per parameter, as a value or as a link to an earlier image,
// and an image line is turned into model nodes when it ends
// (end_camera): a link copies image N's value of that parameter, and a
// record shares image N's node only when every parameter of that node kind
// links to N.
//
// Actions refuse what no setup can be built from (a link to a missing
// image, a number that is not finite, a size ≤ 0, an empty crop, a
// projection code outside the tables) by throwing pto_error; the import
// reports it with the line. Not thread-safe: one context per import.

#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "tavin/prj/model/extrinsic.h"
#include "tavin/prj/model/image.h"
#include "tavin/prj/model/intrinsic.h"
#include "tavin/prj/model/photometric.h"

namespace tavin::prj::util::pto {

// A script the grammar accepted but no setup can be built from.
class pto_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The image parameters that may be given as a value or as a link.
enum class param : std::size_t {
    f, v, y, p, r, TrX, TrY, TrZ, a, b, c, d, e, g, t, Va, Vb, Vc, Vd, Vx, Vy, count
};
constexpr std::size_t param_count = static_cast<std::size_t>(param::count);

// The projection codes; an empty result is a code outside the table.
boost::optional<model::optic::Projection> p_line_projection(int code);
boost::optional<model::optic::Projection> i_line_projection(int code);

struct pto_camera {
    std::string name;
    double width = 1.0;
    double height = 1.0;
    std::shared_ptr<model::Intrinsic> intrinsic = std::make_shared<model::Intrinsic>();
    std::shared_ptr<model::Extrinsic> extrinsic = std::make_shared<model::Extrinsic>();
    // The crop in pixels: x, y, width, height (squared for circular
    // fisheyes only).
    boost::optional<model::image::Plane> selection;
    std::shared_ptr<model::Photometric> photometric = std::make_shared<model::Photometric>();

    // Offset of the line's "i" in the text, for reports.
    std::size_t offset = 0;
    // What the line gave, per parameter; resolved holds the values after
    // links were followed (set by end_camera).
    std::array<boost::optional<double>, param_count> values;
    std::array<int, param_count> links;
    std::array<double, param_count> resolved{};
    boost::optional<std::array<int, 4>> crop; // left, right, top, bottom

    pto_camera() { links.fill(-1); }
};

struct pto_context {
    double width = 0;
    double height = 0;
    model::Intrinsic intrinsic;
    std::vector<pto_camera> cameras;
    // Offset of the line being read, for reports.
    std::size_t line_offset = 0;
};

// Panorama line.
void add_p_size(pto_context& context, double width, double height);
void add_p_projection(pto_context& context, int code);
void add_p_hfov(pto_context& context, double degrees);

// Image line: inc_camera starts the record, the others fill it, end_camera
// turns it into nodes.
void inc_camera(pto_context& context, std::size_t offset);
void add_i_size_val(pto_context& context, double width, double height);
void add_i_param_val(pto_context& context, param key, double value);
void add_i_param_lnk(pto_context& context, param key, int index);
void add_i_selection_val(pto_context& context, int left, int right, int top, int bottom);
void add_i_img_val(pto_context& context, const std::string& name);
void end_camera(pto_context& context);

} // namespace tavin::prj::util::pto
