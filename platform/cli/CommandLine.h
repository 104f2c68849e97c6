#pragma once
// --help and --version, answered alike by the program and every tool: the help text or
// "NAME VERSION" on standard output.

#include <string_view>

namespace yvo::cli {

// The package's version, as the build names it.
std::string_view version();

// When an argument is --help (or -h) or --version, prints the help text or the version line and
// returns true: the caller then exits with 0. Otherwise prints nothing and returns false.
bool answeredHelpOrVersion(int argc, char** argv, std::string_view name, std::string_view help);

} // namespace yvo::cli
