#pragma once
// The billing tables of a native billing file written again as an Access (Jet 4) file, with the
// column types the billing program declares: the same data in both formats, for tests and
// benchmarks of the Access path.
//
//   CLIENTS  ClientID Long, [first name] [last name] company Text(50), CNUM LNUM FNUM Yes/No
//   INEXTB   ProductCode Long, DESCRIPTION Text(50), TYPE Text(10)
//   TRANS    TransID CLIENTID ProductCode Long, DATE Date/Time,
//            [Total Amount Due] [Amount Paid] Currency (or Double)
//
// Rows are read and written in the native file's order, one at a time.

#include <filesystem>

namespace yvo::jetmake {

enum class MoneyType { Currency, Double };

struct BillingJetOptions {
    MoneyType money = MoneyType::Currency;
};

// Writes out from the native file native. The data goes into a temporary file beside out, which
// takes the name out only when complete and never replaces a file: throws yvo::demo::OutputExists
// when out exists, std::invalid_argument for a value an Access column cannot hold (naming the table,
// column and row), std::runtime_error on any other failure.
void writeBillingJetFile(const std::filesystem::path& native, const std::filesystem::path& out,
                         const BillingJetOptions& options);

} // namespace yvo::jetmake
