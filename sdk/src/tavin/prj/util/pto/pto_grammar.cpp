/*
 * Turns the text of a PTO script into calls on a pto_context: the rules of pto_grammar recognise
 * the lines and their keys, and semantic actions pass on the values to keep as soon as a key has
 * matched. run_pto_grammar builds the grammar, hands the context down through the rules as
 * inherited attribute _r1 and returns how far it got. An image line runs line_start, then its
 * keys, then end_camera. Where the right side of a `>` is missing the parse throws, whereas a
 * failed `>>` only lets another alternative be tried.
 */
#include "tavin/prj/util/pto/pto_grammar.h"

#include <boost/phoenix/bind/bind_function.hpp>
#include <boost/phoenix/core.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/spirit/include/qi.hpp>

#include "tavin/prj/util/pto/pto_context.h"

namespace tavin::prj::util::pto {
namespace {

namespace qi = boost::spirit::qi;
namespace phx = boost::phoenix;
using It = std::string::const_iterator;

// Blanks and comments. A comment takes the line ends that directly follow
// it, and must end with one.
template <typename Iterator>
struct nano_skipper : qi::grammar<Iterator> {
    nano_skipper() : nano_skipper::base_type(start, "nano skipper")
    {
        line_end = qi::lit("\r\n") | qi::lit('\r') | qi::lit('\n');
        comment = qi::lit('#') >> *(qi::char_ - qi::char_("\r\n")) > +line_end;
        // ASCII classes: a byte above 127 is never blank, where the
        // standard class asserts on it (a UTF-8 file name, say).
        start = qi::ascii::blank | comment;
    }
    qi::rule<Iterator> line_end, comment, start;
};

using Skipper = nano_skipper<It>;

// Marks where a line starts, for reports, and starts an image record.
struct line_start {
    // Points at the grammar's own copy of the text start. A qi::grammar cannot be copied, so the
    // address holds as long as the grammar does.
    const It* begin;
    bool image;
    template <typename Context>
    void operator()(const boost::iterator_range<It>& letter, Context& context, bool&) const
    {
        // Index 0 is the rule's own result; the first inherited attribute, the pto_context&, comes
        // after it.
        pto_context& state = boost::fusion::at_c<1>(context.attributes);
        const auto offset = std::size_t(letter.begin() - *begin);
        if (image)
            inc_camera(state, offset);
        else
            state.line_offset = offset;
    }
};

struct pto_grammar : qi::grammar<It, void(pto_context&), Skipper> {
    explicit pto_grammar(const It& begin) : pto_grammar::base_type(script, "pto script"), begin(begin)
    {
        using qi::_1;
        using qi::_2;
        using qi::_3;
        using qi::_4;
        using qi::_r1;
        using qi::double_;
        using qi::int_;
        using qi::lit;

        eol_token = qi::lexeme[lit("\r\n") | lit('\r') | lit('\n')];
        // Also takes empty lines and then the blanks and comments before the next line. The v, k
        // and c lines match their letter without skipping, so nothing may be left in front of it.
        line_end = eol_token >> *eol_token >> qi::omit[qi::no_skip[*skipper]];
        // Blanks after the opening quote are dropped, later ones belong to the name. Without a
        // closing quote the text is read to its end and the parse throws.
        quoted = qi::no_skip['"' >> qi::omit[*qi::ascii::blank] >> *(qi::char_ - '"') > '"'];
        dropped_text = qi::no_skip[*(qi::char_ - qi::char_("\r\n"))];

        // Panorama line.
        p_groups = (lit('w') >> double_ >> lit('h') >> double_)[phx::bind(&add_p_size, _r1, _1, _2)] ^
                   (lit('f') >> int_)[phx::bind(&add_p_projection, _r1, _1)] ^
                   (lit('v') >> double_)[phx::bind(&add_p_hfov, _r1, _1)] ^ (lit('E') >> double_) ^
                   (lit('R') >> int_) ^
                   (lit('S') >> double_ >> ',' >> double_ >> ',' >> double_ >> ',' >> double_) ^
                   (lit('k') >> int_) ^ qi::lexeme[lit('n') >> '"' > *(qi::char_ - '"') > '"'] ^
                   qi::lexeme[lit('T') >> '"' >> *(qi::char_ - '"') >> '"'] ^
                   qi::lexeme[lit('P') >> '"' >> *(qi::char_ - '"') >> '"'];
        // qi::raw skips blanks before it marks its range, so the offset is that of the letter
        // itself. The action runs before p_groups, so a pto_error from one of the keys is reported
        // at this line.
        p_line = qi::raw[lit('p')][line_start{&this->begin, false}] > p_groups(_r1) > line_end;

        // Image line: every parameter on its own, as a value or a link,
        // in any order.
        auto value_or_link = [&](qi::rule<It, void(pto_context&), Skipper>& rule, const char* key,
                                 const char* link_key, param which) {
            // `v50` matches here and stores 50. For `v=0` the number fails at the `=`, the second
            // alternative starts again at the key, and 0 becomes the index of the linked image.
            rule = (lit(key) >> double_)[phx::bind(&add_i_param_val, _r1, which, _1)] |
                   (lit(link_key) >> int_)[phx::bind(&add_i_param_lnk, _r1, which, _1)];
        };
        value_or_link(k_v, "v", "v=", param::v);
        value_or_link(k_y, "y", "y=", param::y);
        value_or_link(k_p, "p", "p=", param::p);
        value_or_link(k_r, "r", "r=", param::r);
        value_or_link(k_trx, "TrX", "TrX=", param::TrX);
        value_or_link(k_try, "TrY", "TrY=", param::TrY);
        value_or_link(k_trz, "TrZ", "TrZ=", param::TrZ);
        value_or_link(k_a, "a", "a=", param::a);
        value_or_link(k_b, "b", "b=", param::b);
        value_or_link(k_c, "c", "c=", param::c);
        value_or_link(k_d, "d", "d=", param::d);
        value_or_link(k_e, "e", "e=", param::e);
        value_or_link(k_g, "g", "g=", param::g);
        value_or_link(k_t, "t", "t=", param::t);
        value_or_link(k_va, "Va", "Va=", param::Va);
        value_or_link(k_vb, "Vb", "Vb=", param::Vb);
        value_or_link(k_vc, "Vc", "Vc=", param::Vc);
        value_or_link(k_vd, "Vd", "Vd=", param::Vd);
        value_or_link(k_vx, "Vx", "Vx=", param::Vx);
        value_or_link(k_vy, "Vy", "Vy=", param::Vy);
        // Unlike the other links, `f=` without an integer throws at once, at the place of the
        // missing number.
        k_f = (lit('f') >> int_)[phx::bind(&add_i_param_val, _r1, param::f, _1)] |
              (lit("f=") > int_)[phx::bind(&add_i_param_lnk, _r1, param::f, _1)];
        // Read and dropped: exposure, response, stack, jitter and flat-field
        // keys.
        auto dropped_key = [&](qi::rule<It, Skipper>& rule, const char* key, const char* link_key) {
            rule = (lit(link_key) >> int_) | (lit(key) >> double_);
        };
        dropped_key(d_tpy, "Tpy", "Tpy=");
        dropped_key(d_tpp, "Tpp", "Tpp=");
        dropped_key(d_eev, "Eev", "Eev=");
        dropped_key(d_er, "Er", "Er=");
        dropped_key(d_eb, "Eb", "Eb=");
        dropped_key(d_ra, "Ra", "Ra=");
        dropped_key(d_rb, "Rb", "Rb=");
        dropped_key(d_rc, "Rc", "Rc=");
        dropped_key(d_rd, "Rd", "Rd=");
        dropped_key(d_re, "Re", "Re=");
        dropped_key(d_j, "j", "j=");
        d_vm = (lit("Vm=") >> int_) | (lit("Vm") >> int_);
        d_vf = qi::lexeme[lit("Vf") >> '"' >> *(qi::char_ - '"') >> '"'];

        // Each operand matches at most once, in any order. A repeated key, as in `v50 v60`, or an
        // unknown one ends the list, and i_line then throws where it expects the line end. The
        // size action sits on the whole group, so `w100` without an `h` stores nothing.
        i_groups = (lit('w') >> int_ >> lit('h') >> int_)[phx::bind(&add_i_size_val, _r1, _1, _2)] ^ k_f(_r1) ^
                   k_v(_r1) ^ k_y(_r1) ^ k_p(_r1) ^ k_r(_r1) ^ k_trx(_r1) ^ k_try(_r1) ^ k_trz(_r1) ^ k_a(_r1) ^
                   k_b(_r1) ^ k_c(_r1) ^ k_d(_r1) ^ k_e(_r1) ^ k_g(_r1) ^ k_t(_r1) ^ k_va(_r1) ^ k_vb(_r1) ^
                   k_vc(_r1) ^ k_vd(_r1) ^ k_vx(_r1) ^ k_vy(_r1) ^
                   (lit('S') >> int_ >> ',' >> int_ >> ',' >> int_ >> ',' >> int_)
                       [phx::bind(&add_i_selection_val, _r1, _1, _2, _3, _4)] ^
                   (qi::lexeme[lit('n') >> quoted])[phx::bind(&add_i_img_val, _r1, _1)] ^ d_tpy ^ d_tpp ^ d_eev ^ d_er ^ d_eb ^ d_ra ^ d_rb ^ d_rc ^ d_rd ^ d_re ^ d_j ^ d_vm ^ d_vf;
        // Keys come in any order, so end_camera has to wait until the list is over. It runs before
        // the line end is checked: a line with a bad tail throws only after its record was
        // completed.
        i_line = qi::raw[lit('i')][line_start{&this->begin, true}] > i_groups(_r1) >
                 qi::eps[phx::bind(&end_camera, _r1)] > line_end;

        m_line = lit('m') >> *(qi::char_ - qi::char_("\r\n")) > line_end;
        // Read without the skipper, so a `#` in the rest of the line is dropped text and not a
        // comment that would take the line end with it.
        v_line = qi::no_skip[lit('v') >> dropped_text] > line_end;
        k_line = qi::no_skip[lit('k') >> dropped_text] > line_end;
        c_line = qi::no_skip[lit('c') >> dropped_text] > line_end;

        // Each kind of line forms one unbroken block, and the blocks may come in any order: with
        // `i`, `i`, `v`, `i` the parse stops before the last `i`. `*eol_token` also matches
        // nothing, so this rule can throw but does not return false.
        script = (p_line(_r1) ^ +i_line(_r1) ^ m_line ^ +v_line ^ +k_line ^ +c_line) | *eol_token;
    }

    // A copy, because phrase_parse moves the caller's iterator forward while offsets must still
    // count from the start.
    It begin;
    Skipper skipper;
    // Qi expressions hold the rules they name by reference, so these have to be members that live
    // as long as the grammar.
    qi::rule<It, Skipper> eol_token, line_end, m_line, v_line, k_line, c_line;
    qi::rule<It, Skipper> d_tpy, d_tpp, d_eev, d_er, d_eb, d_ra, d_rb, d_rc, d_rd, d_re, d_j, d_vm, d_vf;
    qi::rule<It> dropped_text;
    qi::rule<It, std::string()> quoted;
    qi::rule<It, void(pto_context&), Skipper> script, p_line, p_groups, i_line, i_groups;
    qi::rule<It, void(pto_context&), Skipper> k_f, k_v, k_y, k_p, k_r, k_trx, k_try, k_trz, k_a, k_b, k_c, k_d,
        k_e, k_g, k_t, k_va, k_vb, k_vc, k_vd, k_vx, k_vy;
};

} // namespace

// Actions write while the text is being read and nothing takes their work back: after an early
// stop or an exception, `context` holds what was read up to there.
std::size_t run_pto_grammar(const std::string& text, pto_context& context)
{
    It first = text.begin();
    const It last = text.end();
    const pto_grammar grammar(first);
    const Skipper skipper;
    try {
        // The result is ignored because it is true even when nothing matched; the position of
        // `first` tells how much was read. phx::ref makes the actions write to the caller's
        // context.
        qi::phrase_parse(first, last, grammar(phx::ref(context)), skipper);
        qi::parse(first, last, *skipper);
    } catch (const qi::expectation_failure<It>& failure) {
        throw pto_syntax_error(std::size_t(failure.first - text.begin()));
    }
    return std::size_t(first - text.begin());
}

} // namespace tavin::prj::util::pto
