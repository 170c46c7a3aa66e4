// The status of reading one input: which file, which line, how many errors.
//
// How it works: whoever hands a reader its input hands it a ReadStatus too;
// the reader's scanner counts the line ends in it, and every error the
// reader reports is counted in it and carries its file and line. The driver
// keeps one for all the files of a run, so that it stops after reading when
// any file had an error.
//
// Invariants: `errors` only grows while a reader runs; `line` is 0 only
// while a file is being opened (a message then names the file alone); `file` is "" for
// standard input and null for text the system generates itself, which is
// how the readers tell generated text from input (language/parser.h).
#pragma once

#include <string>

namespace velmor {

struct ReadStatus {
    const char* file = nullptr;
    int line = 1;
    int errors = 0;
    // A hint printed, with the file's name, after the first error reported
    // while it is set (then cleared): why the file's text may be wrong.
    const char* firstErrorHint = nullptr;
};

// "FILE: line N" of a line of the status's input ("line N" on standard
// input), "" for generated text.
inline std::string PlaceText(const ReadStatus& status, unsigned line) {
    if (status.file == nullptr)
        return {};
    return (*status.file != '\0' ? std::string(status.file) + ": " : std::string()) + "line " +
           std::to_string(line);
}

// The status of the reading under way, null when nothing is being read.
// Every reader sets it for the duration of its reading
// (language/parser.h, ReadPlaceScope), so that a fault the interning
// tables find while a statement is filed (an arity conflict, found in an
// atom's constructor, which takes no reading) names its place. The one
// piece of a reading that is reached without an argument: the interning
// tables are the process's, and core includes no reader.
inline const ReadStatus* gReadPlace = nullptr;

}  // namespace velmor
