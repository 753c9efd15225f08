// lqrx-render's options: the one list its parser accepts and its --help
// prints (the tests check the manual page against it too).
#pragma once

namespace lqrxrender {

// One row per option. Rows are filled by position, so reordering these fields would silently shift
// the strings, which all have the same type. The pointers refer to string literals, so nothing is
// owned or freed.
struct OptionEntry {
    // Includes the leading dashes. The short form -h has no row of its own and appears only in the
    // help text of --help.
    const char* name;
    // Text for the reader, not a pattern: "203|300" lists choices and "[HOST:]PORT" marks an
    // optional part.
    const char* value;    // what follows it on the command line, nullptr for none
    // Null exactly where value is null, so a flag such as --once has neither.
    const char* example;  // a value the parser accepts, for the tests
    // Ranges and defaults are only prose here, so a changed limit must be changed in this text
    // too.
    const char* help;     // lines after the first begin with two spaces
};

// There is no terminating row, so loop over the array's size rather than looking for a null name.
// Adjacent literals join into one string: a comma lost after an example would glue the help onto
// it and leave help null. The --width example is four inches at 203 dpi, 4 x 203 = 812 dots.
inline constexpr OptionEntry kOptions[] = {
    {"--out", "DIR", "out", "where the pictures go (default: the current directory)"},
    {"--dpi", "203|300", "300", "printer resolution (default 203)"},
    {"--width", "DOTS", "812", "label width, 1 to 16384 (default four inches)"},
    {"--summary", nullptr, nullptr, "also write a text summary beside each picture and print it"},
    {"--max-copies", "N", "5", "pictures per label format at most, 1 to 1000000 (default 100)"},
    {"--max-labels", "N", "5",
     "pictures per stream (file, connection or writer) at most\n"
     "  (default 1000); the labels beyond are read, not drawn"},
    {"--max-memory", "SIZE", "64M",
     "memory budget of a stream, in bytes or with K, M or G,\n"
     "  from 1M to 1024G (default 256M): the record waited for,\n"
     "  a record other than a picture at most 64 MB, the label being\n"
     "  read and the labels not yet drawn; a stream past it is\n"
     "  refused with a note and the rest of it is not read. The\n"
     "  printer's memory (graphics, forms, soft fonts, kept for\n"
     "  all streams) holds at most the same; what does not fit\n"
     "  is not stored (\"memory full\"). Pictures larger than a\n"
     "  third of it, in pixels, are refused and skipped; the\n"
     "  field images of one label drawn hold at most as many\n"
     "  pixels as it has bytes (and at most 256 M pixels)"},
    {"--listen", "[HOST:]PORT", "127.0.0.1:0",
     "act as a network printer (raw TCP, like port 9100); the host\n"
     "  is 127.0.0.1 when only a port is given; the port is a number\n"
     "  from 0 to 65535 (0 picks a free port and prints it).\n"
     "  Connections are served at once, each with its own stream,\n"
     "  all of them with the one printer's memory and settings"},
    {"--allow-remote", nullptr, nullptr,
     "let --listen take an address other than a loopback one"},
    {"--max-connections", "N", "8",
     "connections served at once, 1 to 4096 (default 512); more\n"
     "  wait in the listen queue until one ends"},
    {"--idle-timeout", "S", "5",
     "a connection or FIFO writer that sends nothing for S\n"
     "  seconds is closed, 0 to 86400 (default 30; 0: never)"},
    {"--fifo", "PATH", "printer",
     "read streams from a named pipe, creating it if needed;\n"
     "  one writer after another"},
    {"--once", nullptr, nullptr, "stop after the first connection or writer"},
    {"--version", nullptr, nullptr, "print the version and stop"},
    {"--help", nullptr, nullptr, "print this help and stop (also -h)"},
};

}  // namespace lqrxrender
