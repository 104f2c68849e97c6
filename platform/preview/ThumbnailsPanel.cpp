/*
 * Shows a single column of page thumbnails that follows a Document and a PageView. ThumbnailModel
 * adds rows as Document::pagesAdded arrives and resets when a new run starts at page 0. It draws a
 * page's pixmap the first time the view asks for it and caches up to 200 of them. ThumbnailsPanel
 * sends clicks to the view and selects the view's current page, again whenever rows arrive.
 */
#include "platform/preview/ThumbnailsPanel.h"

#include "platform/preview/Document.h"
#include "platform/preview/PageView.h"
#include "platform/report/Painter.h"

#include <QAbstractListModel>
#include <QCache>
#include <QPainter>
#include <QPixmap>

namespace yvo::preview {

namespace {
constexpr int kThumbnailHeight = 150; // logical pixels
} // namespace

// One row per page; a row's image is drawn when the view first asks for it.
class ThumbnailModel : public QAbstractListModel {
public:
    ThumbnailModel(const Document& document, QObject* parent)
        : QAbstractListModel(parent), m_document(document) {
        connect(&document, &Document::pagesAdded, this, [this](int first) {
            // A batch starting at page 0 while rows exist means the pages were replaced, so rows
            // and cached images are dropped before the new rows go in.
            if (first == 0 && m_rows > 0) { // a new run
                beginResetModel();
                m_rows = 0;
                m_images.clear();
                endResetModel();
            }
            // Inserts rows m_rows to pageCount - 1; for example, 3 rows and 5 pages insert rows 3
            // and 4.
            beginInsertRows({}, m_rows, m_document.pageCount() - 1);
            m_rows = m_document.pageCount();
            endInsertRows();
        });
    }

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return QString::number(index.row() + 1);
        if (role == Qt::DecorationRole)
            return image(index.row());
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignHCenter);
        return {};
    }

    QSize imageSize() const {
        const QSizeF paper = m_document.paper();
        // Width follows the paper's aspect: a 210 by 297 mm page gives 106 by 150.
        return {int(kThumbnailHeight * paper.width() / paper.height()), kThumbnailHeight};
    }
    int drawn() const { return m_drawn; }
    qreal devicePixelRatio = 1;

private:
    QPixmap image(int row) const {
        if (const QPixmap* kept = m_images.object(row))
            return *kept;
        const QSize size = imageSize();
        // The pixmap holds size times the ratio in device pixels, so thumbnails stay sharp on
        // dense screens while their logical size stays imageSize().
        QPixmap pixmap(size * devicePixelRatio);
        pixmap.setDevicePixelRatio(devicePixelRatio);
        pixmap.fill(Qt::white);
        {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const report::Page& page = *m_document.page(row);
            // Drawn at the pixmap's resolution and scaled down to the thumbnail's size.
            const double k = report::dotsPerMm(pixmap);
            // paintPage draws at k dots per millimetre; scale maps the page's height at that
            // resolution onto the thumbnail's height.
            const double scale = size.height() / (page.paper.height() * k);
            painter.scale(scale, scale);
            report::paintPage(painter, page, k);
            // The border is drawn without the scale, in logical pixels around the whole thumbnail.
            painter.resetTransform();
            painter.setPen(Qt::gray);
            painter.drawRect(QRect(QPoint(), size).adjusted(0, 0, -1, -1));
        }
        // The cache owns the copy; each insert costs one, so at most 200 thumbnails are kept and
        // evicted ones are drawn again.
        m_images.insert(row, new QPixmap(pixmap));
        ++m_drawn;
        return pixmap;
    }

    const Document& m_document;
    int m_rows = 0;
    mutable QCache<int, QPixmap> m_images{200};
    mutable int m_drawn = 0;
};

ThumbnailsPanel::ThumbnailsPanel(const Document& document, PageView& view, QWidget* parent)
    : QListView(parent), m_model(new ThumbnailModel(document, this)), m_view(view) {
    setModel(m_model);
    setViewMode(QListView::IconMode); // the page number below its image
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setIconSize(m_model->imageSize());
    setSpacing(6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model->devicePixelRatio = devicePixelRatioF();
    connect(this, &QListView::clicked, this,
            [this](const QModelIndex& index) { m_view.goToPage(index.row()); });
    connect(&view, &PageView::currentPageChanged, this, &ThumbnailsPanel::markPage);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this, &view] { markPage(view.currentPage()); });
}

int ThumbnailsPanel::drawnCount() const {
    return m_model->drawn();
}

void ThumbnailsPanel::markPage(int index) {
    const QModelIndex row = m_model->index(index, 0);
    // A page not yet in the model is ignored; the rowsInserted connection marks it once it
    // arrives.
    if (!row.isValid())
        return;
    setCurrentIndex(row);
    scrollTo(row);
}

} // namespace yvo::preview
