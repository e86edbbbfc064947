#pragma once
// tavin::prj::util::pto::run_pto_grammar: reads a PTO script into a parse
// state. The grammar (pto_grammar with its skipper nano_skipper, Boost
// Spirit Qi) stays in its one translation unit; it is heavy to compile.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tavin::prj::util::pto {

struct pto_context;

// A line that started but whose remaining parts are missing.
class pto_syntax_error : public std::runtime_error {
public:
    pto_syntax_error(std::size_t offset)
        : std::runtime_error("boost::spirit::qi::expectation_failure"), offset(offset)
    {
    }
    std::size_t offset; // where the expected part is missing
};

// Runs the script rule over the whole text, filling `context`, then skips
// blanks, comments and line ends. Returns the offset reached: the text's
// size when the whole text is a script. Throws pto_syntax_error, and
// pto_error from the actions.
std::size_t run_pto_grammar(const std::string& text, pto_context& context);

} // namespace tavin::prj::util::pto
