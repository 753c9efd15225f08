// Closing a label and writing the job, shared by the printing exports.
#pragma once

#include <string_view>

namespace lqrx {

// Result of CloseLabel besides 0 (all written) and 1000 (short write): the
// lead and size record do not fit the line or the label header, or copies
// or amount do not fit the trailer's fields; nothing was changed.
constexpr int kCloseLabelDoesNotFit = -1;

// Closes the label: lead and the size record into the label header, header,
// fields and trailer behind the queued data, one write of the whole job
// buffer. The label header and fields are then emptied for the next label.
// On a complete write the job buffer is emptied too; on a short write (1000)
// the label stays in it, kept with every earlier label the port did not take
// whole, and goes out ahead of the next label (labels the port took whole
// leave it). A print that repeats the kept one with nothing new sends the
// kept job alone. 3070 when the job buffer cannot grow: nothing changes and
// nothing is written.
// The caller checks width, height, copies (1..9999) and amount (1..99)
// under its own codes; a value the records cannot hold is refused here too.
int CloseLabel(int width, int height, int copies, int amount, std::string_view lead);

}  // namespace lqrx
