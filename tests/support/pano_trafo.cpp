/*
 * Writes the script and the points to a temporary directory, runs pano_trafo on them and reads its
 * output back as pairs of numbers.
 */
#include "support/pano_trafo.h"

#include <sstream>

#include <gtest/gtest.h>

#include "support/command.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace tavin::test {

std::vector<Pano_pixel> pano_trafo(const std::string& pto, const std::vector<Pano_pixel>& pano, int image)
{
    Temp_dir dir;
    write_file_bytes(dir / "setup.pto", pto);
    std::ostringstream input;
    // 17 significant digits carry a double through text unchanged.
    input.precision(17);
    for (const auto& p : pano)
        input << p.x << ' ' << p.y << '\n';
    write_file_bytes(dir / "points.txt", input.str());
    int status = 0;
    const std::string output = run_command("timeout 60 pano_trafo -r '" + (dir / "setup.pto").string() + "' " +
                                               std::to_string(image) + " < '" + (dir / "points.txt").string() + "'",
                                           status);
    // A failed or timed-out run is reported here without ending the test.
    EXPECT_EQ(status, 0);
    std::istringstream lines(output);
    std::vector<Pano_pixel> result;
    // Reading stops at the first text that is not a number.
    for (Pano_pixel p; lines >> p.x >> p.y;)
        result.push_back(p);
    return result;
}

} // namespace tavin::test
