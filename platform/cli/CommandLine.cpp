/*
 * Turns one Program description into everything the command line needs: parsed options and
 * arguments, a one-line usage error, the --help text and a roff manual page. A caller runs
 * answeredHelpOrVersion before parse, because parse looks options up only in program.options and
 * so refuses --help, -h, --version and --manual-page as unknown. The help text and the manual page
 * both list a copy of the options with kHelp and kVersion appended, so a Program never lists them
 * itself.
 */
#include "platform/cli/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace yvo::cli {

namespace {

const Option kHelp{"--help", "", "Print this text and exit."};
const Option kVersion{"--version", "", "Print the version and exit."};

// A linear search by exact name, with null when no option matches. For "--out=x" the caller passes
// only "--out".
const Option* findOption(const Program& program, std::string_view name) {
    const auto found = std::find_if(program.options.begin(), program.options.end(),
                                    [&](const Option& option) { return option.name == name; });
    return found == program.options.end() ? nullptr : &*found;
}

// Writes the exact bytes of the view with no terminator needed and no newline added.
void write(std::string_view text, std::FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// For example, {"--clients", "N"} gives "--clients N", and a flag gives just its name.
std::string optionHead(const Option& option) {
    std::string head(option.name);
    if (!option.value.empty())
        head += " " + std::string(option.value);
    return head;
}

// Text for roff: a backslash and a minus written as roff takes them, and a line that would start
// with a control character kept as text.
std::string roff(std::string_view text) {
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        // The zero-width escape "\&" before a leading '.' or '\'' stops roff from reading the line
        // as a request.
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        // The start of the text counts as a line start, and so does each character after '\n'.
        lineStart = c == '\n';
    }
    return out;
}

// Paragraphs separated by an empty line, each as roff text after a paragraph break.
std::string roffParagraphs(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    // Using <= makes an empty text, or one ending in "\n\n", still give one empty paragraph. For
    // "a\n\nb" the output is "a\n" and then ".PP\nb\n", after which start is 6 and exceeds the
    // size of 4.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find("\n\n", start), text.size());
        if (!out.empty())
            out += ".PP\n";
        out += roff(text.substr(start, end - start)) + "\n";
        start = end + 2;
    }
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    // Each char goes through unsigned char, because std::toupper is undefined for negative values.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

} // namespace

std::string_view version() {
    return YVO_VERSION;
}

std::string Arguments::value(std::string_view option) const {
    const auto found = m_values.find(option);
    // An option that was not given and one given with an empty value both return "". Use isSet to
    // tell them apart.
    return found == m_values.end() ? std::string() : found->second;
}

bool answeredHelpOrVersion(const Program& program, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Scanning stops at "--", so a "--help" after it stays an ordinary argument. Otherwise the
        // first of these options that appears wins.
        if (argument == "--")
            return false;
        if (argument == "--help" || argument == "-h") {
            write(helpText(program), stdout);
            return true;
        }
        if (argument == "--version") {
            // The "%.*s" format is used because string_views need not be null-terminated.
            std::printf("%.*s %.*s\n", int(program.name.size()), program.name.data(), int(version().size()),
                        version().data());
            return true;
        }
        if (argument == "--manual-page") {
            write(manualPage(program), stdout);
            return true;
        }
    }
    return false;
}

Arguments parse(const Program& program, int argc, char** argv) {
    Arguments result;
    bool onlyArguments = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // An empty argument, a lone "-" and anything after "--" are all taken as plain arguments.
        if (onlyArguments || argument.size() < 2 || argument.front() != '-') {
            result.m_arguments.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyArguments = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const Option* option = findOption(program, name);
        if (!option)
            throw UsageError("unknown option " + std::string(name));
        std::string value;
        // A flag written with '=' is refused. A valued option takes the text after '=' (which may
        // be empty), or else the next argv even when it starts with '-'.
        if (option->value.empty()) {
            if (equals != std::string_view::npos)
                throw UsageError(std::string(name) + " takes no value");
        } else if (equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            throw UsageError(std::string(name) + " needs a value (" + std::string(option->value) + ")");
        }
        // When an option is repeated, the last value wins. A flag is stored with an empty value so
        // that isSet sees it.
        result.m_values[std::string(name)] = std::move(value);
    }
    const int count = int(result.m_arguments.size());
    // A maxArguments of -1 turns this check off. With a maximum of 1 and the arguments "a b c",
    // the message names "c".
    if (count > program.maxArguments && program.maxArguments >= 0)
        throw UsageError(program.maxArguments == 0
                             ? "unexpected argument \"" + result.m_arguments.front() + "\""
                             : "unexpected argument \"" + result.m_arguments.back() + "\"");
    if (count < program.minArguments)
        throw UsageError(count == 0 ? "no arguments" : "too few arguments");
    return result;
}

int usageFailure(const Program& program, const UsageError& error) {
    // Only the first synopsis form is shown, with its line breaks turned into spaces so the
    // message stays on one line.
    std::string synopsis(program.synopsis.front());
    std::replace(synopsis.begin(), synopsis.end(), '\n', ' ');
    const std::string line = std::string(program.name) + ": " + error.what() +
                             "; usage: " + std::string(program.name) + " " + synopsis + "\n";
    write(line, stderr);
    return 2;
}

std::string helpText(const Program& program) {
    std::string text;
    const std::string name(program.name);
    // "Usage: NAME ...", further ways and continuation lines under the first.
    const std::string indent(std::string_view("Usage: ").size() + name.size() + 1, ' ');
    for (std::size_t i = 0; i < program.synopsis.size(); ++i) {
        // There is no space after the name when that synopsis form is empty.
        text += (i == 0 ? "Usage: " : "       ") + name + (program.synopsis[i].empty() ? "" : " ");
        for (const char c : program.synopsis[i])
            text += c == '\n' ? "\n" + indent : std::string(1, c);
        text += "\n";
    }
    text += std::string(program.description) + "\n\n";
    std::vector<Option> options = program.options;
    options.push_back(kHelp);
    options.push_back(kVersion);
    std::size_t width = 0;
    for (const Option& option : options)
        width = std::max(width, optionHead(option).size());
    for (const Option& option : options) {
        const std::string head = optionHead(option);
        text += "  " + head + std::string(width - head.size() + 3, ' ');
        // Continuation lines of a long help stand under its first.
        for (const char c : option.help) {
            text += c;
            if (c == '\n')
                text += std::string(width + 5, ' ');
        }
        text += "\n";
    }
    if (!program.exitStatus.empty())
        text += "\n" + std::string(program.exitStatus) + "\n";
    return text;
}

std::string manualPage(const Program& program) {
    const std::string name = roff(program.name);
    // The title is the roff-escaped name in upper case, and the date field is left empty.
    std::string page = ".TH " + upper(name) + " 1 \"\" \"Corvessa Report Generator " +
                       std::string(version()) + "\" \"User Commands\"\n";
    page += ".SH NAME\n" + name + " \\- " + roff(program.summary) + "\n";
    page += ".SH SYNOPSIS\n";
    for (std::size_t i = 0; i < program.synopsis.size(); ++i)
        page += (i ? ".br\n" : "") + std::string(".B ") + name + "\n" + roff(program.synopsis[i]) + "\n";
    page += ".br\n.B " + name + "\n\\-\\-help | \\-\\-version\n";
    page += ".SH DESCRIPTION\n" + roffParagraphs(program.description);
    page += ".SH OPTIONS\n";
    std::vector<Option> options = program.options;
    options.push_back(kHelp);
    options.push_back(kVersion);
    for (const Option& option : options) {
        // ".BI" sets the name in bold and the quoted value after it in italics. A flag uses plain
        // ".B".
        page += (option.value.empty() ? ".TP\n.B " : ".TP\n.BI ") + roff(option.name);
        if (!option.value.empty())
            page += " \" " + roff(option.value) + "\"";
        page += "\n" + roff(option.help) + "\n";
    }
    if (!program.exitStatus.empty())
        page += ".SH EXIT STATUS\n" + roff(program.exitStatus) + "\n";
    if (!program.examples.empty()) {
        page += ".SH EXAMPLES\n";
        for (const Example& example : program.examples) {
            if (!example.caption.empty())
                page += roff(example.caption) + "\n";
            page += ".PP\n.RS\n.EX\n" + roff(example.command) + "\n.EE\n.RE\n.PP\n";
        }
    }
    if (!program.seeAlso.empty()) {
        page += ".SH SEE ALSO\n";
        // Entries are separated by commas, and the last one ends the line without a comma.
        for (std::size_t i = 0; i < program.seeAlso.size(); ++i)
            page +=
                ".BR " + roff(program.seeAlso[i]) + " (1)" + (i + 1 < program.seeAlso.size() ? ",\n" : "\n");
    }
    return page;
}

} // namespace yvo::cli
