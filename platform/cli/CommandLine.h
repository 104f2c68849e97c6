#pragma once
// The one way the program and every tool read their command line. Each describes itself once, as a
// Program: its synopsis, description, options, arguments, exit status and examples. From that one
// description come the parsing (unknown options refused), the --help text, the version line and the
// manual page (docs/man is generated from it at build time, through the undocumented --manual-page).

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace yvo::cli {

// The package's version, as the build names it.
std::string_view version();

struct Option {
    std::string_view name;  // "--clients"
    std::string_view value; // what it takes, "N"; empty for a flag
    std::string_view help;  // one or more sentences
};

struct Example {
    std::string_view caption; // may be empty
    std::string_view command;
};

struct Program {
    std::string_view name{};
    std::string_view summary{};               // the manual page's NAME line: "write a demo billing file"
    std::vector<std::string_view> synopsis{}; // each a way to call it, without the name
    std::string_view description{};           // paragraphs, separated by an empty line
    std::vector<Option> options{};            // besides --help and --version
    int minArguments = 0;                     // arguments that are not options
    int maxArguments = 0;                     // -1: any number
    std::string_view exitStatus{};
    std::vector<Example> examples{};
    std::vector<std::string_view> seeAlso{}; // other manual pages of section 1
};

// A wrong command line; the message names what is wrong, e.g. "unknown option --bogus".
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Arguments {
public:
    bool isSet(std::string_view option) const { return m_values.count(std::string(option)) != 0; }
    // The value of an option given (the last one when given again); empty when not given.
    std::string value(std::string_view option) const;
    // The arguments that are not options, in order.
    const std::vector<std::string>& arguments() const { return m_arguments; }

private:
    friend Arguments parse(const Program& program, int argc, char** argv);
    std::map<std::string, std::string, std::less<>> m_values;
    std::vector<std::string> m_arguments;
};

// When an argument is --help (or -h), --version or --manual-page, prints the help text, the line
// "NAME VERSION" or the manual page on standard output and returns true: the caller then exits with
// 0. Otherwise prints nothing and returns false.
bool answeredHelpOrVersion(const Program& program, int argc, char** argv);

// Reads the options ("--name value" or "--name=value") and the other arguments; everything after
// "--" is an argument. Throws UsageError for an unknown option, an option without its value, a flag
// given one, and too few or too many arguments.
Arguments parse(const Program& program, int argc, char** argv);

// Prints "NAME: MESSAGE; usage: NAME SYNOPSIS" as one line on standard error and returns 2, the exit
// status of a wrong command line.
int usageFailure(const Program& program, const UsageError& error);

std::string helpText(const Program& program);
std::string manualPage(const Program& program);

} // namespace yvo::cli
