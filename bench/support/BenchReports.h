#pragma once
// The data modules and the three report forms bound to their queries, as the program has them once
// started, for the benchmarks that run the reports over a billing file (see ProgramFolder).

#include "app/ReportPreparation.h"
#include "data/OpenAccountDataModule.h"
#include "data/YVODataModule.h"
#include "platform/db/Query.h"
#include "reports/RptDetailForm.h"
#include "reports/RptOpenAccount.h"
#include "platform/text/Regional.h"
#include "reports/RptSummaryForm.h"

#include <vector>

namespace yvo::bench {

struct BoundReports {
    TdmYVO yvo;
    TFrptDetail detail;
    TFRptSummary summary;
    TFRptOpenAccount openForm;
    TdmOpenAccount open;

    BoundReports() {
        yvo.DataModuleCreate();
        detail.bindDataSet(yvo.QDetailReport);
        summary.bindDataSet(yvo.QSummary);
        open.DataModuleCreate();
        openForm.bindDataSet(open.QOpenAccount);
    }
};

// Asks q (a Detailed or Summary query) for every category of codes and the whole date range, as the
// benchmarks run the reports.
inline void chooseEverything(db::Query& q, const std::vector<qint32>& codes) {
    app::applyCategoryFilter(q.sql(), codes, std::vector<bool>(codes.size(), true));
    q.parameterByName(QStringLiteral("DATE1")).setValue(text::formatShortDate({1900, 1, 1}));
    q.parameterByName(QStringLiteral("DATE2")).setValue(text::formatShortDate({2100, 12, 31}));
}

} // namespace yvo::bench
