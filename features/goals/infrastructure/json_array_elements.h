#pragma once
// Splits the text of a JSON array into the texts of its elements without
// decoding them, so a large stored array can be decoded in parts at once.
#include <string_view>
#include <vector>

namespace verdane {

// The elements of the array that is the whole `text` (blanks around it
// allowed), each without its surrounding blanks. Throws FormatException when
// the text is no array or its brackets, braces or strings do not close; the
// elements themselves are not checked.
std::vector<std::string_view> jsonArrayElements(std::string_view text);

}  // namespace verdane
