#pragma once
// Finding a text in the pages: the one place the viewer reads the text of a page. Matches are
// kept in page order and grow as pages are added, so a search covers pages still to come.
// Each page read once leaves a small digest of its character pairs, so a later text (the next key
// typed) reads again only the pages that may hold it.

#include <QDeadlineTimer>
#include <QRectF>
#include <QString>
#include <bitset>
#include <memory>
#include <vector>

namespace yvo::report {
struct Page;
class PageStore;
class TextMetrics;
} // namespace yvo::report

namespace yvo::preview {

struct Match {
    int page = 0; // 0-based
    QRectF rect;  // mm on the page: the matched characters
};

// Where text occurs on page, top to bottom as drawn; each match lies within one line of one text.
std::vector<QRectF> findOnPage(const report::Page& page, const QString& text, Qt::CaseSensitivity cs,
                               report::TextMetrics& metrics);

// A page's text as it is read aloud: its lines from top to bottom (texts whose tops lie within 2 mm
// share a line), each line's texts from left to right between blanks, each line ended by a line feed.
QString readingText(const report::Page& page);

class TextSearch {
public:
    TextSearch();
    ~TextSearch();
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    // Starts again with a new text; an empty text finds nothing.
    void setText(const QString& text, Qt::CaseSensitivity cs);
    const QString& text() const { return m_text; }
    // Searches the pages not searched yet, decoding one at a time those that may hold the text,
    // until every page is searched or the deadline has passed (one page at least). True when every
    // page is searched.
    bool addPages(const report::PageStore& pages, QDeadlineTimer deadline = QDeadlineTimer::Forever);
    // Pages from first on were replaced (a new run): their matches and digests are dropped.
    void pagesReplaced(int first);

    const std::vector<Match>& matches() const { return m_matches; }
    // The matches on one page.
    std::vector<Match> matchesOn(int page) const;
    // The index of the current match, or -1.
    int current() const { return m_current; }
    // Moves to the next (or previous) match after the current one, wrapping around; with no current
    // match, to the first match on or after fromPage (the last on or before it going back).
    // Returns false when there is no match.
    bool step(bool forward, int fromPage);

    // The pairs of adjacent characters in a text, case-folded as a case-insensitive search compares
    // them, each hashed to one bit: a page lacking a bit of the text's pairs cannot hold the text.
    using Pairs = std::bitset<2048>;
    static Pairs pairsOf(QStringView text);

private:
    QString m_text;
    Pairs m_textPairs;
    std::vector<Pairs> m_pagePairs; // of pages 0 .. size - 1, each once read
    Qt::CaseSensitivity m_cs = Qt::CaseInsensitive;
    std::vector<Match> m_matches;
    std::size_t m_searched = 0; // pages searched
    int m_current = -1;
    std::unique_ptr<report::TextMetrics> m_metrics;
};

} // namespace yvo::preview
