// yvo-make-jet NATIVE.mdb OUT.mdb [--money currency|double]
// Writes the billing tables of a native billing file as an Access (Jet 4) file, for tests and
// benchmarks of the Access path; see BillingJetFile.h for the tables and types.
#include "platform/cli/CommandLine.h"
#include "tools/yvo-demo-db/DemoDatabase.h"
#include "tools/yvo-make-jet/BillingJetFile.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUsage = "usage: yvo-make-jet NATIVE.mdb OUT.mdb [--money currency|double]";
constexpr std::string_view kHelp =
    "Usage: yvo-make-jet NATIVE.mdb OUT.mdb [--money currency|double]\n"
    "Writes the tables CLIENTS, INEXTB and TRANS of the native billing file NATIVE.mdb (made by\n"
    "yvo-demo-db, for instance) as the Access (Jet 4) file OUT.mdb, with the billing program's column\n"
    "types, so that the same data can be read in both formats. For tests and benchmarks. An existing\n"
    "OUT.mdb is left as it is.\n"
    "\n"
    "  --money TYPE   the type of the amounts: currency (default) or double\n"
    "  --help         this text\n"
    "  --version      the version\n";

} // namespace

int main(int argc, char** argv) {
    if (yvo::cli::answeredHelpOrVersion(argc, argv, "yvo-make-jet", kHelp))
        return 0;
    std::vector<std::string> files;
    yvo::jetmake::BillingJetOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--money" && i + 1 < argc &&
            (std::string_view(argv[i + 1]) == "currency" || std::string_view(argv[i + 1]) == "double")) {
            options.money = std::string_view(argv[++i]) == "currency" ? yvo::jetmake::MoneyType::Currency
                                                                      : yvo::jetmake::MoneyType::Double;
        } else if (argument.starts_with("-") || files.size() == 2) {
            std::fprintf(stderr, "yvo-make-jet: unexpected argument %s; %s\n", argv[i], kUsage.data());
            return 2;
        } else {
            files.emplace_back(argument);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "yvo-make-jet: %s\n", kUsage.data());
        return 2;
    }
    try {
        yvo::jetmake::writeBillingJetFile(files[0], files[1], options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "yvo-make-jet: %s\n", error.what());
        return 1;
    }
    return 0;
}
