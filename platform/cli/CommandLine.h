#pragma once
// --help and --version, answered alike by the program and every tool: the help text or
// "NAME VERSION" on standard output.

#include <initializer_list>
#include <string_view>

namespace yvo::cli {

// The package's version, as the build names it.
std::string_view version();

// When an argument is --help (or -h) or --version, prints the help text or the version line and
// returns true: the caller then exits with 0. Otherwise prints nothing and returns false.
bool answeredHelpOrVersion(int argc, char** argv, std::string_view name, std::string_view help);

// The first argument that is an option (it starts with "-" and is not "-" alone) and not one of
// known; empty when there is none. Arguments after "--" are never options. A program that takes
// arguments other than options (a file) reads them itself.
std::string_view unknownOption(int argc, char** argv, std::initializer_list<std::string_view> known);

} // namespace yvo::cli
