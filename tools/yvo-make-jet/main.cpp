// yvo-make-jet NATIVE.mdb OUT.mdb [--money currency|double]
// Writes the billing tables of a native billing file as an Access (Jet 4) file, for tests and
// benchmarks of the Access path; see BillingJetFile.h for the tables and types.
#include "platform/cli/CommandLine.h"
#include "tools/yvo-make-jet/BillingJetFile.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Drives help, version and argument parsing; exactly two positional arguments are accepted.
const yvo::cli::Program kProgram{
    .name = "yvo-make-jet",
    .summary = "write a billing file's tables as an Access file, for tests and benchmarks",
    .synopsis = {"NATIVE.mdb OUT.mdb [--money currency|double]"},
    .description =
        "Writes the tables CLIENTS, INEXTB and TRANS of the native billing file NATIVE.mdb (made by\n"
        "yvo-demo-db, for instance) as the Access (Jet 4) file OUT.mdb, with the billing program's column\n"
        "types, so that the same data can be read in both formats. For tests and benchmarks. An existing\n"
        "OUT.mdb is left as it is.",
    .options = {{"--money", "TYPE", "The type of the amounts: currency (the default) or double."}},
    .minArguments = 2,
    .maxArguments = 2,
    .exitStatus = "0 when the file was written; 2 for a bad argument; 1 when it could not be written,\n"
                  "with one line on standard error.",
};

} // namespace

int main(int argc, char** argv) {
    // Help or version is answered before parsing and exits with 0.
    if (yvo::cli::answeredHelpOrVersion(kProgram, argc, argv))
        return 0;
    yvo::jetmake::BillingJetOptions options;
    std::string native, out;
    // Only usage errors are caught here, and usageFailure turns them into the bad-argument status.
    try {
        const yvo::cli::Arguments given = yvo::cli::parse(kProgram, argc, argv);
        native = given.arguments()[0];
        out = given.arguments()[1];
        if (given.isSet("--money")) {
            const std::string money = given.value("--money");
            // Only the exact, case-sensitive words are accepted; without --money the options keep
            // Currency.
            if (money != "currency" && money != "double")
                throw yvo::cli::UsageError("--money takes currency or double, not \"" + money + "\"");
            options.money =
                money == "currency" ? yvo::jetmake::MoneyType::Currency : yvo::jetmake::MoneyType::Double;
        }
    } catch (const yvo::cli::UsageError& error) {
        return yvo::cli::usageFailure(kProgram, error);
    }
    // Any failure while writing, including an existing OUT.mdb, becomes one line on standard error
    // and status 1.
    try {
        yvo::jetmake::writeBillingJetFile(native, out, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "yvo-make-jet: %s\n", error.what());
        return 1;
    }
    return 0;
}
