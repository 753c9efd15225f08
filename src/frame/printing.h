// Closing a label and writing the job, shared by the printing exports.
#pragma once

#include <string_view>

namespace lqrx {

// Result of CloseLabel besides 0 (all written) and 1000 (short write): the
// lead and size record do not fit the line or the label header; nothing
// was changed.
constexpr int kCloseLabelDoesNotFit = -1;

// Closes the label: lead and the size record into the label header, header,
// fields and trailer behind the queued data, one write of the whole job
// buffer. On a complete write the buffers are emptied for the next label;
// on a short write (1000) everything stays for a later print. 3070 when the
// job buffer cannot grow: nothing changes and nothing is written.
// The caller has checked width, height, copies and amount.
int CloseLabel(int width, int height, int copies, int amount, std::string_view lead);

}  // namespace lqrx
