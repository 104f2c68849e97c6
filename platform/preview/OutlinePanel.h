#pragma once
// The contents panel: the report's groups in the order they were produced, each with its page;
// a click goes to the group's header.

#include <QTreeWidget>

namespace yvo::preview {

class Document;
class PageView;

class OutlinePanel : public QTreeWidget {
    Q_OBJECT
public:
    OutlinePanel(const Document& document, PageView& view, QWidget* parent = nullptr);

private:
    void entriesAdded();
    void goTo(QTreeWidgetItem* item);

    const Document& m_document;
    PageView& m_view;
    std::size_t m_listed = 0; // outline entries shown so far
};

} // namespace yvo::preview
