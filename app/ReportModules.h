#pragma once
// The program's data modules and report forms over a billing file given by path, without the main
// window: what a run of the report commands needs outside the program (yvo-export). Created in the
// program's order (dmYVO, the three report forms, dmOpenAccount), each stored in its global
// variable; destroyed in the reverse order. Unlike the program's start-up, a failure ends the
// creation: it throws DbError naming the file.

#include <QString>
#include <memory>

class TdmYVO;
class TdmOpenAccount;
class TFrptDetail;
class TFRptSummary;
class TFRptOpenAccount;

namespace yvo::app {

class ReportModules {
public:
    explicit ReportModules(const QString& billingFile);
    ~ReportModules();
    ReportModules(const ReportModules&) = delete;
    ReportModules& operator=(const ReportModules&) = delete;

private:
    // Destroys the modules created so far, the last first, and clears their global variables.
    void release() noexcept;

    // Declared in creation order, so they are destroyed in the reverse order.
    std::unique_ptr<TdmYVO> m_data;
    std::unique_ptr<TFrptDetail> m_detail;
    std::unique_ptr<TFRptSummary> m_summary;
    std::unique_ptr<TFRptOpenAccount> m_openAccount;
    std::unique_ptr<TdmOpenAccount> m_openAccountData;
};

} // namespace yvo::app
