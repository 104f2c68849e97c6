#include "platform/cli/CommandLine.h"

#include <algorithm>
#include <cstdio>

namespace yvo::cli {

std::string_view version() {
    return YVO_VERSION;
}

bool answeredHelpOrVersion(int argc, char** argv, std::string_view name, std::string_view help) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fwrite(help.data(), 1, help.size(), stdout);
            return true;
        }
        if (argument == "--version") {
            std::printf("%.*s %.*s\n", int(name.size()), name.data(), int(version().size()),
                        version().data());
            return true;
        }
    }
    return false;
}

std::string_view unknownOption(int argc, char** argv, std::initializer_list<std::string_view> known) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            return {};
        if (argument.size() < 2 || argument.front() != '-')
            continue;
        if (std::find(known.begin(), known.end(), argument) == known.end())
            return argument;
    }
    return {};
}

} // namespace yvo::cli
