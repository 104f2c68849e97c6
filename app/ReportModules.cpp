/*
 * Creates the program's data modules and report forms for one billing file, connecting both data
 * modules to it and binding the open-account form to its query. Any failure tears down what was
 * made and rethrows. The destructor tears down the same way.
 */
#include "app/ReportModules.h"

#include "data/OpenAccountDataModule.h"
#include "data/YVODataModule.h"
#include "reports/RptDetailForm.h"
#include "reports/RptOpenAccount.h"
#include "reports/RptSummaryForm.h"

namespace yvo::app {

namespace {

// Creates a module and stores it in its global variable before anything can read it.
template <class T> std::unique_ptr<T> create(T*& global) {
    auto module = std::make_unique<T>();
    // The global is set before the next step runs, because later steps, such as the binding, read
    // the globals.
    global = module.get();
    return module;
}

} // namespace

ReportModules::ReportModules(const QString& billingFile) {
    try {
        m_data = create(dmYVO);
        m_data->connectTo(billingFile);
        m_detail = create(FrptDetail);
        m_summary = create(FRptSummary);
        m_openAccount = create(FRptOpenAccount);
        m_openAccountData = create(dmOpenAccount);
        m_openAccountData->connectTo(billingFile);
        FRptOpenAccount->bindDataSet(dmOpenAccount->QOpenAccount);
    } catch (...) {
        release();
        throw;
    }
}

ReportModules::~ReportModules() {
    release();
}

void ReportModules::release() noexcept {
    // Unbinds the form's data set before either module is destroyed.
    if (m_openAccount)
        FRptOpenAccount->bindDataSet(nullptr);
    m_openAccountData.reset();
    dmOpenAccount = nullptr;
    m_openAccount.reset();
    FRptOpenAccount = nullptr;
    m_summary.reset();
    FRptSummary = nullptr;
    m_detail.reset();
    FrptDetail = nullptr;
    m_data.reset();
    dmYVO = nullptr;
}

} // namespace yvo::app
