#include "platform/cli/CommandLine.h"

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

} // namespace yvo::cli
