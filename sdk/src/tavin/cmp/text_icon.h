#pragma once

#include <string>

namespace tavin::cmp {

// An SVG document (512 by 512, dark square, near-white label) showing a
// short label made from the text: the text itself when it has at most 4
// characters; else, split at every blank, the first 3 characters and a full
// stop for a single word, or the first character of every word. Characters
// are UTF-8 code points. The label is XML-escaped, so any text gives a
// well-formed document.
std::string make_text_icon(const std::string& text);

} // namespace tavin::cmp
