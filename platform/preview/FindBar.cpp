/*
 * Feeds the bar's text and case option into a TextSearch that scans the document's page store bit
 * by bit: each restart, new batch of pages or timer tick searches for at most 20 ms, and a
 * zero-interval timer keeps it going while pages remain. The page view pulls the matches of each
 * page through a callback set in the constructor, while the bar pushes the current match to it and
 * scrolls there on next or previous. The status label is recomputed after every slice and every
 * step.
 */
#include "platform/preview/FindBar.h"

#include "platform/preview/Document.h"
#include "platform/preview/Icons.h"
#include "platform/preview/PageView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace yvo::preview {

namespace {
// Deadline handed to addPages for each slice.
constexpr int kSliceMs = 20; // search time per event-loop turn
} // namespace

FindBar::FindBar(const Document& document, PageView& view, QWidget* parent)
    : QWidget(parent), m_document(document), m_view(view), m_searching(new QTimer(this)) {
    createControls();
    connect(m_searching, &QTimer::timeout, this, &FindBar::searchSome);
    connect(&document, &Document::pagesAdded, this, &FindBar::pagesAdded);
    // The matches are marked only while the bar shows: closing it takes the marks away.
    m_view.setMatches(
        [this](int page) { return isHidden() ? std::vector<Match>() : m_search.matchesOn(page); });
    // Starts hidden; open shows it.
    hide();
}

void FindBar::createControls() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    auto* close = new QToolButton(this);
    close->setIcon(icon(Glyph::Close));
    close->setToolTip(tr("Close the find bar (Esc)"));
    close->setAccessibleName(tr("Close the find bar"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        // Returns the keyboard to the page view so its own keys work again at once.
        m_view.setFocus();
    });
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findText"));
    m_field->setPlaceholderText(tr("Find"));
    m_field->setAccessibleName(tr("Find text"));
    m_field->setClearButtonEnabled(true);
    // Lets eventFilter take Shift+Return and Shift+Enter before the field sees them.
    m_field->installEventFilter(this);
    auto* previous = new QToolButton(this);
    previous->setIcon(icon(Glyph::Up));
    previous->setToolTip(tr("Previous match (Shift+F3)"));
    previous->setAccessibleName(tr("Previous match"));
    previous->setAutoRaise(true);
    auto* next = new QToolButton(this);
    next->setIcon(icon(Glyph::Down));
    next->setToolTip(tr("Next match (F3)"));
    next->setAccessibleName(tr("Next match"));
    next->setAutoRaise(true);
    m_matchCase = new QCheckBox(tr("Match case"), this);
    m_status = new QLabel(this);
    layout->addWidget(close);
    layout->addWidget(new QLabel(tr("Find:"), this));
    layout->addWidget(m_field, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_matchCase);
    layout->addWidget(m_status, 1);

    // Typing or toggling the case starts the search over; Return in the field goes forward.
    connect(m_field, &QLineEdit::textChanged, this, &FindBar::restart);
    connect(m_matchCase, &QCheckBox::toggled, this, &FindBar::restart);
    connect(m_field, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
}

void FindBar::open() {
    show();
    m_field->setFocus();
    m_field->selectAll();
}

void FindBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Repaints so the matches, hidden while the bar was closed, are marked again.
    m_view.viewport()->update();
}

void FindBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Drops the current match; the other marks vanish because the callback returns none while
    // hidden.
    m_view.setCurrentMatch(-1, {});
    m_view.viewport()->update();
}

void FindBar::setText(const QString& text) {
    m_field->setText(text);
}

void FindBar::restart() {
    m_search.setText(m_field->text(), m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    // The old current match may not exist for the new text, so none is current until the next
    // step.
    m_view.setCurrentMatch(-1, {});
    searchSome();
}

void FindBar::pagesAdded(int first) {
    // Pages from first on are passed to the search by pagesReplaced before the next slice reads
    // the store.
    m_search.pagesReplaced(first);
    searchSome();
}

void FindBar::searchSome() {
    // addPages returns true when no page is left within the deadline; otherwise the timer is
    // started once and calls searchSome again on each event-loop turn until it does.
    if (m_search.addPages(m_document.store(), QDeadlineTimer(kSliceMs)))
        m_searching->stop();
    else if (!m_searching->isActive())
        m_searching->start(0);
    m_view.viewport()->update(); // marks the matches found on the pages in view
    updateStatus();
}

bool FindBar::searching() const {
    return m_searching->isActive();
}

void FindBar::findNext() {
    step(true);
}

void FindBar::findPrevious() {
    step(false);
}

void FindBar::step(bool forward) {
    if (searching()) { // the match asked for may lie on pages not searched yet
        // Without a deadline this blocks until every page produced so far is searched, so the step
        // sees all matches.
        m_search.addPages(m_document.store());
        m_searching->stop();
    }
    // When step has no match to go to, only the status is refreshed.
    if (!m_search.step(forward, m_view.currentPage())) {
        updateStatus();
        return;
    }
    const Match& match = m_search.matches().at(std::size_t(m_search.current()));
    m_view.setCurrentMatch(match.page, match.rect);
    // Scrolls so the match's top-left corner on its page comes into view.
    m_view.showPoint(match.page, match.rect.topLeft());
    updateStatus();
}

QString FindBar::statusText() const {
    return m_status->text();
}

void FindBar::updateStatus() {
    const int count = int(m_search.matches().size());
    QString text;
    // While searching the running count shows; then "no match" only for non-empty text, the count
    // alone until a step picks a match, and then its 1-based place, e.g. current() 2 of 41 gives
    // "match 3 of 41". Empty text with no match leaves the label empty.
    if (searching())
        text = count == 1 ? tr("1 match so far…") : tr("%1 matches so far…").arg(count);
    else if (!m_search.text().isEmpty() && count == 0)
        text = tr("no match");
    else if (count > 0 && m_search.current() < 0)
        text = count == 1 ? tr("1 match") : tr("%1 matches").arg(count);
    else if (count > 0)
        text = tr("match %1 of %2").arg(m_search.current() + 1).arg(count);
    m_status->setText(text);
}

// Shift+Enter in the field goes back.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ShiftModifier)) {
            // Consumed here, so the field never emits returnPressed for it and findNext does not
            // also run.
            findPrevious();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace yvo::preview
