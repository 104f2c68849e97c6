#pragma once
// The thumbnails panel: a small image of every page, drawn only when it scrolls into view; the
// current page is selected, and a click goes to a page.

#include <QListView>

namespace yvo::preview {

class Document;
class PageView;
class ThumbnailModel;

class ThumbnailsPanel : public QListView {
    Q_OBJECT
public:
    ThumbnailsPanel(const Document& document, PageView& view, QWidget* parent = nullptr);

    // Thumbnails drawn so far (they are drawn lazily).
    int drawnCount() const;

private:
    void markPage(int index);

    ThumbnailModel* m_model = nullptr;
    PageView& m_view;
};

} // namespace yvo::preview
