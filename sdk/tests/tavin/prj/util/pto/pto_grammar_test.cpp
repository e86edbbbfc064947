// The script grammar as a table of snippets: accepted or not, and where a
// refused one stops.
#include "tavin/prj/util/pto/pto_grammar.h"

#include <string>

#include <gtest/gtest.h>

#include "tavin/prj/util/pto/pto_context.h"

namespace tavin::prj::util::pto {
namespace {

constexpr std::size_t all = std::string::npos;

// The offset the grammar stops at (the text's size when accepted), with
// -1 standing for an action's refusal.
long stop_of(const std::string& text, std::string* message = nullptr)
{
    pto_context context;
    try {
        return long(run_pto_grammar(text, context));
    } catch (const pto_syntax_error& error) {
        return long(error.offset);
    } catch (const pto_error& error) {
        if (message)
            *message = error.what();
        return -1;
    }
}

TEST(PtoGrammar, AcceptsOrStopsWhereExpected)
{
    const std::string hugin_i = "i w40 h30 f0 v50 Ra0 Rb0 Rc0 Rd0 Re0 Eev0 Er1 Eb1 r0 p0 y0 TrX0 TrY0 TrZ0 Tpy0 "
                                "Tpp0 j0 a0 b0 c0 d0 e0 g0 t0 Va1 Vb0 Vc0 Vd0 Vx0 Vy0  Vm5 n\"a.ppm\"\n";
    struct {
        std::string text;
        std::size_t stop; // `all` for an accepted text
    } cases[] = {
        {"", all},
        {"# only a comment\n  \n\n", all},
        {"\np w10 h10\n", 1},                  // an empty first line
        {"i w1 h1\n", all},                    // no panorama line
        {"p w10.5 h10\n", all},                // p-line sizes are reals
        {"i w10.5 h10\n", 2},                  // i-line sizes are integers
        {"i w1 h1", 7},                        // the last line needs its line end
        {"i w1 h1\n# trailing comment", 26},   // so does a comment
        {"i w1 h1 # c\ni w1 h1\n", 12},        // the comment took the line end
        {"i w1 h1 # c\n  \ni w1 h1\n", all},   // a line of blanks gives it back
        {"i w1 h1\r\ni w2 h2\ri w3 h3\n", all},
        {"i w1 h1\n\n# c\ni w1 h1\n", all},   // one block
        {"i w1 h1\nv a0\ni w1 h1\n", 13},      // a closed block does not reopen
        {"p w1 h1\np w1 h1\n", 8},             // one p-line only
        {"q w1 h1\n", 0},
        {"i w1 h1 y1 p2 r3\n", all},
        {"i w1 h1 r3 p2 y1\n", all},           // rotation keys in any order
        {"i w1 h1\ni w1 h1 y=0 p2 r=0\n", all}, // links per parameter
        {"i w1 h1 v=x\n", 8},                  // the field-of-view link needs an integer
        {"i w1 h1 f=x\n", 10},                 // and the projection link at once
        {"i w1 h1 v10 v20\n", 12},             // a key given twice
        {"i w12345678901 h1\n", 2},            // outside 32 bits
        {"i w1 h1 V10\n", 8},                  // keys are case-sensitive
        {"p w1 h1 n\"a\" T\"b\" P\"c\"\n", all},
        {"p w1 h1 n\"abc\n", 14},              // the n value needs its closing quote
        {"m i0 # the rest\n", all},
        {hugin_i, all},
        {"p f2 w3000 h1500 v360  k0 E0 R0 n\"TIFF_m c:LZW r:CROP\"\nm i0\n\n" + hugin_i + "\nv Ra0\nv\n\n", all},
        {"i w1 h1 Vf\"flat.tif\" S1,2,3,4\n", all},
        {"i w1 h1 n\"Bild_\xC3\xA4.tif\"\n", all}, // bytes above 127 in a name
        {"i w1 h1\xB3\n", 7},                  // and none is a blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stop_of(c.text), c.stop == all ? long(c.text.size()) : long(c.stop));
    }
}

TEST(PtoGrammar, ActionsRefuseWhatNoSetupCanBeBuiltFrom)
{
    struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"i w1 h1 f7\n", "image projection not supported: f7"},
        {"p f9 w1 h1\n", "panorama projection not supported: f9"},
        {"i w1 h1 v=1\n", "link to a missing image: v=1"},
        {"i w1 h1\ni w1 h1 a=-1\n", "link to a missing image: a=-1"},
        {"i w1 h1 vnan\n", "number not finite: vnan"},
        {"i w1 h1 yinf\n", "number not finite: yinf"},
        {"p w0 h10\n", "panorama size not positive: w0.000000 h10.000000"},
        {"i w-1 h1\n", "image size not positive: w-1 h1"},
        {"i w1 h1 S10,10,0,5\n", "empty crop: S10,10,0,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string message;
        EXPECT_EQ(stop_of(c.text, &message), -1);
        EXPECT_EQ(message, c.message);
    }
}

} // namespace
} // namespace tavin::prj::util::pto
