// Page records and the saved report file: pages come back exactly as they went in; a damaged,
// truncated or foreign file gives one message and never a crash; the billing file is never written.
#include "platform/report/SavedReport.h"

#include "platform/io/OutputTarget.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/Report.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <bit>
#include <gtest/gtest.h>

using namespace yvo::report;

namespace {

std::shared_ptr<const TextStyles> makeStyles() {
    TextStyle plain{Report::makeFont(10), Qt::AlignLeft, 4.2, 3.3, std::nullopt, true, false};
    TextStyle heading{Report::makeFont(16, true),
                      Qt::AlignRight | Qt::AlignVCenter,
                      6.5,
                      5.1,
                      QColor(Qt::white),
                      false,
                      false};
    QFont italic = Report::makeFont(8);
    italic.setItalic(true);
    TextStyle notes{italic, Qt::AlignHCenter, 3.4, 2.7, QColor(200, 220, 240, 128), true, true};
    return std::make_shared<const TextStyles>(TextStyles{plain, heading, notes});
}

// A page with every kind of record: rects filled or not, outlined or not, lines, texts on one
// line and on several, an empty text, texts sharing characters and out of order, a lone surrogate.
Page makePage(std::shared_ptr<const TextStyles> styles, int n = 0) {
    Page page;
    page.paper = QSizeF(215.9, 279.4);
    page.styles = std::move(styles);
    page.characters = QStringLiteral("Detailed Report\u00A2st Avenue Books\nsecond line1,880") +
                      QChar(0xD800) + QString::number(n);
    page.items.push_back(RectItem{QRectF(12.7, 12.7, 190.5, 30.25), QColor(Qt::white), true});
    page.items.push_back(RectItem{QRectF(10, 50, 20, 5), std::nullopt, true});
    page.items.push_back(RectItem{QRectF(10, 60, 20, 5), QColor(10, 20, 30, 40), false});
    page.items.push_back(LineItem{QLineF(12.7, 43.1, 203.2, 43.1)});
    page.items.push_back(TextRun{QRectF(20, 15, 100, 6.5), 0, 15, 1, 61.25f});
    page.items.push_back(TextRun{QRectF(20, 25, 80, 8), 15, 30, 2, 40.5f});
    page.items.push_back(TextRun{QRectF(20, 35, 80, 4.2), 45, 0, 0, 0});
    page.items.push_back(TextRun{QRectF(150, 35, 30, 4.2), 45, 5, 0, 11.1f});
    page.items.push_back(TextRun{QRectF(150, 45, 30, 4.2), 0, 8, 0, 17.3f}); // again from the start
    page.items.push_back(TextRun{QRectF(150, 55, 30, 4.2), 44, 6, 0, 1e-3f});
    page.items.push_back(LineItem{QLineF(-1.5, 99999.123456789012, 0, -0.0)});
    page.groupStarts = {{QStringLiteral("Consulting"), 0, 44.0}, {QString(), 1, 120.125}};
    return page;
}

// Every record of a page, in words: two pages with the same description are the same page.
QStringList describe(const Page& page) {
    QStringList result{
        QStringLiteral("paper %1 %2").arg(page.paper.width(), 0, 'g', 17).arg(page.paper.height()),
        QStringLiteral("characters ") + page.characters};
    const auto number = [](double value) { return QString::number(value, 'g', 17); };
    const auto rect = [&](const QRectF& r) {
        return QStringList{number(r.x()), number(r.y()), number(r.width()), number(r.height())}.join(u',');
    };
    for (const DrawItem item : page.items) {
        if (const auto* run = std::get_if<TextRun>(&item)) {
            const TextStyle& style = page.style(*run);
            result << QStringLiteral("text %1 [%2,%3) style %4 width %5 font %6 %7 %8 %9 %10 %11 %12")
                          .arg(rect(run->rect))
                          .arg(run->start)
                          .arg(run->start + run->length)
                          .arg(run->style)
                          .arg(number(run->width), style.font.toString())
                          .arg(int(style.alignment))
                          .arg(number(style.lineHeight), number(style.ascent))
                          .arg(style.background ? style.background->name(QColor::HexArgb)
                                                : QStringLiteral("-"))
                          .arg(style.clip)
                          .arg(style.multiLine);
        } else if (const auto* line = std::get_if<LineItem>(&item)) {
            result << QStringLiteral("line %1 %2 %3 %4")
                          .arg(number(line->line.x1()), number(line->line.y1()), number(line->line.x2()),
                               number(line->line.y2()));
        } else {
            const auto& box = std::get<RectItem>(item);
            result << QStringLiteral("rect %1 %2 %3")
                          .arg(rect(box.rect),
                               box.fill ? box.fill->name(QColor::HexArgb) : QStringLiteral("-"))
                          .arg(box.outline);
        }
    }
    for (const GroupStart& start : page.groupStarts)
        result << QStringLiteral("group %1 %2 %3").arg(start.key).arg(start.level).arg(number(start.top));
    return result;
}

SavedReportInfo makeInfo() {
    return {QStringLiteral("Detailed Report 3/1/2024 to 3/31/2024"),
            QStringLiteral("Paid date between 3/1/2024 to 3/31/2024"),
            QDateTime(QDate(2024, 3, 15), QTime(10, 30, 5, 120), Qt::UTC),
            QStringLiteral("/home/ann/YVO.mdb"),
            ReportCommand{QStringLiteral("detailed"), QDate(2024, 3, 1), QDate(2024, 3, 31), {1, 4, 2}},
            yvo::io::FileStamp{QStringLiteral("/home/ann/YVO.mdb"),
                               QStringLiteral("/home/ann/YVO.mdb-wal"),
                               {true, 2049, 1311, 40960, 1710498605123456789},
                               {}}};
}

// Where the command begins in a file of makeInfo(): after the magic, the version, the name, the
// caption, the time it was made and the billing file.
qsizetype commandAt() {
    const SavedReportInfo info = makeInfo();
    return 8 + 2 + (4 + 2 * info.name.size()) + (4 + 2 * info.caption.size()) + 8 +
           (4 + 2 * info.billingFile.size());
}

PageStore makeStore(int count) {
    const auto styles = makeStyles();
    PageStore store;
    for (int n = 0; n < count; ++n)
        store.add(makePage(styles, n));
    return store;
}

QByteArray savedBytes(const PageStore& store) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("saved.yvr"));
    saveReportFile(file, makeInfo(), store);
    QFile read(file);
    EXPECT_TRUE(read.open(QIODevice::ReadOnly));
    return read.readAll();
}

// A saved report of one page whose first text style is in font.
QByteArray savedWithFont(const QFont& font) {
    TextStyles styles = *makeStyles();
    styles[0].font = font;
    PageStore store;
    store.add(makePage(std::make_shared<const TextStyles>(std::move(styles))));
    return savedBytes(store);
}

// bytes with the first occurrence of what replaced by with (of the same size).
QByteArray patched(QByteArray bytes, const QByteArray& what, const QByteArray& with) {
    const qsizetype at = bytes.indexOf(what);
    EXPECT_GE(at, 0);
    EXPECT_EQ(what.size(), with.size());
    if (at >= 0)
        bytes.replace(at, what.size(), with);
    return bytes;
}

// A double and a 32-bit integer as QDataStream writes them (big-endian).
QByteArray bigEndian(double value) {
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian(std::bit_cast<quint64>(value), bytes.data());
    return bytes;
}
QByteArray bigEndian(qint32 value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The uncompressed bytes of a record, changed by edit, compressed again.
QByteArray edited(const QByteArray& record, const std::function<void(QByteArray&)>& edit) {
    QByteArray data = qUncompress(record);
    edit(data);
    return qCompress(data);
}

// The message reading bytes as a saved report and decoding each of its pages gives, or "" when they
// read.
std::string readError(const QByteArray& bytes) {
    try {
        const SavedReport saved = parseSavedReport(bytes, QStringLiteral("q1.yvr"));
        withPagesOf(QStringLiteral("q1.yvr"), [&] {
            for (int i = 0; i < saved.pages.size(); ++i)
                saved.pages.page(i);
        });
        return "";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

} // namespace

TEST(PageRecords, APageComesBackExactlyWithItsStylesByIndex) {
    const auto styles = makeStyles();
    const Page page = makePage(styles);
    const QByteArray record = encodePage(page);
    const Page back = decodePage(record, styles);
    EXPECT_EQ(describe(back), describe(page));
    EXPECT_EQ(back.styles, styles);
    EXPECT_LT(record.size(), 400);

    Page empty;
    empty.paper = QSizeF(279.4, 215.9);
    EXPECT_EQ(describe(decodePage(encodePage(empty), styles)), describe(empty));
}

// The places of a page's detail rows come back as they went in, rows far into a run included; a
// record written before them reads with none; a damaged one is refused, and rows out of order are
// never written.
TEST(PageRecords, RowPlacesComeBackAndDamagedOnesAreRefused) {
    const auto styles = makeStyles();
    Page page = makePage(styles);
    page.rowBands = {{70'000, 0, 3}, {70'001, 3, 1}, {70'004, 6, 5}};
    const Page back = decodePage(encodePage(page), styles);
    EXPECT_EQ(back.rowBands, page.rowBands);
    EXPECT_EQ(describe(back), describe(page));
    EXPECT_EQ(back.rowRect(back.rowBands[0]), QRectF(10, 12.7, 193.2, 52.3));

    page.rowBands.clear();
    const QByteArray without = encodePage(page);
    EXPECT_TRUE(decodePage(without, styles).rowBands.empty());

    const struct {
        const char* why;
        QByteArray rows; // after the group starts
        const char* message;
    } damaged[] = {
        {"a row beyond the items", QByteArray("\x01\x00\x08\x04", 4), "a row lies beyond the page's items"},
        {"a number of more than 32 bits", QByteArray("\x01\xff\xff\xff\xff\x7f\x00\x01", 8),
         "a number is too large"},
        {"rows cut short", QByteArray("\x05\x00\x00\x01", 4), "it ends too soon"},
    };
    for (const auto& c : damaged) {
        const QByteArray record = edited(without, [&](QByteArray& data) { data.append(c.rows); });
        try {
            decodePage(record, styles);
            ADD_FAILURE() << c.why;
        } catch (const RecordError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.why << ": " << error.what();
        }
    }

    page.rowBands = {{4, 0, 2}, {3, 2, 2}};
    EXPECT_THROW(encodePage(page), std::logic_error);
}

TEST(PageRecords, TheStoreKeepsTheLatestStyleTableOfARunAndRefusesAnotherRun) {
    const auto grown = makeStyles();
    const auto first = std::make_shared<const TextStyles>(TextStyles{grown->front()});
    PageStore store;
    Page early = makePage(first);
    early.items = {};
    early.items.push_back(TextRun{QRectF(0, 0, 10, 4), 0, 4, 0, 5});
    store.add(early);
    store.add(makePage(grown));
    EXPECT_EQ(store.styles(), grown);
    EXPECT_EQ(describe(store.page(0)), describe(early));
    EXPECT_EQ(describe(store.page(1)), describe(makePage(grown)));

    TextStyles other = *grown;
    other[0].lineHeight = 9;
    EXPECT_THROW(store.add(makePage(std::make_shared<const TextStyles>(other))), std::logic_error);
}

TEST(PageRecords, FontsComeBackWithEveryPropertyTheySet) {
    QFont pixels;
    pixels.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    pixels.setPixelSize(13);
    pixels.setStretch(QFont::Condensed);
    pixels.setStyleName(QStringLiteral("Book"));
    QFont spaced = Report::makeFont(9, true, QStringLiteral("Courier New"));
    spaced.setKerning(true);
    spaced.setFixedPitch(true);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    spaced.setWordSpacing(1.25);
    spaced.setCapitalization(QFont::SmallCaps);
    spaced.setUnderline(true);
    spaced.setOverline(true);
    spaced.setStrikeOut(true);
    spaced.setStyle(QFont::StyleOblique);
    spaced.setStyleHint(QFont::Monospace, QFont::PreferAntialias);
    spaced.setHintingPreference(QFont::PreferFullHinting);
    TextStyles styles;
    for (const QFont& font : {Report::makeFont(10), pixels, spaced, QFont()})
        styles.push_back(TextStyle{font, Qt::AlignLeft, 4, 3, std::nullopt, true, false});
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        writeStyles(out, styles);
    }
    QDataStream in(bytes);
    const TextStyles back = readStyles(in);
    ASSERT_EQ(back.size(), styles.size());
    for (std::size_t i = 0; i < styles.size(); ++i) {
        EXPECT_EQ(back[i].font, styles[i].font) << styles[i].font.toString().toStdString();
        EXPECT_EQ(back[i].font.kerning(), styles[i].font.kerning()) << i;
        EXPECT_EQ(back[i].font.hintingPreference(), styles[i].font.hintingPreference()) << i;
        EXPECT_EQ(back[i].font.families(), styles[i].font.families()) << i;
    }
}

TEST(SavedReport, TheFileGivesBackItsPagesAndWhatItSaysAboutThem) {
    const PageStore store = makeStore(3);
    const SavedReport saved = parseSavedReport(savedBytes(store), QStringLiteral("q1.yvr"));
    EXPECT_EQ(saved.info.name, makeInfo().name);
    EXPECT_EQ(saved.info.caption, makeInfo().caption);
    EXPECT_EQ(saved.info.made, makeInfo().made);
    EXPECT_EQ(saved.info.billingFile, makeInfo().billingFile);
    EXPECT_EQ(saved.info.command, makeInfo().command);
    EXPECT_EQ(saved.info.fileStamp, makeInfo().fileStamp);
    ASSERT_EQ(saved.pages.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(describe(saved.pages.page(i)), describe(store.page(i))) << i;
    EXPECT_EQ(*saved.pages.styles(), *store.styles());

    const SavedReport none = parseSavedReport(savedBytes(PageStore()), QStringLiteral("q1.yvr"));
    EXPECT_EQ(none.pages.size(), 0);
}

TEST(SavedReport, ADamagedTruncatedOrForeignFileGivesOneMessage) {
    const PageStore store = makeStore(2);
    const QByteArray good = savedBytes(store);
    ASSERT_EQ(readError(good), "");
    const std::string notOurs = "q1.yvr is not a saved report";
    const std::string damaged = "q1.yvr is damaged";

    // The file with its first page's record replaced by another, the index left as it is: the
    // record is the file's last bytes but one page's.
    const auto withRecord = [&](const QByteArray& record) {
        const qsizetype at = good.size() - store.record(0).size() - store.record(1).size();
        QByteArray bytes = good.left(at) + record + store.record(1);
        // the index entry of page 2 follows the new size of page 1
        const qsizetype indexAt = at - 2 * 12;
        qToBigEndian<quint32>(quint32(record.size()), bytes.data() + indexAt + 8);
        qToBigEndian<quint64>(quint64(at + record.size()), bytes.data() + indexAt + 12);
        return bytes;
    };
    const int items = int(makePage(makeStyles()).items.size());
    const qsizetype styleColumn = 28 + items + 32 * items; // after paper, counts, kinds and places
    const QByteArray record = store.record(0);

    struct Case {
        const char* name;
        QByteArray bytes;
        std::string message;
    };
    const Case cases[] = {
        {"an empty file", {}, notOurs},
        {"a PDF", QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj"), notOurs},
        {"a text file", QByteArray("Detailed Report\n"), notOurs},
        {"an Access file", QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20), notOurs},
        {"the magic alone", good.left(8), damaged},
        {"cut in the header", good.left(40), damaged},
        {"cut in the index", good.left(good.size() - record.size() - store.record(1).size() - 5), damaged},
        {"cut in the last record", good.chopped(3), damaged},
        {"a flipped bit in a record",
         [&] {
             QByteArray bytes = good;
             bytes[bytes.size() - 10] = char(bytes[bytes.size() - 10] ^ 0x10);
             return bytes;
         }(),
         damaged},
        {"a newer format",
         [&] {
             QByteArray bytes = good;
             bytes[9] = 3;
             return bytes;
         }(),
         "q1.yvr was saved by a newer version of this program"},
        {"an older format that never was",
         [&] {
             QByteArray bytes = good;
             bytes[9] = 0;
             return bytes;
         }(),
         damaged},
        {"a command name claiming 2 GB",
         [&] {
             QByteArray bytes = good;
             qToBigEndian<quint32>(0x7FFFFFFE, bytes.data() + commandAt());
             return bytes;
         }(),
         damaged},
        {"a product code count of 2^32-1",
         [&] {
             QByteArray bytes = good;
             qToBigEndian<quint32>(0xFFFFFFFF, bytes.data() + commandAt() + 4 + 2 * 8 + 8 + 8);
             return bytes;
         }(),
         damaged},
        {"a product code count past the file's end",
         [&] {
             QByteArray bytes = good;
             qToBigEndian<quint32>(50000, bytes.data() + commandAt() + 4 + 2 * 8 + 8 + 8);
             return bytes;
         }(),
         damaged},
        {"cut in the billing file's stamp", good.left(commandAt() + 4 + 2 * 8 + 8 + 8 + 4 + 3 * 4 + 10),
         damaged},
        {"an index pointing past the end",
         [&] {
             QByteArray bytes = good;
             const qsizetype indexAt = good.size() - record.size() - store.record(1).size() - 24;
             qToBigEndian<quint64>(quint64(good.size()), bytes.data() + indexAt);
             return bytes;
         }(),
         damaged},
        {"a record that is not compressed", withRecord(QByteArray("\x00\x00\x00\x10not zlib at all!", 20)),
         damaged},
        {"a record claiming a gigabyte", withRecord(QByteArray("\x40\x00\x00\x00", 4) + record.mid(4)),
         damaged},
        {"a text naming a style beyond the table",
         withRecord(edited(
             record, [&](QByteArray& data) { qToLittleEndian<quint16>(3, data.data() + styleColumn); })),
         damaged},
        {"a text beyond the characters",
         withRecord(edited(record,
                           [&](QByteArray& data) {
                               const qsizetype lengths = styleColumn + 2 * 6;
                               qToLittleEndian<quint32>(1000, data.data() + lengths);
                           })),
         damaged},
        {"a place that is not a number",
         withRecord(edited(record,
                           [&](QByteArray& data) {
                               qToLittleEndian<quint64>(0x7FF8000000000000ull, data.data() + 28 + items);
                           })),
         damaged},
        {"an item of no known kind", withRecord(edited(record, [&](QByteArray& data) { data[28] = 9; })),
         damaged},
        {"a count far beyond the record",
         withRecord(edited(
             record, [&](QByteArray& data) { qToLittleEndian<quint32>(0xFFFFFFFF, data.data() + 16); })),
         damaged},
        {"bytes after the last group start",
         withRecord(edited(record, [](QByteArray& data) { data.append('x'); })), damaged},
        // Values Qt would be handed to draw with: each in range, or the file is damaged.
        {"a font sized in points whose pixel size is flipped to 2^31-1",
         patched(good, bigEndian(10.0) + bigEndian(qint32(-1)),
                 bigEndian(10.0) + bigEndian(qint32(0x7FFFFFFF))),
         damaged},
        {"a point size of 6.7e-308",
         patched(good, bigEndian(10.0) + bigEndian(qint32(-1)), bigEndian(6.7e-308) + bigEndian(qint32(-1))),
         damaged},
        {"a font sized both in points and in pixels",
         patched(good, bigEndian(10.0) + bigEndian(qint32(-1)), bigEndian(10.0) + bigEndian(qint32(12))),
         damaged},
        {"a family name with a control character",
         patched(good, QByteArray("\0A\0r\0i\0a\0l", 10), QByteArray("\0A\0r\0\x1b\0a\0l", 10)), damaged},
        {"a place far off the page",
         withRecord(edited(record,
                           [&](QByteArray& data) {
                               qToLittleEndian(std::bit_cast<quint64>(1e300), data.data() + 28 + items);
                           })),
         damaged},
        {"a text wider than any page",
         withRecord(edited(record,
                           [&](QByteArray& data) {
                               const qsizetype widths = styleColumn + 2 * 6 + 4 * 6 + 4 * 6;
                               qToLittleEndian(std::bit_cast<quint32>(3e38f), data.data() + widths);
                           })),
         damaged},
        {"a negative text width",
         withRecord(edited(record,
                           [&](QByteArray& data) {
                               const qsizetype widths = styleColumn + 2 * 6 + 4 * 6 + 4 * 6;
                               qToLittleEndian(std::bit_cast<quint32>(-1.0f), data.data() + widths);
                           })),
         damaged},
        // Index entries: every range after the index, in page order, none overlapping another.
        {"two pages on one record",
         [&] {
             QByteArray bytes = good;
             const qsizetype indexAt = good.size() - record.size() - store.record(1).size() - 24;
             bytes.replace(indexAt + 12, 12, bytes.mid(indexAt, 12));
             return bytes;
         }(),
         damaged},
        {"pages in the opposite order",
         [&] {
             QByteArray bytes = good;
             const qsizetype indexAt = good.size() - record.size() - store.record(1).size() - 24;
             bytes.replace(indexAt, 24, bytes.mid(indexAt + 12, 12) + bytes.mid(indexAt, 12));
             return bytes;
         }(),
         damaged},
        {"a page on the header",
         [&] {
             QByteArray bytes = good;
             const qsizetype indexAt = good.size() - record.size() - store.record(1).size() - 24;
             qToBigEndian<quint64>(8, bytes.data() + indexAt);
             return bytes;
         }(),
         damaged},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readError(c.bytes), c.message) << c.name;
    EXPECT_EQ(readError(savedWithFont(Report::makeFont(10))), "");
    for (const double points : {6.7e-308, 1e4}) {
        QFont font = Report::makeFont(10);
        font.setPointSizeF(points);
        EXPECT_EQ(readError(savedWithFont(font)), damaged) << points;
    }
    QFont pixels = Report::makeFont(10);
    pixels.setPixelSize(0x7FFFFFFF);
    EXPECT_EQ(readError(savedWithFont(pixels)), damaged);

    // Every cut of the file gives a message. Every single flipped bit of its header and index gives
    // a message or a file that reads; where the bit is in the first text style (whose font reaches
    // Qt), the pages of a file that reads write as PDF. None crashes (run under the sanitizers too).
    for (qsizetype size = 0; size < good.size(); ++size)
        EXPECT_NE(readError(good.left(size)), "") << size;
    const SavedReportInfo info = makeInfo();
    const qsizetype styles =
        8 + 2 + 3 * 4 + 2 * (info.name.size() + info.caption.size() + info.billingFile.size()) + 8;
    constexpr qsizetype kFirstStyleBytes = 120; // count, font (one family), alignment and sizes
    const qsizetype records = good.size() - record.size() - store.record(1).size();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("flipped.pdf"));
    for (qsizetype at = 0; at < records; ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray bytes = good;
            bytes[at] = char(bytes[at] ^ (1 << bit));
            if (readError(bytes).empty() && at >= styles && at < styles + kFirstStyleBytes) {
                EXPECT_NO_THROW(writePdf(parseSavedReport(bytes, QStringLiteral("q1.yvr")).pages, pdf))
                    << at << " " << bit;
            }
        }
    }
}

// Opening reads the header, the style table and the index; a page's record is inflated and checked
// only when the page is read, so a page is read once, when it is needed.
TEST(SavedReport, APageIsReadWhenItIsNeededAndItsDamageNamesTheFile) {
    const PageStore store = makeStore(2);
    QByteArray bytes = savedBytes(store);
    bytes[bytes.size() - 10] = char(bytes[bytes.size() - 10] ^ 0x10); // in the last page's record
    const SavedReport saved = parseSavedReport(bytes, QStringLiteral("q1.yvr"));
    ASSERT_EQ(saved.pages.size(), 2);
    EXPECT_EQ(describe(saved.pages.page(0)), describe(store.page(0)));
    try {
        withPagesOf(QStringLiteral("q1.yvr"), [&] { saved.pages.page(1); });
        ADD_FAILURE() << "a damaged page was read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "q1.yvr is damaged");
    }
}

// A file of format version 1 as this program wrote it (a Detailed report, German formats): users
// keep saved reports for years, so it must read, and write back, exactly as it is.
TEST(SavedReport, AFileOfFormatVersion1StaysReadable) {
    const QString file = QStringLiteral(YVO_SOURCE_DIR "/tests/report/data/detailed-de_DE-v1.yvr");
    const SavedReport saved = readSavedReport(file);
    EXPECT_EQ(saved.info.name, "Detailed Report 01.01.2025 to 31.12.2026");
    EXPECT_EQ(saved.info.caption, "Paid date between 01.01.2025 to 31.12.2026");
    ASSERT_EQ(saved.pages.size(), 3);
    QStringList texts;
    withPagesOf(file, [&] {
        for (int i = 0; i < saved.pages.size(); ++i) {
            const Page page = saved.pages.page(i);
            for (const TextItem* text : page.texts())
                texts << text->text();
        }
    });
    for (const char* text :
         {"Detailed Report", "Consulting Fees", "1st Avenue Books", "3 Rivers Hotel", "12.229"})
        EXPECT_TRUE(texts.contains(text)) << text;
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    QBuffer again;
    again.open(QIODevice::WriteOnly);
    writeSavedReport(again, saved.info, saved.pages);
    EXPECT_EQ(again.data(), read.readAll());
}

// The fuzzers' seed of format version 2 is a sound file, so their runs start from the command and
// stamp fields rather than from a refusal.
TEST(SavedReport, TheFuzzSeedOfFormatVersion2ReadsWithItsCommandAndStamp) {
    const QString file = QStringLiteral(YVO_SOURCE_DIR "/tests/fuzz/saved-report/detailed-en_US-v2");
    const SavedReport saved = readSavedReport(file);
    EXPECT_EQ(saved.info.command,
              (ReportCommand{QStringLiteral("detailed"), QDate(2025, 1, 1), QDate(2025, 3, 31), {1, 2, 4}}));
    EXPECT_EQ(saved.info.fileStamp.file, QStringLiteral("/opt/corvessa-report/YVO.mdb"));
    EXPECT_TRUE(saved.info.fileStamp.state.exists);
    EXPECT_FALSE(saved.info.fileStamp.side.exists);
    ASSERT_EQ(saved.pages.size(), 3);
    withPagesOf(file, [&] { EXPECT_FALSE(saved.pages.page(2).texts().empty()); });
}

TEST(SavedReport, IsWrittenWholeAndNeverOntoTheBillingFile) {
    QTemporaryDir dir;
    const QString billing = dir.filePath(QStringLiteral("YVO.mdb"));
    {
        QFile file(billing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("billing data");
    }
    yvo::io::protectBillingFile(billing);
    const PageStore store = makeStore(1);
    EXPECT_THROW(saveReportFile(billing, makeInfo(), store), std::runtime_error);
    EXPECT_THROW(saveReportFile(dir.filePath(QStringLiteral("YVO.mdb-wal")), makeInfo(), store),
                 std::runtime_error);
    QFile file(billing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("billing data"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("YVO.mdb")});

    const QString saved = dir.filePath(QStringLiteral("q1.yvr"));
    saveReportFile(saved, makeInfo(), store);
    EXPECT_EQ(readSavedReport(saved).pages.size(), 1);
    try {
        readSavedReport(billing);
        ADD_FAILURE() << "the billing file read as a saved report";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), billing.toStdString() + " is not a saved report");
    }
}
