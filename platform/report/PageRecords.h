#pragma once
// Finished pages as compact records: the one encoding the preview holds its pages in and a saved
// report file stores them in. A record is a page's draw records, characters and group starts,
// compressed; its texts name their styles by index into a style table that is written once for all
// the pages, not once per page. Decoding checks everything it reads and throws RecordError on a
// record that is damaged, so a foreign or broken record never reaches a painter.

#include "platform/report/Page.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <stdexcept>
#include <vector>

class QDataStream;

namespace yvo::report {

class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The page as a compressed record; its styles are left to the style table.
QByteArray encodePage(const Page& page);
// The page a record holds, its texts in styles. Throws RecordError when the record is damaged or
// names a style or a character it does not have.
Page decodePage(QByteArrayView record, std::shared_ptr<const TextStyles> styles);

// The style table in a stream, and back; reading throws RecordError on a damaged table.
void writeStyles(QDataStream& out, const TextStyles& styles);
TextStyles readStyles(QDataStream& in);

// The pages of one run as records, all reading one style table: the latest table of the run, which
// begins with every earlier one. A page is decoded whenever it is asked for.
class PageStore {
public:
    PageStore() = default;
    // Records read back from a file, with the table they name their styles in (unchecked until
    // decoded).
    PageStore(std::shared_ptr<const TextStyles> styles, std::vector<QByteArray> records);

    // Encodes a finished page. Throws std::logic_error for a page of another run, whose styles
    // the table does not begin with.
    void add(const Page& page);
    void clear();

    int size() const { return int(m_records.size()); }
    bool empty() const { return m_records.empty(); }
    Page page(int index) const;
    const QByteArray& record(int index) const { return m_records.at(std::size_t(index)); }
    const std::shared_ptr<const TextStyles>& styles() const { return m_styles; }
    // What the records take in memory.
    std::size_t bytes() const;

private:
    std::shared_ptr<const TextStyles> m_styles = std::make_shared<const TextStyles>();
    std::vector<QByteArray> m_records;
    std::size_t m_bytes = 0;
};

} // namespace yvo::report
