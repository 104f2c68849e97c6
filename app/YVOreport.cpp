#include "app/YVOreport.h"

#include "app/MainForm.h"
#include "data/OpenAccountDataModule.h"
#include "data/YVODataModule.h"
#include "platform/db/NativeFile.h"
#include "platform/preview/PreviewWindow.h"
#include "platform/preview/ReportFiles.h"
#include "reports/RptDetailForm.h"
#include "reports/RptOpenAccount.h"
#include "reports/RptSummaryForm.h"

#include <QApplication>
#include <QEvent>

namespace {

// Closing the main window ends the message loop, whatever other windows (previews) are open.
class QuitWhenClosed : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close)
            QCoreApplication::quit();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

YVOreport::YVOreport() {
    // A billing file the writer keeps locked costs start-up a few seconds in all, not a wait per module.
    const yvo::db::LockWaitBudget lockWait(std::chrono::seconds(5));
    m_modules.create(dmYVO, &TdmYVO::DataModuleCreate, &TdmYVO::DataModuleDestroy);
    m_modules.create(Fmain, &TFmain::FormCreate, &TFmain::FormDestroy);
    m_modules.create(FrptDetail);
    m_modules.create(FRptSummary);
    m_modules.create(FRptOpenAccount);
    m_modules.create(dmOpenAccount, &TdmOpenAccount::DataModuleCreate);
    FRptOpenAccount->bindDataSet(dmOpenAccount->QOpenAccount);
    yvo::preview::acceptReportFileDrops(*Fmain, yvo::preview::openReportFiles);
}

YVOreport::~YVOreport() = default;

int YVOreport::run() {
    QuitWhenClosed quitWhenClosed;
    Fmain->installEventFilter(&quitWhenClosed);
    QApplication::setQuitOnLastWindowClosed(false);
    Fmain->show();
    const int result = QApplication::exec();
    Fmain->removeEventFilter(&quitWhenClosed);
    return result;
}
