// Forms: label formats that the printer stores under a name and recalls.
#pragma once

#include <cstddef>
#include <string_view>

namespace lqrx {

// Where the store line goes in the content of a form file, searched from the
// end: at the quantity line ("Q" after LF, then a digit) in front of the last
// print line ("E" between LF and CR); at that print line when there is no
// quantity line; else behind the last CR LF; else behind the whole content.
// Never reads outside `content`.
std::size_t StoreLinePlace(std::string_view content);

}  // namespace lqrx
