// yvo-demo-db OUT.mdb [--clients N] [--transactions M] [--seed S]
// Writes a demo billing file; see DemoDatabase.h for what it holds.
#include "platform/cli/CommandLine.h"
#include "tools/yvo-demo-db/DemoDatabase.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The ranges in the help text repeat kMaxClients and kMaxTransactions as written numbers, so
// changing the constants needs this text changed too.
const yvo::cli::Program kProgram{
    .name = "yvo-demo-db",
    .summary = "write a demo billing file",
    .synopsis = {"OUT.mdb [--clients N] [--transactions M] [--seed S]"},
    .description =
        "Writes a demo billing file for Corvessa Report Generator, in the native SQLite format: the\n"
        "clients, the income and expense categories and two years of transactions (2025 and 2026) of a\n"
        "small business, with the two indexes advised for the billing program, with which the Summary\n"
        "report and the totals line read the transactions without sorting them. The same options always\n"
        "give the same file. Larger files, for trying the reports on much data, are made with --clients\n"
        "and --transactions.\n"
        "\n"
        "The file is written under a temporary name beside OUT.mdb and takes its name only when complete;\n"
        "an existing OUT.mdb is left as it is.",
    .options = {{"--clients", "N", "The number of clients, 1 to 10000000; 60 when not given."},
                {"--transactions", "M", "The number of transactions, 0 to 100000000; 1200 when not given."},
                {"--seed", "S", "The seed of the random choices; 2025 when not given."}},
    .minArguments = 1,
    .maxArguments = 1,
    .exitStatus = "0 when the file was written; 2 for a bad argument; 1 when the file exists already or\n"
                  "cannot be written, with one line on standard error.",
    .examples = {{"A demo billing file beside the installed program:",
                  "sudo yvo-demo-db /opt/corvessa-report/YVO.mdb"},
                 {"A large file for benchmarks:",
                  "yvo-demo-db big.mdb --clients 20000 --transactions 1000000"}},
    .seeAlso = {"yvo-export", "yvo-convert"},
};

template <typename Number>
Number wholeNumber(std::string_view option, std::string_view text, Number low, Number high) {
    // Number is deduced from low and high: int for the counts, and uint64_t given explicitly for
    // the seed, so the whole 64-bit range can be parsed.
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no sign "+" and no spaces, and for unsigned types no minus sign. The end
    // check rejects trailing text such as "12abc". For example, "--clients 0" parses but is below
    // 1, and the message quotes the text.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw yvo::cli::UsageError(std::string(option) + " needs a whole number from " + std::to_string(low) +
                                   " to " + std::to_string(high) + ", not \"" + std::string(text) + "\"");
    return value;
}

struct Arguments {
    std::string out;
    yvo::demo::DemoOptions options;
};

Arguments parseArguments(int argc, char** argv) {
    const yvo::cli::Arguments given = yvo::cli::parse(kProgram, argc, argv);
    Arguments arguments;
    // This is the one positional argument, which the program's argument limits require.
    arguments.out = given.arguments().front();
    if (given.isSet("--clients"))
        arguments.options.clients =
            wholeNumber("--clients", given.value("--clients"), 1, yvo::demo::kMaxClients);
    if (given.isSet("--transactions"))
        arguments.options.transactions =
            wholeNumber("--transactions", given.value("--transactions"), 0, yvo::demo::kMaxTransactions);
    if (given.isSet("--seed"))
        arguments.options.seed = wholeNumber<std::uint64_t>("--seed", given.value("--seed"), 0,
                                                            std::numeric_limits<std::uint64_t>::max());
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    if (yvo::cli::answeredHelpOrVersion(kProgram, argc, argv))
        return 0;
    Arguments arguments;
    try {
        // Only UsageError is caught here, and it turns into the usage failure status.
        arguments = parseArguments(argc, argv);
    } catch (const yvo::cli::UsageError& error) {
        return yvo::cli::usageFailure(kProgram, error);
    }
    try {
        yvo::demo::writeDemoDatabase(arguments.out, arguments.options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "yvo-demo-db: %s\n", error.what());
        return 1;
    }
    // This is printed only after success, and it reports the counts that were asked for, which are
    // also the numbers of rows written.
    std::printf("%s: %d clients, %d categories, %d transactions\n", arguments.out.c_str(),
                arguments.options.clients, yvo::demo::demoCategoryCount(), arguments.options.transactions);
    return 0;
}
