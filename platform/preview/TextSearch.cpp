/*
 * Finds a text in report pages and keeps the matches, using a per-page bitset of hashed character
 * pairs to skip pages that cannot hold the text. setText resets the matches and progress. addPages
 * resumes from m_searched, builds each page's digest once, and calls findOnPage only where the
 * digest covers the text's pairs. pagesReplaced trims matches, progress and digests from a given
 * page on. step moves the current index over m_matches, which stays sorted by page because pages
 * are searched in order.
 */
#include "platform/preview/TextSearch.h"

#include "platform/report/PageRecords.h"
#include "platform/report/TextMetrics.h"

#include <algorithm>

namespace yvo::preview {

QString readingText(const report::Page& page) {
    QString result;
    for (const std::vector<const report::TextItem*>& row : page.textRows()) {
        for (auto it = row.begin(); it != row.end(); ++it)
            result += (it == row.begin() ? QString() : QStringLiteral(" ")) + (*it)->text();
        result += QLatin1Char('\n');
    }
    return result;
}

std::vector<QRectF> findOnPage(const report::Page& page, const QString& text, Qt::CaseSensitivity cs,
                               report::TextMetrics& metrics) {
    std::vector<QRectF> found;
    // Most pages of a long report do not hold the text at all: one look at all their characters
    // together settles that.
    if (text.isEmpty() || !page.characters.contains(text, cs))
        return found;
    for (const report::DrawItem& item : page.items) {
        const auto* run = std::get_if<report::TextRun>(&item);
        if (!run)
            continue;
        const QStringList lines = page.lines(*run);
        const report::TextStyle& style = page.style(*run);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            qsizetype at = line.indexOf(text, 0, cs);
            if (at < 0)
                continue;
            report::FontMeasure& font = metrics.font(style.font);
            const double width = font.width(line);
            // The line's left edge is found the way painting aligns it: back from the right edge
            // for right alignment, or centred on the rect's middle.
            double left = run->rect.left();
            if (style.alignment & Qt::AlignRight)
                left = run->rect.right() - width;
            else if (style.alignment & Qt::AlignHCenter)
                left = run->rect.center().x() - width / 2;
            const double top = run->rect.top() + double(i) * style.lineHeight;
            // The next search starts after the whole match, so overlapping occurrences count once:
            // "aa" in "aaa" gives one rect.
            for (; at >= 0; at = line.indexOf(text, at + text.size(), cs)) {
                const double x = left + font.width(line.left(at));
                const double w = font.width(line.mid(at, text.size()));
                found.emplace_back(x, top, w, style.lineHeight);
            }
        }
    }
    return found;
}

TextSearch::Pairs TextSearch::pairsOf(QStringView text) {
    Pairs pairs;
    char16_t previous = 0;
    bool first = true;
    const auto add = [&](char16_t unit) {
        // The previous unit takes the high 16 bits and the current one the low bits, so order
        // matters; the first unit only seeds previous and sets no bit.
        const quint32 hash = ((quint32(previous) << 16) | unit) * 2654435761u; // Knuth's multiplier
        if (!first)
            pairs.set(hash >> (32 - 11)); // the top 11 bits: one of 2048
        first = false;
        previous = unit;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Code points folded one by one, as QString compares without case.
        char32_t point = text[i].unicode();
        if (QChar::isHighSurrogate(point) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            point = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // Page digests are folded the same way whatever cs is, so one digest serves case-sensitive
        // and case-insensitive searches alike.
        point = QChar::toCaseFolded(point);
        if (QChar::requiresSurrogates(point)) {
            add(QChar::highSurrogate(point));
            add(QChar::lowSurrogate(point));
        } else {
            add(char16_t(point));
        }
    }
    return pairs;
}

TextSearch::TextSearch() : m_metrics(std::make_unique<report::TextMetrics>()) {}

TextSearch::~TextSearch() = default;

void TextSearch::setText(const QString& text, Qt::CaseSensitivity cs) {
    m_text = text;
    m_textPairs = pairsOf(text);
    m_cs = cs;
    m_matches.clear();
    m_searched = 0;
    m_current = -1;
}

bool TextSearch::addPages(const report::PageStore& pages, QDeadlineTimer deadline) {
    const auto count = std::size_t(pages.size());
    if (m_text.isEmpty()) {
        m_searched = count;
        return true;
    }
    for (bool first = true; m_searched < count; ++m_searched, first = false) {
        if (!first && deadline.hasExpired()) // one page at least, so every call gets on
            return false;
        // A page that already has a digest is decoded only when its bits include all the text's
        // bits; a page met for the first time has no digest and is always decoded.
        if (m_searched < m_pagePairs.size() && (m_pagePairs[m_searched] & m_textPairs) != m_textPairs)
            continue;
        const report::Page page = pages.page(int(m_searched));
        // Digests are appended in page order, so m_searched equals their count only for a page
        // never read before.
        if (m_searched == m_pagePairs.size())
            m_pagePairs.push_back(pairsOf(page.characters));
        for (const QRectF& rect : findOnPage(page, m_text, m_cs, *m_metrics))
            m_matches.push_back(Match{int(m_searched), rect});
    }
    return true;
}

void TextSearch::pagesReplaced(int first) {
    const auto from = std::size_t(std::max(first, 0));
    const auto byPage = [](const Match& match, int p) { return match.page < p; };
    // Matches are sorted by page, so the first match on page from marks where the dropped ones
    // begin; a current match among them is forgotten.
    const auto kept = std::lower_bound(m_matches.begin(), m_matches.end(), int(from), byPage);
    if (m_current >= int(kept - m_matches.begin()))
        m_current = -1;
    m_matches.erase(kept, m_matches.end());
    m_searched = std::min(m_searched, from);
    m_pagePairs.resize(std::min(m_pagePairs.size(), from));
}

std::vector<Match> TextSearch::matchesOn(int page) const {
    const auto byPage = [](const Match& match, int p) { return match.page < p; };
    auto first = std::lower_bound(m_matches.begin(), m_matches.end(), page, byPage);
    auto last = std::lower_bound(first, m_matches.end(), page + 1, byPage);
    return {first, last};
}

bool TextSearch::step(bool forward, int fromPage) {
    const int count = int(m_matches.size());
    if (count == 0)
        return false;
    if (m_current >= 0) {
        // Adding count - 1 steps back without going negative: from 0 with 5 matches, (0 + 4) % 5 =
        // 4.
        m_current = (m_current + (forward ? 1 : count - 1)) % count;
        return true;
    }
    const auto byPage = [](const Match& match, int p) { return match.page < p; };
    if (forward) {
        auto it = std::lower_bound(m_matches.begin(), m_matches.end(), fromPage, byPage);
        // With no match on or after fromPage this wraps to the first match; going back, with none
        // on or before it, it wraps to the last.
        m_current = it == m_matches.end() ? 0 : int(it - m_matches.begin());
    } else {
        auto it = std::lower_bound(m_matches.begin(), m_matches.end(), fromPage + 1, byPage);
        m_current = it == m_matches.begin() ? count - 1 : int(it - m_matches.begin()) - 1;
    }
    return true;
}

} // namespace yvo::preview
