#pragma once
// What a fuzz target expects of its input's outcome: a broken expectation stops the run at once, so
// libFuzzer keeps the input as a finding.

#include <cstdlib>

namespace yvo::fuzz {

inline void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace yvo::fuzz
