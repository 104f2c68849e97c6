// The one command-line reader: what it accepts and refuses, and the help text and manual page it
// makes from one description.
#include "platform/cli/CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using yvo::cli::Program;

// One required argument (minArguments and maxArguments are both 1), one option taking a value N
// and one flag. The second paragraph holds a period in mid-line, and the manual page test expects
// it to come out untouched after .PP.
const Program kTool{
    .name = "yvo-tool",
    .summary = "do a thing",
    .synopsis = {"IN [--count N] [--quiet]"},
    .description = "Does a thing to IN.\n\nA second paragraph; .starts no request.",
    .options = {{"--count", "N", "How many times."}, {"--quiet", "", "Say nothing."}},
    .minArguments = 1,
    .maxArguments = 1,
    .exitStatus = "0 on success; 2 for a bad argument.",
    .examples = {{"Twice:", "yvo-tool in --count 2"}},
    .seeAlso = {"yvo-export"},
};

// error is empty when parsing succeeded; arguments is filled only then.
struct Outcome {
    std::string error; // empty when accepted
    yvo::cli::Arguments arguments;
};

// Prepends the program name as argv[0]. argv points into the strings of words, which lives until
// the function returns, after parse has finished.
Outcome parse(std::vector<std::string> words) {
    words.insert(words.begin(), "yvo-tool");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    Outcome outcome;
    try {
        // Only UsageError is caught and turned into a message; any other exception escapes and
        // fails the test.
        outcome.arguments = yvo::cli::parse(kTool, int(argv.size()), argv.data());
    } catch (const yvo::cli::UsageError& error) {
        outcome.error = error.what();
    }
    return outcome;
}

TEST(CommandLine, RefusesWhatTheProgramDoesNotTake) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    // With --bogus=1 only the part before '=' is named. An empty list is refused as "no arguments"
    // because one is required, and a second argument "more" exceeds the maximum of one.
    const Case cases[] = {
        {{"in", "--bogus"}, "unknown option --bogus"},     {{"in", "-x"}, "unknown option -x"},
        {{"in", "--bogus=1"}, "unknown option --bogus"},   {{"in", "--count"}, "--count needs a value (N)"},
        {{"in", "--quiet=yes"}, "--quiet takes no value"}, {{}, "no arguments"},
        {{"in", "more"}, "unexpected argument \"more\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.words).error, c.error) << c.error;
}

TEST(CommandLine, ReadsOptionsInEitherFormAndArgumentsAfterDashDash) {
    const Outcome spaced = parse({"in", "--count", "2", "--quiet"});
    ASSERT_EQ(spaced.error, "");
    EXPECT_EQ(spaced.arguments.value("--count"), "2");
    EXPECT_TRUE(spaced.arguments.isSet("--quiet"));
    EXPECT_EQ(spaced.arguments.arguments(), std::vector<std::string>{"in"});

    // The joined form takes "-4" as the value even though it starts with a dash, and the later
    // --count replaces the earlier one.
    const Outcome joined = parse({"--count=3", "--count=-4", "in"}); // the last one counts
    ASSERT_EQ(joined.error, "");
    EXPECT_EQ(joined.arguments.value("--count"), "-4");
    EXPECT_FALSE(joined.arguments.isSet("--quiet"));

    // After "--" every word is an argument, so "--in" is not read as an option.
    const Outcome dashed = parse({"--", "--in"}); // a file whose name starts with dashes
    ASSERT_EQ(dashed.error, "");
    EXPECT_EQ(dashed.arguments.arguments(), std::vector<std::string>{"--in"});
}

TEST(CommandLine, HelpAndManualPageComeFromTheOneDescription) {
    const std::string help = yvo::cli::helpText(kTool);
    // rfind with position 0 returns 0 only when the help text begins with the usage line.
    EXPECT_EQ(help.rfind("Usage: yvo-tool IN [--count N] [--quiet]\n", 0), 0u) << help;
    for (const char* line :
         {"  --count N   How many times.\n", "  --quiet     Say nothing.\n",
          "  --help      Print this text and exit.\n", "0 on success; 2 for a bad argument.\n"})
        EXPECT_NE(help.find(line), std::string::npos) << line << " in\n" << help;

    // In the roff output every hyphen is escaped as \- and the title is upper-cased, so the
    // expected fragments spell names that way.
    const std::string page = yvo::cli::manualPage(kTool);
    for (const char* roff :
         {".TH YVO\\-TOOL 1 ", ".SH NAME\nyvo\\-tool \\- do a thing\n",
          ".TP\n.BI \\-\\-count \" N\"\nHow many times.\n", ".TP\n.B \\-\\-quiet\nSay nothing.\n",
          ".PP\nA second paragraph; .starts", ".EX\nyvo\\-tool in \\-\\-count 2\n.EE\n",
          ".SH SEE ALSO\n.BR yvo\\-export (1)\n"})
        EXPECT_NE(page.find(roff), std::string::npos) << roff << " in\n" << page;
}

} // namespace
