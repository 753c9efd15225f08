// The stream of one label printed with K_Print_Out(1, 1, 1, 1): the queued
// system commands, the label start, the header lines, the size record, the
// field records and the trailer.
#pragma once

#include <string>
#include <string_view>

namespace lqrxtest {

inline std::string LabelWith(std::string_view fields, std::string_view header = "", std::string_view queued = "") {
    std::string label(queued);
    label.append("\x02L\r\n").append(header).append("D11\r\n").append(fields).append("^01\r\nQ0001\r\nE\r\n");
    return label;
}

}  // namespace lqrxtest
