#pragma once
// A PDF's bookmarks: the report's groups, as the preview's Contents panel lists them (each group
// header's key, nested by its level), each leading to the top of its header on its page. The PDF
// writer hands over each page's group starts as it writes the page, and the outline's objects at
// the end; a report without groups gets no outline.

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace yvo::report {

struct Page;

class PdfOutline {
public:
    // Takes the group starts of a page written as object pageObject, pageHeight points high.
    void add(const Page& page, int pageObject, double pageHeight);
    bool empty() const { return m_entries.empty(); }

    // Writes the outline's objects: reserve() gives a new object number, put() writes one object's
    // dictionary. Returns the outline dictionary's object, for the catalog's /Outlines.
    int write(const std::function<int()>& reserve,
              const std::function<void(int, const QByteArray&)>& put) const;

private:
    struct Entry {
        QString title;
        int level = 0;
        int pageObject = 0;
        double top = 0; // points from the page's bottom edge
    };
    std::vector<Entry> m_entries;
};

} // namespace yvo::report
