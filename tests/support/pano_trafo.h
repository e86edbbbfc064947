#pragma once
// Maps panorama pixels into one image of a PTO script with Hugin's
// pano_trafo -r, the oracle of the projection tests.

#include <string>
#include <vector>

namespace tavin::test {

struct Pano_pixel {
    double x, y;
};

// The image pixels of `pano` in image `image`; an empty result when
// pano_trafo fails (a test failure is added).
std::vector<Pano_pixel> pano_trafo(const std::string& pto, const std::vector<Pano_pixel>& pano, int image = 0);

} // namespace tavin::test
