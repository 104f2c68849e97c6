/*
 * Collects bookmarks page by page and writes them as a PDF outline tree. add stores each page's
 * group starts with that page's object and the header's top in points up from the bottom edge.
 * write reserves the outline's root first, then one object per entry in add order. It links each
 * entry to its parent, its neighbours and its first and last children, and puts the root last,
 * once every count is known.
 */
#include "platform/report/PdfOutline.h"

#include "platform/report/Page.h"
#include "platform/report/pdf/Syntax.h"

#include <algorithm>
#include <cmath>

namespace yvo::report {

namespace {

QByteArray ref(int object) {
    return QByteArray::number(object) + " 0 R";
}

} // namespace

void PdfOutline::add(const Page& page, int pageObject, double pageHeight) {
    // A start's top is in millimetres down from the paper's top, while a PDF measures up from the
    // bottom edge, so it is subtracted from the page height; a start below the bottom edge clamps
    // to 0, and a negative level counts as 0.
    for (const GroupStart& start : page.groupStarts)
        m_entries.push_back({start.key, std::max(0, start.level), pageObject,
                             std::max(0.0, pageHeight - start.top * pdf::kPointsPerMm)});
}

int PdfOutline::write(const std::function<int()>& reserve,
                      const std::function<void(int, const QByteArray&)>& put) const {
    // The tree: each entry's parent is the nearest entry before it of a lower level (a level that
    // skips one hangs under the nearest), the outline itself for level 0.
    const int root = reserve();
    const std::size_t count = m_entries.size();
    std::vector<int> objects(count), parent(count, -1);
    std::vector<std::vector<std::size_t>> kids(count);
    std::vector<std::size_t> topLevel;
    std::vector<std::size_t> open; // the chain of entries above the next one
    for (std::size_t i = 0; i < count; ++i) {
        objects[i] = reserve();
        // Pops every open entry at or deeper than this one; for levels 0, 1, 1, 0, the third entry
        // pops the second and hangs under the first, and the fourth pops both and becomes
        // top-level.
        while (!open.empty() && m_entries[open.back()].level >= m_entries[i].level)
            open.pop_back();
        if (open.empty())
            topLevel.push_back(i);
        else {
            parent[i] = int(open.back());
            kids[open.back()].push_back(i);
        }
        open.push_back(i);
    }
    // Every entry shows open, so each counts all the entries below it.
    std::vector<int> below(count, 0);
    // A child always comes after its parent, so walking backwards finishes each child's total
    // before its parent adds it; for 0, 1, 2 the totals are 2, 1, 0.
    for (std::size_t i = count; i-- > 0;)
        for (const std::size_t kid : kids[i])
            below[i] += 1 + below[kid];

    const auto siblingsOf = [&](std::size_t i) -> const std::vector<std::size_t>& {
        return parent[i] < 0 ? topLevel : kids[std::size_t(parent[i])];
    };
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& entry = m_entries[i];
        QByteArray item = "<</Title " + pdf::textString(entry.title) + "/Parent " +
                          ref(parent[i] < 0 ? root : objects[std::size_t(parent[i])]);
        const std::vector<std::size_t>& siblings = siblingsOf(i);
        const auto at = std::find(siblings.begin(), siblings.end(), i);
        if (at != siblings.begin())
            item += "/Prev " + ref(objects[*(at - 1)]);
        if (at + 1 != siblings.end())
            item += "/Next " + ref(objects[*(at + 1)]);
        if (!kids[i].empty())
            item += "/First " + ref(objects[kids[i].front()]) + "/Last " + ref(objects[kids[i].back()]) +
                    "/Count " + QByteArray::number(below[i]);
        // An XYZ destination at left 0 and the header's top, rounded to whole points; null keeps
        // the reader's zoom.
        item += "/Dest[" + ref(entry.pageObject) + "/XYZ 0 " + QByteArray::number(std::lround(entry.top)) +
                " null]>>";
        put(objects[i], item);
    }
    QByteArray outline = "<</Type/Outlines";
    // With no entries the root has no /First, /Last or /Count.
    if (!topLevel.empty()) {
        int shown = 0;
        for (const std::size_t i : topLevel)
            shown += 1 + below[i];
        outline += "/First " + ref(objects[topLevel.front()]) + "/Last " + ref(objects[topLevel.back()]) +
                   "/Count " + QByteArray::number(shown);
    }
    put(root, outline + ">>");
    return root;
}

} // namespace yvo::report
