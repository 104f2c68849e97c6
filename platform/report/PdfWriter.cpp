#include "platform/report/PdfWriter.h"

// The writing flow: pages as they come (each its content stream and page object), then the fonts,
// the page tree, the metadata and the cross-reference table. Each part of the file is written by a
// piece of its own in pdf/: Syntax (objects, numbers, the cross-reference table), Shaping (texts
// into glyphs), ContentStream (a page's drawing), FontDictionaries and TrueTypeSubset (the fonts),
// Metadata (XMP, the information dictionary, PDF/A).

#include "platform/io/OutputTarget.h"
#include "platform/report/Layout.h"
#include "platform/report/Page.h"
#include "platform/report/PageRecords.h"
#include "platform/report/PdfOutline.h"
#include "platform/report/pdf/ContentStream.h"
#include "platform/report/pdf/FontDictionaries.h"
#include "platform/report/pdf/Metadata.h"
#include "platform/report/pdf/Shaping.h"
#include "platform/report/pdf/Syntax.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QIODevice>
#include <algorithm>
#include <functional>
#include <optional>

namespace yvo::report {

namespace {

using namespace pdf;

// Kids of a node of the page tree: a balanced tree keeps every array within PDF/A-1's 8,191
// elements, and a reader finds a page in a few steps.
constexpr std::size_t kPagesPerNode = 64;

// One PDF being written, object by object, pages as they come.
class Writer {
public:
    Writer(QIODevice& device, const QString& fileName, const PdfInfo& info);
    void write(const Page& page);
    void finish();
    int pages() const { return int(m_pages.size()); }

private:
    int writePageTree();

    Objects m_objects;
    const PdfInfo m_info;
    const QDateTime m_created;
    const int m_pagesObject, m_resourcesObject;
    std::vector<int> m_pages;
    std::vector<int> m_leaves; // the page tree's nodes whose kids are pages, kPagesPerNode each
    FontSet m_fonts;
    Shaping m_shaping;
    ContentStream m_content;
    PdfOutline m_outline; // the groups, as bookmarks
};

Writer::Writer(QIODevice& device, const QString& fileName, const PdfInfo& info)
    : m_objects(device, fileName), m_info(info), m_created(QDateTime::currentDateTimeUtc()),
      m_pagesObject(m_objects.reserve()), m_resourcesObject(m_objects.reserve()), m_fonts(m_objects),
      m_shaping(m_fonts), m_content(m_shaping) {
    m_objects.put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

void Writer::write(const Page& page) {
    const double width = page.paper.width() * kPointsPerMm;
    const double height = page.paper.height() * kPointsPerMm;
    const QByteArray out = m_content.write(page);

    const int content = m_objects.reserve();
    m_objects.putStream(content, {}, out);
    const int object = m_objects.reserve();
    m_objects.begin(object);
    if (m_pages.size() % kPagesPerNode == 0)
        m_leaves.push_back(m_leaves.empty() ? m_pagesObject : m_objects.reserve());
    QByteArray dictionary =
        "<</Type/Page/Parent " + QByteArray::number(m_leaves.back()) + " 0 R/MediaBox[0 0 ";
    appendNumber(dictionary, width);
    appendNumber(dictionary, height);
    dictionary.chop(1);
    dictionary += "]/Resources " + QByteArray::number(m_resourcesObject) + " 0 R/Contents " +
                  QByteArray::number(content) + " 0 R>>";
    m_objects.put(dictionary);
    m_objects.end();
    m_pages.push_back(object);
    m_outline.add(page, object, height);
}

// The nodes of the page tree, level by level from the leaves up, each with kPagesPerNode kids at
// most; returns the root's object. One leaf is the root itself.
int Writer::writePageTree() {
    struct Node {
        int object = 0;
        std::size_t count = 0; // pages below
    };
    std::vector<Node> kids;
    for (const int page : m_pages)
        kids.push_back({page, 1});
    std::vector<int> objects = m_leaves;
    while (true) {
        const std::size_t nodes = (kids.size() + kPagesPerNode - 1) / kPagesPerNode;
        std::vector<int> parents;
        if (nodes > 1) // the level above, each parent taking kPagesPerNode nodes of this one
            for (std::size_t i = 0; i < nodes; i += kPagesPerNode)
                parents.push_back(m_objects.reserve());
        std::vector<Node> level;
        for (std::size_t n = 0; n < nodes; ++n) {
            const std::size_t from = n * kPagesPerNode, to = std::min(kids.size(), from + kPagesPerNode);
            Node node{objects[n], 0};
            QByteArray list;
            for (std::size_t k = from; k < to; ++k) {
                node.count += kids[k].count;
                list += QByteArray::number(kids[k].object) + " 0 R ";
            }
            list.chop(1);
            m_objects.begin(node.object);
            QByteArray dictionary = "<</Type/Pages";
            if (!parents.empty())
                dictionary += "/Parent " + QByteArray::number(parents[n / kPagesPerNode]) + " 0 R";
            m_objects.put(dictionary + "/Count " + QByteArray::number(qulonglong(node.count)) + "/Kids[" + list +
                "]>>");
            m_objects.end();
            level.push_back(node);
        }
        if (parents.empty())
            return level.front().object;
        kids = std::move(level);
        objects = std::move(parents);
    }
}

void Writer::finish() {
    if (m_pages.empty()) { // no pages still give a valid file of one blank page
        Page blank;
        blank.paper = QSizeF(210, 297);
        write(blank);
    }
    m_fonts.write();

    m_objects.begin(m_resourcesObject);
    QByteArray resources = "<</ProcSet[/PDF/Text]/Font<<";
    for (const FontResource& resource : m_fonts.resources())
        resources +=
            "/F" + QByteArray::number(resource.number) + ' ' + QByteArray::number(resource.object) + " 0 R";
    m_objects.put(resources + ">>>>");
    m_objects.end();

    const int root = writePageTree();

    const int metadata = m_objects.reserve();
    m_objects.putStream(metadata, "/Type/Metadata/Subtype/XML",
                        xmp(m_info.title, m_info.author, m_info.archive, m_created), false);

    const QByteArray intents = m_info.archive ? writeOutputIntents(m_objects) : QByteArray();

    QByteArray outlines;
    if (!m_outline.empty())
        outlines = "/Outlines " +
                   QByteArray::number(m_outline.write([this] { return m_objects.reserve(); },
                                                      [this](int object, const QByteArray& dictionary) {
                                                          m_objects.begin(object);
                                                          m_objects.put(dictionary);
                                                          m_objects.end();
                                                      })) +
                   " 0 R/PageMode/UseOutlines";

    const int catalog = m_objects.reserve();
    m_objects.begin(catalog);
    m_objects.put("<</Type/Catalog/Pages " + QByteArray::number(root) + " 0 R/Metadata " +
                  QByteArray::number(metadata) + " 0 R" + intents + outlines + ">>");
    m_objects.end();

    const int info = m_objects.reserve();
    m_objects.begin(info);
    m_objects.put(infoDictionary(m_info.title, m_info.author, m_created));
    m_objects.end();

    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(m_created.toString(Qt::ISODateWithMs).toUtf8());
    hash.addData(m_info.title.toUtf8());
    hash.addData(m_objects.fileName().toUtf8());
    hash.addData(QByteArray::number(qulonglong(m_pages.size())));
    const QByteArray id = '<' + hash.result().toHex().toUpper() + '>';
    m_objects.finish(catalog, info, id);
}

// Writes into fileName the pages that each gives the writer; returns the page count.
int writePages(const QString& fileName, const PdfInfo& info, const std::function<void(Writer&)>& each) {
    io::OutputTarget target(fileName);
    Writer writer(target.device(), fileName, info);
    each(writer);
    const int count = writer.pages();
    writer.finish();
    target.commit();
    return count;
}

} // namespace

void writePdf(const std::vector<Page>& pages, const QString& fileName, const PdfInfo& info) {
    writePages(fileName, info, [&pages](Writer& writer) {
        for (const Page& page : pages)
            writer.write(page);
    });
}

int writePdf(LayoutRun& run, const QString& fileName, const PdfInfo& info) {
    return writePages(fileName, info, [&run](Writer& writer) {
        while (const std::optional<Page> page = run.nextPage())
            writer.write(*page);
    });
}

void writePdf(const PageStore& pages, const QString& fileName, const PdfInfo& info) {
    writePages(fileName, info, [&pages](Writer& writer) {
        for (int index = 0; index < pages.size(); ++index)
            writer.write(pages.page(index));
    });
}

} // namespace yvo::report
