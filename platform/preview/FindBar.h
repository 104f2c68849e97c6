#pragma once
// The find bar below the pages: a text field, previous and next, a case option and where the
// current match stands ("match 3 of 41"). It searches every page produced so far and each page
// as it comes, and tells the page view what to mark and where to go. A search runs from the event
// loop in short slices, so keys typed meanwhile are taken at once and start it again.

#include "platform/preview/TextSearch.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace yvo::preview {

class Document;
class PageView;

class FindBar : public QWidget {
    Q_OBJECT
public:
    FindBar(const Document& document, PageView& view, QWidget* parent = nullptr);

    // Shows the bar with its text selected, ready to type.
    void open();
    void findNext();
    void findPrevious();
    void setText(const QString& text);
    QString statusText() const; // "match 3 of 41", "no match", or empty
    const TextSearch& search() const { return m_search; }
    // True while pages are left to search for the text.
    bool searching() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createControls();
    void restart();
    void pagesAdded(int first);
    // Searches for one slice of time, and goes on from the event loop while pages are left.
    void searchSome();
    void step(bool forward);
    void updateStatus();

    const Document& m_document;
    PageView& m_view;
    TextSearch m_search;
    QLineEdit* m_field = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_searching = nullptr;
};

} // namespace yvo::preview
