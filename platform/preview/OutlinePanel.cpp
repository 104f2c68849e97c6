/*
 * Lists the document's outline entries in a two-column tree as pages arrive, and scrolls the page
 * view to an entry when its row is clicked or activated. m_listed counts the entries already
 * shown, so each pagesAdded signal appends only the new ones. A signal for page 0, or an outline
 * shorter than m_listed, clears the tree and starts the list over. Each item keeps its entry's
 * index in kEntryRole, and goTo looks the entry up again in Document::outline().
 */
#include "platform/preview/OutlinePanel.h"

#include "platform/preview/Document.h"
#include "platform/preview/PageView.h"

#include <QHeaderView>

namespace yvo::preview {

namespace {
constexpr int kEntryRole = Qt::UserRole; // index into Document::outline()
} // namespace

OutlinePanel::OutlinePanel(const Document& document, PageView& view, QWidget* parent)
    : QTreeWidget(parent), m_document(document), m_view(view) {
    setColumnCount(2);
    setHeaderLabels({tr("Group"), tr("Page")});
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    connect(&document, &Document::pagesAdded, this, [this](int first) {
        if (first == 0) { // a new run, which may list as many entries as the last
            m_listed = 0;
            clear();
        }
        entriesAdded();
    });
    connect(this, &QTreeWidget::itemClicked, this, &OutlinePanel::goTo);
    connect(this, &QTreeWidget::itemActivated, this, &OutlinePanel::goTo);
}

void OutlinePanel::entriesAdded() {
    const auto& outline = m_document.outline();
    if (m_listed > outline.size()) { // a new run
        m_listed = 0;
        clear();
    }
    for (; m_listed < outline.size(); ++m_listed) {
        const OutlineEntry& entry = outline[m_listed];
        QTreeWidgetItem* parent = nullptr;
        // A nested entry hangs under the last top-level item, then under each last child down to
        // level - 1, or as deep as the tree goes. For example, level 2 after top-level A with
        // children A1 and A2 lands under A2. With no top-level item yet, it stays top-level
        // whatever its level. Root decoration turns on at the first nested entry.
        if (entry.level > 0 && topLevelItemCount() > 0) {
            setRootIsDecorated(true);
            parent = topLevelItem(topLevelItemCount() - 1);
            for (int level = 1; level < entry.level && parent->childCount() > 0; ++level)
                parent = parent->child(parent->childCount() - 1);
        }
        // The page column shows the 0-based page plus one.
        const QStringList texts{entry.key, QString::number(entry.page + 1)};
        auto* item = parent ? new QTreeWidgetItem(parent, texts) : new QTreeWidgetItem(this, texts);
        item->setData(0, kEntryRole, int(m_listed));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void OutlinePanel::goTo(QTreeWidgetItem* item) {
    const auto index = std::size_t(item->data(0, kEntryRole).toInt());
    const OutlineEntry& entry = m_document.outline().at(index);
    // The view is scrolled to the entry's top at 0 mm across, the page's left edge.
    m_view.showPoint(entry.page, QPointF(0, entry.top));
}

} // namespace yvo::preview
