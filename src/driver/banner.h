// Start-up banner, licence and usage texts of the command line.
//
// How it works: printLogo writes one banner line (build tag, build date and
// compiler) on standard output; under -v the first three paragraphs of the
// licence follow it without the empty lines between them.  printUsage
// writes the "usage:" line on the stream it is given; the short form adds
// the "-help" hint on standard output, the full form lists every option
// group on the given stream.
//
// Invariants:
//  - every text here is byte-exact output of the program (trailing blanks
//    included); tests compare it character by character.
#pragma once

#include <ostream>

namespace velmor::driver {

// The licence text: four paragraphs separated by one empty line each.
extern const char* const LicenseText;

// Writes the banner (with `prefix` before it) on standard output; returns
// standard output.  `verbose` adds the licence paragraphs of -v.
std::ostream& printLogo(const char* prefix, bool verbose);

// Writes the usage text.  `full` selects the option list of -help; the
// short form ends with the hint line, which always goes to standard output.
std::ostream& printUsage(std::ostream& stream, bool full, const char* whoAmI);

}  // namespace velmor::driver
