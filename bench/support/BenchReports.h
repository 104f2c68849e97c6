#pragma once
// The data modules and the three report forms bound to their queries, as the program has them once
// started, for the benchmarks that run the reports over a billing file (see ProgramFolder).

#include "data/OpenAccountDataModule.h"
#include "data/YVODataModule.h"
#include "reports/RptDetailForm.h"
#include "reports/RptOpenAccount.h"
#include "reports/RptSummaryForm.h"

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

} // namespace yvo::bench
