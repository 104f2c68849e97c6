// The PDF writer read back with poppler's tools: the text of every locale's scripts extracts as the
// page holds it, glyphs sit where the layout put them, fonts are embedded as subsets, a text too
// wide for its rect is clipped, and PDF/A-1b files say so.
#include "platform/report/PdfWriter.h"

#include "platform/report/Page.h"
#include "platform/report/Painter.h"
#include "platform/report/Report.h"
#include "platform/report/SavedReport.h"
#include "platform/report/TextMetrics.h"
#include "platform/text/Regional.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

using namespace yvo::report;

namespace {

constexpr double kPointsPerMm = 72 / 25.4;

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Apache PDFBox Preflight's verdict on a PDF/A-1b file, with the errors it found.
QString preflight(const QString& pdf) {
    const QStringList jars = {"preflight",       "pdfbox2",          "fontbox2", "xmpbox",
                              "commons-logging", "javax.activation", "jaxb-api"};
    QStringList classPath;
    for (const QString& jar : jars)
        classPath << "/usr/share/java/" + jar + ".jar";
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("java", {"-cp", classPath.join(':'), "org.apache.pdfbox.preflight.Validator_A1b", pdf});
    process.waitForFinished(300'000);
    return QString::fromUtf8(process.readAll());
}

// A page built record by record, its texts in one style per font.
class PageMaker {
public:
    explicit PageMaker(QSizeF paper = {215.9, 279.4}) : m_styles(std::make_shared<TextStyles>()) {
        page.paper = paper;
        page.styles = m_styles;
    }

    quint32 style(const QFont& font, Qt::Alignment alignment = Qt::AlignLeft, bool clip = true,
                  bool multiLine = false, std::optional<QColor> background = {}) {
        FontMeasure& measure = m_metrics.font(font);
        TextStyle style;
        style.font = font;
        style.alignment = alignment;
        style.lineHeight = measure.lineHeight();
        style.ascent = measure.ascent();
        style.clip = clip;
        style.multiLine = multiLine;
        style.background = background;
        m_styles->push_back(style);
        return quint32(m_styles->size() - 1);
    }

    void text(const QString& text, const QRectF& rect, quint32 style) {
        const auto start = quint32(page.characters.size());
        page.characters += text;
        page.items.push_back(TextRun{rect, start, quint32(text.size()), style,
                                     float(m_metrics.font(m_styles->at(style).font).width(text))});
    }

    Page page;

private:
    std::shared_ptr<TextStyles> m_styles;
    TextMetrics m_metrics;
};

// The words pdftotext finds with their boxes, in points.
struct Word {
    QString text;
    QRectF box;
};
std::vector<Word> words(const QString& pdf) {
    const QString html = run("pdftotext", {"-bbox", pdf, "-"});
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Word> found;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        found.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return found;
}

// A line of extracted text as it reads: without the bidi marks a reader adds, no-break spaces as
// spaces, blanks collapsed; for a right-to-left text, whose order of words and neutral characters
// is the reader's bidi algorithm's, its characters in code order without blanks.
QString readable(QString line, bool rightToLeft) {
    static const QRegularExpression marks(QStringLiteral("[\u200E\u200F\u202A-\u202E\u2066-\u2069]"));
    line.remove(marks);
    line.replace(QChar(0xA0), QLatin1Char(' '));
    line = line.simplified();
    if (!rightToLeft)
        return line;
    line.remove(QLatin1Char(' '));
    std::sort(line.begin(), line.end());
    return line;
}

} // namespace

// Dates, numbers and names in each locale's own script (Latin, Arabic, Japanese with a CFF font
// drawn as Type 3 glyphs, Devanagari with its vowel signs) extract as the page holds them, line for
// line, in a regular and a bold right-aligned font.
TEST(PdfWriter, TextExtractsAsThePageHoldsItInEveryLocale) {
    QTemporaryDir dir;
    for (const char* name : {"en_US", "de_DE", "ar_EG", "ja_JP", "mr_IN"}) {
        const QLocale locale(QString::fromLatin1(name));
        const bool rightToLeft = locale.textDirection() == Qt::RightToLeft;
        PageMaker maker;
        const quint32 plain = maker.style(Report::makeFont(10));
        const quint32 bold = maker.style(Report::makeFont(12, true), Qt::AlignRight);
        const QStringList texts = {
            locale.toString(QDate(2024, 3, 15), QLocale::LongFormat), locale.toString(1234567.5, 'f', 2),
            locale.monthName(2) + QLatin1Char(' ') + locale.dayName(5), locale.toCurrencyString(1880.25),
            QStringLiteral("Office fittings & supplies")};
        QStringList expected;
        double top = 20;
        for (const QString& text : texts) {
            maker.text(text, QRectF(20, top, 120, 6), plain);
            maker.text(text, QRectF(20, top + 8, 170, 6), bold);
            expected << readable(text, rightToLeft) << readable(text, rightToLeft);
            top += 20;
        }
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(name));
        writePdf({maker.page}, pdf);
        QStringList lines;
        for (const QString& line : run("pdftotext", {pdf, "-"}).split('\n'))
            if (!readable(line, false).isEmpty() && line != "\f")
                lines << readable(line, rightToLeft);
        EXPECT_EQ(lines.join('\n').toStdString(), expected.join('\n').toStdString()) << name;
    }
}

// Every font is embedded as a subset with a map back to the text; a few lines in fonts of
// megabytes stay a file of kilobytes.
TEST(PdfWriter, EmbedsSubsetsOfEveryFont) {
    QTemporaryDir dir;
    PageMaker maker;
    const quint32 plain = maker.style(Report::makeFont(10));
    const quint32 bold = maker.style(Report::makeFont(10, true));
    maker.text(QStringLiteral("Total Income"), QRectF(20, 20, 100, 6), bold);
    maker.text(QStringLiteral("2024年3月15日金曜日"), QRectF(20, 30, 100, 6), plain);
    maker.text(QStringLiteral("١٥ مارس ٢٠٢٤"), QRectF(20, 40, 100, 6), plain);
    maker.text(QStringLiteral("१५ मार्च २०२४"), QRectF(20, 50, 100, 6), plain);
    const QString pdf = dir.filePath("fonts.pdf");
    writePdf({maker.page}, pdf);
    const QStringList fonts = run("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_GE(fonts.size(), 4);
    // A Type 3 font is drawn in the file, glyph by glyph: a subset without the name that says so.
    for (const QString& font : fonts)
        EXPECT_TRUE(font.contains(QRegularExpression(R"(\syes\s+yes\s+yes\s+\d+\s+0$)")) ||
                    font.contains(QRegularExpression(R"(Type 3 .*\syes\s+no\s+yes\s+\d+\s+0$)")))
            << "not an embedded subset with a map to the text: " << font.toStdString();
    EXPECT_LT(QFileInfo(pdf).size(), 100 * 1024);
}

// Glyphs are placed by the layout's metrics: a right-aligned text ends at its rect's right edge, a
// centred one is centred, on the fast path and the shaped one (a ligature, Japanese) alike, and
// line by line in a text of several lines.
TEST(PdfWriter, AlignsTextsByTheirShapedWidths) {
    QTemporaryDir dir;
    PageMaker maker;
    const quint32 right = maker.style(Report::makeFont(10), Qt::AlignRight);
    const quint32 centre = maker.style(Report::makeFont(10), Qt::AlignHCenter);
    const QStringList texts = {QStringLiteral("1,234,567.89"), QStringLiteral("Staff office"),
                               QStringLiteral("金曜日")};
    double top = 20;
    for (const QString& text : texts) {
        maker.text(text, QRectF(20, top, 100, 6), right);
        maker.text(text, QRectF(20, top + 10, 100, 6), centre);
        top += 20;
    }
    const QString pdf = dir.filePath("aligned.pdf");
    writePdf({maker.page}, pdf);
    const std::vector<Word> found = words(pdf);
    for (const QString& text : texts) {
        std::vector<QRectF> boxes; // the words of the text's two lines, joined per line
        for (const Word& word : found)
            if (text.contains(word.text)) {
                if (!boxes.empty() && std::abs(boxes.back().top() - word.box.top()) < 1)
                    boxes.back() = boxes.back().united(word.box);
                else
                    boxes.push_back(word.box);
            }
        ASSERT_EQ(boxes.size(), 2u) << text.toStdString();
        EXPECT_NEAR(boxes[0].right(), 120 * kPointsPerMm, 0.05) << text.toStdString();
        EXPECT_NEAR(boxes[1].center().x(), 70 * kPointsPerMm, 0.05) << text.toStdString();
    }

    // Each line of a text of several lines is aligned by its own width.
    PageMaker lines;
    const quint32 multi = lines.style(Report::makeFont(10), Qt::AlignRight, true, true);
    lines.text(QStringLiteral("Net\nIncome 2024\nStaff"), QRectF(20, 20, 100, 20), multi);
    const QString multiPdf = dir.filePath("lines.pdf");
    writePdf({lines.page}, multiPdf);
    const std::vector<Word> lineWords = words(multiPdf);
    ASSERT_EQ(lineWords.size(), 4u);
    for (const std::size_t last : {0, 2, 3})
        EXPECT_NEAR(lineWords[last].box.right(), 120 * kPointsPerMm, 0.05)
            << lineWords[last].text.toStdString();
    EXPECT_LT(lineWords[0].box.bottom(), lineWords[2].box.top());
    EXPECT_LT(lineWords[2].box.bottom(), lineWords[3].box.top());
}

// A text wider than its rect is cut at the rect's edge, and extracts as far as it shows; one sized
// to its text is not.
TEST(PdfWriter, ClipsOnlyTextsThatDoNotFit) {
    QTemporaryDir dir;
    PageMaker maker(QSizeF(100, 50));
    const quint32 clipped = maker.style(Report::makeFont(10));
    const quint32 free = maker.style(Report::makeFont(10), Qt::AlignLeft, false);
    const QString wide = QStringLiteral("WWWWWWWWWWWWWWWWWW");
    maker.text(wide, QRectF(10, 10, 30, 6), clipped);
    maker.text(wide, QRectF(10, 30, 30, 6), free);
    const QString pdf = dir.filePath("clip.pdf");
    writePdf({maker.page}, pdf);
    run("pdftoppm", {"-r", "254", "-gray", "-singlefile", pdf, dir.filePath("clip")}); // 10 dots per mm
    const QImage image(dir.filePath("clip.pgm"));
    ASSERT_FALSE(image.isNull());
    const auto inkRightOf = [&](int left, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkRightOf(100, 100, 160)); // inside the clipped text's rect
    EXPECT_FALSE(inkRightOf(401, 90, 170)); // past its right edge
    EXPECT_TRUE(inkRightOf(401, 290, 370)); // the unclipped text runs on
    // The clipped text's glyphs that start within its rect, the other text whole.
    TextMetrics metrics;
    const int shown = int(std::ceil(30 / metrics.font(Report::makeFont(10)).width(QStringLiteral("W"))));
    ASSERT_LT(shown, wide.size());
    EXPECT_EQ(run("pdftotext", {"-raw", pdf, "-"}).split('\n').mid(0, 2),
              (QStringList{wide.left(shown), wide}));
}

// Pages keep their own paper; no pages give one blank page; a PDF/A-1b file carries its part and
// conformance, an sRGB output intent and the document's title, author and date in both places.
TEST(PdfWriter, WritesPapersMetadataAndPdfaMarkers) {
    QTemporaryDir dir;
    PageMaker portrait(QSizeF(215.9, 279.4)), landscape(QSizeF(279.4, 215.9));
    const QString pdf = dir.filePath("papers.pdf");
    writePdf({portrait.page, landscape.page}, pdf,
             PdfInfo{QStringLiteral("Summary Report 1/1/2025 to 3/31/2025"), QStringLiteral("anna"), true});
    const QString info = run("pdfinfo", {"-f", "1", "-l", "2", pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Page\s+1 size:\s+612 x 792 pts)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Page\s+2 size:\s+792 x 612 pts)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(R"(^Title:\s+Summary Report 1/1/2025 to 3/31/2025$)",
                                                 QRegularExpression::MultilineOption)));
    EXPECT_TRUE(
        info.contains(QRegularExpression(R"(^Author:\s+anna$)", QRegularExpression::MultilineOption)));
    EXPECT_TRUE(
        info.contains(QRegularExpression(R"(^CreationDate:\s+\S)", QRegularExpression::MultilineOption)));
    const QString meta = run("pdfinfo", {"-meta", pdf});
    EXPECT_TRUE(meta.contains("<pdfaid:part>1</pdfaid:part>"));
    EXPECT_TRUE(meta.contains("<pdfaid:conformance>B</pdfaid:conformance>"));
    EXPECT_TRUE(meta.contains("<rdf:li>anna</rdf:li>"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("/OutputIntents[") && bytes.contains("/S/GTS_PDFA1"));
    // The intent's profile is the program's own sRGB profile (tools/make-srgb-icc.py).
    const QByteArray iccHead = "<</N 3/Filter/FlateDecode/Length ";
    const qsizetype iccAt = bytes.indexOf(iccHead);
    ASSERT_GE(iccAt, 0);
    const qsizetype lengthAt = iccAt + iccHead.size();
    const int length = bytes.mid(lengthAt, bytes.indexOf('>', lengthAt) - lengthAt).toInt();
    const qsizetype streamAt = bytes.indexOf("stream\n", lengthAt) + 7;
    QFile ours(QStringLiteral(":/yvo/sRGB.icc"));
    ASSERT_TRUE(ours.open(QIODevice::ReadOnly));
    const QByteArray profile = ours.readAll();
    QByteArray zlib(4, '\0');
    qToBigEndian(quint32(profile.size()), zlib.data());
    EXPECT_EQ(qUncompress(zlib + bytes.mid(streamAt, length)), profile);
    EXPECT_EQ(profile.mid(36, 4), "acsp");
    EXPECT_TRUE(bytes.contains("/ID[<"));

    const QString empty = dir.filePath("empty.pdf");
    writePdf(std::vector<Page>{}, empty);
    EXPECT_TRUE(run("pdfinfo", {empty}).contains(QRegularExpression(R"(Pages:\s+1\n)")));
    QFile plain(empty);
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_FALSE(plain.readAll().contains("pdfaid"));
}

// A font's licence decides whether a PDF may show it (its OS/2 table's fsType): a restricted font
// and a font that allows its bitmaps only are never embedded, and the file is not written, with an
// error naming the font; the usage bits of an older font that sets several allow the least
// restrictive; a font that allows no subset is embedded whole. The fixture is Liberation Sans with its fsType patched and renamed (so that the page's
// font finds the copy), written into a temporary folder.
TEST(PdfWriter, EmbedsAFontOnlyWhenItsLicenceAllows) {
    QFile original(run("fc-match", {"-f", "%{file}", "Liberation Sans:style=Regular"}));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly)) << original.fileName().toStdString();
    const QByteArray font = original.readAll();
    const auto u16 = [](const QByteArray& data, qsizetype at) { return qFromBigEndian<quint16>(data.constData() + at); };
    const auto u32 = [](const QByteArray& data, qsizetype at) { return qFromBigEndian<quint32>(data.constData() + at); };
    const auto table = [&](const char* tag) -> std::pair<qsizetype, qsizetype> {
        for (int i = 0; i < u16(font, 4); ++i)
            if (font.mid(12 + i * 16, 4) == tag)
                return {qsizetype(u32(font, 12 + i * 16 + 8)), qsizetype(u32(font, 12 + i * 16 + 12))};
        return {-1, 0};
    };
    const auto [os2, os2Length] = table("OS/2");
    const auto [name, nameLength] = table("name");
    ASSERT_GE(os2, 0);
    ASSERT_GE(name, 0);

    struct Case {
        quint16 fsType;
        const char* refusal; // none: embedded
    };
    const Case cases[] = {
        {0x0000, nullptr},                          // installable
        {0x0004, nullptr},                          // preview and print
        {0x0008, nullptr},                          // editable
        {0x0006, nullptr},                          // restricted and preview and print: the latter
        {0x0100, nullptr},                          // installable, no subsetting: embedded whole
        {0x0002, "its licence restricts it"},       // restricted
        {0x0102, "its licence restricts it"},       // restricted, no subsetting
        {0x0200, "its licence allows its bitmaps only"},
        {0x0208, "its licence allows its bitmaps only"},
    };
    QTemporaryDir dir;
    qint64 subsetSize = 0, wholeSize = 0; // of a PDF of one line
    for (const Case& c : cases) {
        const QString family = QStringLiteral("Fstype%1").arg(c.fsType, 4, 16, QLatin1Char('0'));
        QByteArray patched = font;
        qToBigEndian(c.fsType, patched.data() + os2 + 8);
        // "Liberation" and the family are both ten letters: the name table keeps its layout.
        QByteArray names = patched.mid(name, nameLength);
        names.replace("Liberation", family.toLatin1());
        QByteArray wide, wideFamily;
        for (const QChar ch : QStringLiteral("Liberation"))
            wide.append('\0').append(char(ch.unicode()));
        for (const QChar ch : family)
            wideFamily.append('\0').append(char(ch.unicode()));
        names.replace(wide, wideFamily);
        patched.replace(name, nameLength, names);
        const QString fontFile = dir.filePath(family + ".ttf");
        QFile copy(fontFile);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly) && copy.write(patched) == patched.size());
        copy.close();
        const int id = QFontDatabase::addApplicationFont(fontFile);
        ASSERT_GE(id, 0);
        ASSERT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{family + " Sans"});

        PageMaker maker;
        QFont shown(family + " Sans");
        shown.setPointSize(10);
        maker.text(QStringLiteral("Total 1,234.50"), QRectF(10, 10, 80, 6), maker.style(shown));
        const QString pdf = dir.filePath(family + ".pdf");
        std::string error;
        try {
            writePdf({maker.page}, pdf);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        if (!c.refusal) {
            EXPECT_EQ(error, "") << family.toStdString();
            // pdffonts: name, type, encoding, embedded, subset (a name tagged "ABCDEF+"), ...
            const QRegularExpression embedded(
                QStringLiteral(R"(^(\w{6}\+)?%1Sans\S*\s+CID TrueType\s+Identity-H\s+yes\s+(yes|no)\s)").arg(family),
                QRegularExpression::MultilineOption);
            const QRegularExpressionMatch line = embedded.match(run("pdffonts", {pdf}));
            ASSERT_TRUE(line.hasMatch()) << family.toStdString() << "\n" << run("pdffonts", {pdf}).toStdString();
            EXPECT_EQ(line.captured(2), c.fsType & 0x0100 ? "no" : "yes") << family.toStdString();
            (c.fsType & 0x0100 ? wholeSize : subsetSize) = QFileInfo(pdf).size();
        } else {
            EXPECT_EQ(error, QStringLiteral("Cannot write %1: the font \"%2 Sans Regular\" may not be embedded in a "
                                            "document (%3)")
                                 .arg(pdf, family, QLatin1String(c.refusal))
                                 .toStdString());
            EXPECT_FALSE(QFileInfo::exists(pdf)) << family.toStdString();
        }
        QFontDatabase::removeApplicationFont(id);
    }
    EXPECT_GT(wholeSize, 10 * subsetSize) << "a subset of a few glyphs is small, the whole font is not";
}

// A PDF/A file of more pages than a PDF/A-1 array may hold (8,191) keeps its pages in a balanced
// tree: Apache PDFBox Preflight finds it valid, and every page is there, in order.
TEST(PdfWriter, LongArchiveIsValidPdfaWithEveryPageInOrder) {
    constexpr int kPages = 8'300;
    PageMaker maker;
    const quint32 plain = maker.style(Report::makeFont(10));
    maker.text(QStringLiteral("Page 00000"), QRectF(20, 20, 60, 6), plain);
    std::vector<Page> pages(kPages, maker.page);
    for (int i = 0; i < kPages; ++i)
        pages[std::size_t(i)].characters = QStringLiteral("Page %1").arg(i + 1, 5, 10, QLatin1Char('0'));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("long.pdf");
    writePdf(pages, pdf, PdfInfo{QStringLiteral("Open Invoices"), QStringLiteral("anna"), true});

    EXPECT_TRUE(run("pdfinfo", {pdf}).contains(QRegularExpression(R"(Pages:\s+8300\n)")));
    for (const int page : {1, 64, 65, 4096, 8191, 8192, 8300})
        EXPECT_EQ(
            run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"}).trimmed(),
            QStringLiteral("Page %1").arg(page, 5, 10, QLatin1Char('0')));
    const QString verdict = preflight(pdf);
    EXPECT_TRUE(verdict.contains("is a valid PDF/A-1b file")) << verdict.toStdString();
}

// What two independent readers (poppler's pdftotext -raw, mutool) extract from a page is its text
// as it reads: each row from left to right whatever order its cells were painted in, without the
// part of a text that a later cell's background hides, a right-to-left word in the order of its
// characters, every glyph with its character (a name starting with a carriage return, an emoji with
// a skin tone kept in order through a saved report).
TEST(PdfWriter, ReadersExtractThePageRowByRowAsItShows) {
    struct Cell {
        QString text;
        double left;
        double width;
        bool background = false; // white, painted over what is before it
        Qt::Alignment alignment = Qt::AlignLeft;
    };
    struct Case {
        const char* locale;
        std::vector<Cell> cells; // in painting order, on one row
        QString expected;        // as the row reads, blanks collapsed
    };
    TextMetrics metrics;
    const double thompson = metrics.font(Report::makeFont(10)).width(QStringLiteral("Thompson "));
    yvo::test::LocaleScope arabic{QLocale(QStringLiteral("ar_EG"))};
    const QString money = yvo::text::formatMoney(1880.25);
    ASSERT_TRUE(money.contains(QChar(0x2067))) << money.toStdString();
    const QString thumbs = QStringLiteral("Ava \U0001F44D\U0001F3FD Brooks");
    const Case cases[] = {
        {"en_US",
         {{"4,748", 150, 25, false, Qt::AlignRight},
          {"4,748", 180, 25, false, Qt::AlignRight},
          {"Zimmerman & Jensen", 90, 50},
          {"Zimmerman", 50, 35},
          {"Abigail", 20, 25}},
         "Abigail Zimmerman Zimmerman & Jensen 4,748 4,748"},
        {"en_US",
         {{"Thompson Consulting Group", 20, 60}, {"Design Work", 20 + thompson, 45, true}},
         "Thompson Design Work"},
        {"ar_EG", {{money, 100, 50, false, Qt::AlignRight}, {"Total Due", 20, 40}}, "Total Due " + money},
        {"en_US", {{"\rAbigail", 20, 40}, {"Fischer", 70, 40}}, "Abigail Fischer"},
        {"en_US", {{thumbs, 20, 80}}, thumbs},
    };
    PageMaker maker;
    const quint32 plain = maker.style(Report::makeFont(10));
    const quint32 right = maker.style(Report::makeFont(10), Qt::AlignRight);
    const quint32 covering = maker.style(Report::makeFont(10), Qt::AlignLeft, true, false, QColor(Qt::white));
    double top = 20;
    QStringList expected;
    for (const Case& c : cases) {
        for (const Cell& cell : c.cells)
            maker.text(cell.text, QRectF(cell.left, top, cell.width, 6),
                       cell.background                    ? covering
                       : cell.alignment == Qt::AlignRight ? right
                                                          : plain);
        expected << readable(c.expected, false);
        top += 10;
    }
    // Through a saved report and back, as the preview saves and opens one.
    PageStore store;
    store.add(maker.page);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeSavedReport(buffer, SavedReportInfo{QStringLiteral("Detailed Report"), {}, {}, {}, {}, {}}, store);
    const SavedReport saved = parseSavedReport(buffer.data(), QStringLiteral("page.yvr"));

    QTemporaryDir dir;
    const auto lines = [](const QString& text) {
        QStringList read;
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (const QString r = readable(line, false); !r.isEmpty())
                read << r;
        return read;
    };
    // mutool breaks lines at wide gaps and changes of font: its characters, in order.
    const auto characters = [](const QStringList& read) {
        return read.join(QString()).remove(QLatin1Char(' '));
    };
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "saved and opened again" : "as laid out");
        const QString pdf = dir.filePath(reopened ? "saved.pdf" : "rows.pdf");
        if (reopened) // as an archive, which stays valid PDF/A with the texts marked and cut
            writePdf(saved.pages, pdf, PdfInfo{QStringLiteral("Detailed Report"), {}, true});
        else
            writePdf({maker.page}, pdf);
        EXPECT_EQ(lines(run("pdftotext", {"-raw", "-enc", "UTF-8", pdf, "-"})), expected);
        EXPECT_EQ(characters(lines(run("mutool", {"draw", "-q", "-F", "txt", "-o", "-", pdf}))),
                  characters(expected));
        if (reopened) {
            const QString verdict = preflight(pdf);
            EXPECT_TRUE(verdict.contains("is a valid PDF/A-1b file")) << verdict.toStdString();
        }
    }
}

// Glyphs stand where the layout put them in a line that mixes directions, fonts and glyphs without
// width (an Egyptian totals line with its isolates): the PDF's ink spans what painting the page
// gives, to a fraction of a millimetre.
TEST(PdfWriter, MixedDirectionLinesKeepTheirGlyphsInPlace) {
    yvo::test::LocaleScope arabic{QLocale(QStringLiteral("ar_EG"))};
    const QString line = QStringLiteral("Net Income : %1 - %2 = %3")
                             .arg(yvo::text::formatMoney(1312474.49), yvo::text::formatMoney(353841.13),
                                  yvo::text::formatMoney(958633.36));
    PageMaker maker(QSizeF(200, 30));
    maker.text(line, QRectF(10, 10, 180, 6), maker.style(Report::makeFont(10, true)));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("line.pdf");
    writePdf({maker.page}, pdf);
    run("pdftoppm", {"-r", "254", "-gray", "-singlefile", pdf, dir.filePath("line")}); // 10 dots per mm
    const QImage printed(dir.filePath("line.pgm"));
    ASSERT_FALSE(printed.isNull());
    QImage painted(printed.size(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        paintPage(painter, maker.page, 10);
    }
    // The columns of dots with ink: each inked in one image is within 0.3 mm of one in the other.
    const auto inked = [](const QImage& image) {
        std::vector<bool> columns(std::size_t(image.width()), false);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    columns[std::size_t(x)] = true;
        return columns;
    };
    const std::vector<bool> onPaper = inked(printed), onScreen = inked(painted);
    const auto near = [](const std::vector<bool>& columns, int x) {
        for (int d = -3; d <= 3; ++d)
            if (x + d >= 0 && x + d < int(columns.size()) && columns[std::size_t(x + d)])
                return true;
        return false;
    };
    int unmatched = 0;
    for (int x = 0; x < int(onPaper.size()); ++x)
        unmatched += (onPaper[std::size_t(x)] && !near(onScreen, x)) ||
                     (onScreen[std::size_t(x)] && !near(onPaper, x));
    EXPECT_GT(std::count(onPaper.begin(), onPaper.end(), true), 500);
    EXPECT_EQ(unmatched, 0);
}

// Lines are as wide as the layout means them, a pixel at 96 dpi (0.26 mm), wherever they are drawn:
// on screen at 100 and 200 %, on a 1200 dpi printer, and in the PDF read at 1200 dpi.
TEST(PdfWriter, LinesAreAScreenPixelWideOnEveryDevice) {
    PageMaker maker(QSizeF(60, 40));
    maker.page.items.push_back(LineItem{QLineF(10, 20, 50, 20)});
    // The dots across the line at its middle, in an image of dpi dots per inch.
    const auto across = [](const QImage& image, int dpi) {
        const int x = int(30 * dpi / 25.4);
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    struct Case {
        int dpi;
        bool screen;
        int dots; // across the line
    };
    for (const Case& c : {Case{96, true, 1}, Case{192, true, 2}, Case{1200, false, 12}}) {
        SCOPED_TRACE(c.dpi);
        QImage image(int(60 * c.dpi / 25.4), int(40 * c.dpi / 25.4), QImage::Format_RGB32);
        const int deviceDpi = c.screen ? 96 : c.dpi; // a zoomed screen keeps its resolution
        image.setDotsPerMeterX(qRound(deviceDpi / 0.0254));
        image.setDotsPerMeterY(qRound(deviceDpi / 0.0254));
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintPage(painter, maker.page, c.dpi / 25.4);
        }
        EXPECT_NEAR(across(image, c.dpi), c.dots, 1);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath("line.pdf");
    writePdf({maker.page}, pdf);
    run("pdftoppm", {"-r", "1200", "-gray", "-singlefile", pdf, dir.filePath("line")});
    const QImage printed(dir.filePath("line.pgm"));
    ASSERT_FALSE(printed.isNull());
    EXPECT_NEAR(across(printed, 1200), 12, 1);
}

// The report's groups are the PDF's bookmarks, nested by level, each leading to its page: a reader
// (mutool) lists them in order, and the archive stays valid PDF/A-1b. Pages without groups give no
// outline.
TEST(PdfWriter, GroupsAreBookmarksToTheirPages) {
    PageMaker maker;
    const quint32 plain = maker.style(Report::makeFont(10));
    maker.text(QStringLiteral("Text"), QRectF(20, 20, 60, 6), plain);
    std::vector<Page> pages(3, maker.page);
    pages[0].groupStarts = {{QStringLiteral("Expense"), 0, 30}, {QStringLiteral("Rent"), 1, 40}};
    pages[1].groupStarts = {{QStringLiteral("Travel (abroad)"), 1, 12.7}};
    pages[2].groupStarts = {{QStringLiteral("Income"), 0, 12.7}, {QStringLiteral("Caf\u00e9 \u00a2"), 1, 60}};
    QTemporaryDir dir;
    const QString pdf = dir.filePath("groups.pdf");
    writePdf(pages, pdf, PdfInfo{QStringLiteral("Summary Report"), QStringLiteral("anna"), true});

    // mutool lists an entry as its mark, a tab per level, its title quoted, its destination.
    const QString outline = run("mutool", {"show", pdf, "outline"});
    QStringList entries;
    for (const QString& line : outline.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype quote = line.indexOf(u'"');
        entries << QStringLiteral("%1 %2 @%3")
                       .arg(line.left(quote).count(u'\t') - 1)
                       .arg(line.mid(quote + 1, line.indexOf(u'"', quote + 1) - quote - 1))
                       .arg(line.section(QStringLiteral("#page="), 1).section(u'&', 0, 0));
    }
    EXPECT_EQ(entries, (QStringList{"0 Expense @1", "1 Rent @1", "1 Travel (abroad) @2", "0 Income @3",
                                    QStringLiteral("1 Caf\u00e9 \u00a2 @3")}))
        << outline.toStdString();
    const QString verdict = preflight(pdf);
    EXPECT_TRUE(verdict.contains("is a valid PDF/A-1b file")) << verdict.toStdString();

    const QString plainPdf = dir.filePath("plain.pdf");
    writePdf(std::vector<Page>(1, maker.page), plainPdf);
    EXPECT_TRUE(run("mutool", {"show", plainPdf, "outline"}).trimmed().isEmpty());
}
