/*
 * Builds the info bar that tells where a saved report came from and whether its billing file has
 * changed, and keeps a process-wide target window for a run made again. follow() replaces the file
 * watch and recomputes the label, button and visibility through updateState(), which the watch's
 * change signal calls again. RunAgainInto sets the shared target for its lifetime and restores the
 * previous one when destroyed, and take() clears it so the target is handed out once.
 */
#include "platform/preview/StaleBar.h"

#include "platform/io/FileWatch.h"
#include "platform/report/ReportCommand.h"
#include "platform/text/Regional.h"
#include "platform/ui/Colours.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace yvo::preview {

namespace {
QPointer<QWidget>& runTarget() {
    // A QPointer, so a target window that has been destroyed reads as null.
    static QPointer<QWidget> target;
    return target;
}
} // namespace

StaleBar::StaleBar(QWidget* parent) : QFrame(parent) {
    createControls();
    hide();
}

StaleBar::~StaleBar() = default;

void StaleBar::createControls() {
    setObjectName(QStringLiteral("staleBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ui::colours::clInfoBk);
    colours.setColor(QPalette::WindowText, ui::colours::clWindowText);
    setPalette(colours);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_button = new QPushButton(tr("Run Again"), this);
    m_button->setToolTip(tr("Make the report again from the billing file as it is now (F5)"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(m_label, 1);
    row->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &StaleBar::runAgainRequested);
}

void StaleBar::follow(const report::SavedReportInfo& info, bool opened) {
    m_info = info;
    m_opened = opened;
    // Dropped before a new watch is made, so the previous pages' change signal no longer reaches
    // this bar.
    m_watch.reset(); // the last pages'
    if (!info.fileStamp.isNull()) {
        m_watch = std::make_unique<io::FileWatch>(info.fileStamp);
        connect(m_watch.get(), &io::FileWatch::changed, this, [this] {
            updateState();
            // The alert is raised only while the bar is shown.
            if (isVisible()) {
                QAccessibleEvent alert(this, QAccessible::Alert);
                QAccessible::updateAccessibility(&alert);
            }
        });
    }
    updateState();
}

bool StaleBar::isStale() const {
    return m_watch && m_watch->isChanged();
}

bool StaleBar::canRunAgain() const {
    return report::canRunAgain(m_info.billingFile, m_info.command);
}

QString StaleBar::text() const {
    return m_label->text();
}

void StaleBar::updateState() {
    QStringList lines;
    // The origin line appears only for opened saved reports that know when, or from which file,
    // they were made.
    if (m_opened && (m_info.made.isValid() || !m_info.billingFile.isEmpty())) {
        const QString made = text::formatDateTime(m_info.made.toLocalTime());
        const QString file = QDir::toNativeSeparators(m_info.billingFile);
        lines << (file.isEmpty()   ? tr("Saved report made %1").arg(made)
                  : made.isEmpty() ? tr("Saved report made from %1").arg(file)
                                   : tr("Saved report made %1 from %2").arg(made, file));
    }
    const bool stale = isStale();
    if (stale)
        lines << QStringLiteral("The billing file has changed since this report was made");
    m_label->setText(lines.join(QLatin1Char('\n')));
    m_button->setVisible(stale && canRunAgain());
    setAccessibleName(stale ? tr("Billing file changed") : tr("Saved report"));
    // With no line the bar hides, for example for fresh pages whose file has not changed.
    setVisible(!lines.isEmpty());
}

// Scopes nest: the outer target is kept here and put back by the destructor.
RunAgainInto::RunAgainInto(QWidget& window) : m_outer(std::exchange(runTarget(), &window)) {}

RunAgainInto::~RunAgainInto() {
    runTarget() = m_outer;
}

QWidget* RunAgainInto::take() {
    return std::exchange(runTarget(), nullptr).data();
}

} // namespace yvo::preview
