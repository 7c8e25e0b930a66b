#pragma once

#include <string>
#include <string_view>

namespace qav1 {

// A file name as it is shown in a line of text. A name with control characters (a line
// end, an escape sequence, C0, DEL or C1) is quoted as `ls` quotes it for a shell: in
// single quotes, each control character or byte that is not UTF-8 written as $'\n' or
// $'\033', so that it can neither break the line nor drive the terminal. Any other name is
// shown as it is.
std::string QuotedName(std::string_view name);

}  // namespace qav1
