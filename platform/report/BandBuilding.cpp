/*
 * Turns each band of a report into a ReadyBand of draw items for one layout run. makeReady runs
 * the band's beforePrint hook, adds a detail row's values to the running sums, reuses the storage
 * of the last band, and calls addElement for each element. addElement turns shapes into line and
 * rect items, and texts into TextRuns whose characters go into one band buffer and whose look is
 * an index into a shared style table. resolveColumns must run first, because it creates the
 * ElementState of every text element that stateOf and valueText look up with at().
 */
#include "platform/report/Layout.h"

#include "platform/report/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"
#include "platform/report/WhiteFill.h"
#include "platform/text/Regional.h"
#include "platform/text/SerialDate.h"

#include <QDateTime>
#include <algorithm>

namespace yvo::report {

namespace {

Qt::Alignment qtAlignment(Alignment alignment) {
    switch (alignment) {
    case Alignment::Right:
        return Qt::AlignRight;
    case Alignment::Center:
        return Qt::AlignHCenter;
    case Alignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

// The width a wrapped text of one line that fits `width` is given (measured exactly when aligned
// right or centred), or -1 when the text is empty, has line breaks or does not fit.
double singleLineWidth(FontMeasure& measure, QStringView text, double width, bool aligned) {
    // -1 sends the caller to full wrapping, so an empty text or a text with line breaks is never
    // taken as one line.
    if (text.isEmpty() || text.contains(QLatin1Char('\n')))
        return -1;
    // When the cheap test cannot settle it, the exact width decides; a text exactly as wide as
    // width still fits.
    if (measure.surelyFits(text, width))
        return aligned ? measure.width(text) : measure.widthBound(text);
    const double whole = measure.width(text);
    return whole <= width ? whole : -1;
}

} // namespace

void LayoutRun::resolveColumns() {
    DataSet* data = m_report.dataSet();
    // Without a data set every column is -1, which valueText shows as an empty text.
    auto indexOf = [data](const QString& name) { return data ? data->columnIndex(name) : -1; };
    for (auto& group : m_groups)
        group.column = indexOf(columnOf(group.header->groupExpression));
    for (const auto& band : m_report.bands())
        for (const auto& element : band->elements) {
            if (!element->isText())
                continue;
            ElementState& state = m_elements[element.get()];
            // States are made only for text elements, and their font falls back to the report's.
            state.font = element->font.value_or(m_report.font);
            if (element->kind == ElementKind::DataText)
                state.column = indexOf(element->text);
            else if (element->kind == ElementKind::Expression)
                state.column = indexOf(sumColumn(element->text));
        }
    // Sums are kept in band and element order, and accumulateSums reads them in that order for
    // every detail row.
    for (const auto& band : m_report.bands())
        for (const auto& element : band->elements)
            if (element->kind == ElementKind::Expression)
                m_sums.push_back(&m_elements.at(element.get()));
}

void LayoutRun::accumulateSums() {
    m_rowNumbers.clear();
    // The numbers read are tagged with their row, so rowNumber serves them only while that row is
    // current.
    m_rowNumbersRow = m_rowsDone;
    if (DataSet* data = m_report.dataSet())
        for (ElementState* sum : m_sums) {
            const double value = data->number(sum->column);
            sum->sum += value;
            m_rowNumbers.emplace_back(sum->column, value);
        }
}

// A number of the current row: the detail band's texts mostly show what its sums just read.
double LayoutRun::rowNumber(int column) {
    if (m_rowNumbersRow == m_rowsDone)
        for (const auto& [read, value] : m_rowNumbers)
            if (read == column)
                return value;
    // Any other column, or a later row, is read again from the data set.
    return m_report.dataSet()->number(column);
}

// The element's text, a view of the element's, the data set's or one of the run's buffers: it holds
// until the next text is made.
QStringView LayoutRun::valueText(const Element& element, ElementState& state) {
    switch (element.kind) {
    case ElementKind::Label:
        return element.text;
    case ElementKind::Expression: {
        const double sum = state.sum;
        // With resetAfterPrint the sum restarts, so the next value shown counts only rows added
        // after this print.
        if (element.resetAfterPrint)
            state.sum = 0.0;
        if (element.mask.isEmpty())
            return m_valueText = QString::number(sum);
        return masked(element, state, sum);
    }
    case ElementKind::DataText: {
        const int column = state.column;
        if (column < 0)
            return {};
        const DataSet& data = *m_report.dataSet();
        if (!element.mask.isEmpty())
            return masked(element, state, rowNumber(column));
        if (const QString* text = data.text(column))
            return *text;
        // A serial date becomes text through its Julian day and milliseconds; when serialDateParts
        // gives no parts the text is empty.
        if (const std::optional<double> serial = data.serialDate(column)) {
            const std::optional<text::SerialDateParts> parts = text::serialDateParts(*serial);
            return parts ? dateTimeText(parts->julianDay, parts->msecsOfDay) : QStringView();
        }
        const QVariant value = data.value(column);
        if (value.isNull())
            return {};
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dateTime = value.toDateTime();
            if (!dateTime.isValid())
                return {};
            return dateTimeText(dateTime.date().toJulianDay(), dateTime.time().msecsSinceStartOfDay());
        }
        if (value.typeId() == QMetaType::QDate)
            return m_valueText = text::formatShortDate(value.toDate());
        return m_valueText = value.toString();
    }
    default:
        return {};
    }
}

// The text of a date and time, written into a buffer the run reuses.
QStringView LayoutRun::dateTimeText(qint64 julianDay, int msecsOfDay) {
    if (!m_dateWriter)
        m_dateWriter = std::make_unique<text::DateTimeWriter>();
    // resize(0) empties the buffer while keeping its allocation for the next date.
    m_dateText.resize(0);
    m_dateWriter->appendTo(m_dateText, julianDay, msecsOfDay);
    return m_dateText;
}

// The text of value in the element's mask, written into a buffer the run reuses.
QStringView LayoutRun::masked(const Element& element, ElementState& state, double value) {
    // The mask object is built on first use and kept in the state for later rows.
    if (!state.mask)
        state.mask.emplace(element.mask);
    m_masked.resize(0);
    state.mask->appendTo(m_masked, value);
    return m_masked;
}

LayoutRun::ElementState& LayoutRun::stateOf(const Element& element) {
    ElementState& state = m_elements.at(&element);
    // The measure is looked up once per element state and reused.
    if (!state.measure)
        state.measure = &m_metrics->font(state.font);
    return state;
}

FontMeasure& LayoutRun::measureOf(quint32 style) {
    // The cache grows to cover style and fills new slots with null; each slot is taken from the
    // metrics on first use.
    if (m_styleMeasures.size() <= style)
        m_styleMeasures.resize(std::size_t(style) + 1, nullptr);
    FontMeasure*& measure = m_styleMeasures[style];
    if (!measure)
        measure = &m_metrics->font(m_styles->at(style).font);
    return *measure;
}

// A linear search for an equal style; a new one goes into a copy of the table, so holders of the
// previous table keep it unchanged.
quint32 LayoutRun::styleIndex(const TextStyle& style) {
    const TextStyles& styles = *m_styles;
    for (std::size_t i = 0; i < styles.size(); ++i)
        if (styles[i] == style)
            return quint32(i);
    auto grown = std::make_shared<TextStyles>(styles);
    grown->push_back(style);
    m_styles = std::move(grown);
    return quint32(m_styles->size() - 1);
}

void LayoutRun::addElement(ReadyBand& ready, const Element& element, double& growth, bool whiteBand) {
    const QRectF& rect = element.rect;
    switch (element.kind) {
    case ElementKind::Box:
        ready.items.emplace_back(RectItem{rect, QColor(Qt::white), true});
        return;
    case ElementKind::TopBottomRules:
        ready.items.emplace_back(LineItem{QLineF(rect.topLeft(), rect.topRight())});
        ready.items.emplace_back(LineItem{QLineF(rect.bottomLeft(), rect.bottomRight())});
        return;
    case ElementKind::HorizontalLine: {
        const double y = rect.center().y();
        ready.items.emplace_back(LineItem{QLineF(rect.left(), y, rect.right(), y)});
        return;
    }
    case ElementKind::VerticalLine: {
        const double x = rect.center().x();
        ready.items.emplace_back(LineItem{QLineF(x, rect.top(), x, rect.bottom())});
        return;
    }
    case ElementKind::Label:
    case ElementKind::DataText:
    case ElementKind::Expression:
        break;
    }

    ElementState& state = stateOf(element);
    FontMeasure& measure = *state.measure;
    const double lineHeight = measure.lineHeight();
    bool clip = true;
    bool multiLine = false;
    TextRun text;
    text.rect = rect;
    const QStringView content = valueText(element, state);
    QStringView characters;
    QString changed; // the characters where they are not content's
    double width = 0;
    // Painting aligns a line right or centred by its width, so that one is measured exactly; a
    // left-aligned line needs only to be known to fit.
    const bool aligned = element.alignment != Alignment::Left;
    // Shrinks the text's rect to its width, keeping the edge the alignment anchors. Example: a 40
    // mm rect at x 10 aligned right with width 12 gets left 38.
    const auto sizeToText = [&] {
        if (element.alignment == Alignment::Right)
            text.rect.setLeft(rect.right() - width);
        else if (element.alignment == Alignment::Center)
            text.rect = QRectF(rect.center().x() - width / 2, rect.top(), width, rect.height());
        else
            text.rect.setWidth(width);
    };
    if (element.isFigure() || element.sizedToText) {
        characters = content;
        // Most figures are a few characters without a line break: looked at here, not copied.
        if (std::any_of(characters.begin(), characters.end(), [](QChar c) { return c == u'\n'; })) {
            changed = content.toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
            characters = changed;
        }
        width = measure.width(characters);
        // measuredWidths is padded with -1 so its index matches the item this text becomes; items
        // without a measured width read -1.
        while (ready.measuredWidths.size() < ready.items.size())
            ready.measuredWidths.push_back(-1);
        ready.measuredWidths.push_back(width);
        // A figure wider than its rect by more than kEpsilon is recorded with its item index for
        // placeFigure; it may wrap only if wrapping is on and it holds a blank.
        if (element.isFigure() && width > rect.width() + kEpsilon)
            ready.wideFigures.push_back(WideFigure{
                ready.items.size(), rect, element.wordWrap && characters.contains(QLatin1Char(' '))});
        else if (element.sizedToText)
            sizeToText();
        // Figures and texts sized to their content are never clipped.
        clip = false;
    } else if (const double single =
                   element.wordWrap ? singleLineWidth(measure, content, rect.width(), aligned) : -1;
               single >= 0) {
        // A text of one line that fits, as wrapping would leave it, without wrapping.
        characters = content;
        width = single;
        multiLine = true;
        // A growing element lower than one line is raised to one line; growth keeps the largest
        // extra height among the band's elements.
        if (element.grows && lineHeight > rect.height()) {
            text.rect.setHeight(lineHeight);
            growth = std::max(growth, lineHeight - rect.height());
        }
    } else if (element.wordWrap) {
        const QStringList lines = measure.wrap(content.toString(), rect.width(), &width);
        // A single line aligned right or centred is measured again exactly, because painting
        // aligns by that width.
        if (aligned && lines.size() == 1)
            width = measure.width(lines.front());
        changed = lines.size() == 1 ? lines.front() : lines.join(QLatin1Char('\n'));
        characters = changed;
        multiLine = true;
        if (element.grows) {
            // Example: 3 lines of 4.5 mm need 13.5 mm; in a 10 mm rect, growth becomes at least
            // 3.5.
            const double needed = double(lines.size()) * lineHeight;
            if (needed > rect.height()) {
                text.rect.setHeight(needed);
                growth = std::max(growth, needed - rect.height());
            }
        }
    } else {
        characters = content;
        // Without wrapping, the bound is used only for left-aligned text that surely fits.
        width = !aligned && measure.surelyFits(characters, rect.width()) ? measure.widthBound(characters)
                                                                         : measure.width(characters);
    }
    text.width = float(width);
    // A text in its element's rect, after only texts in theirs, finds the same records before it
    // in every row: whether its white fill covers anything is decided once.
    const bool ownRect = text.rect.x() == rect.x() && text.rect.y() == rect.y() &&
                         text.rect.width() == rect.width() && text.rect.height() == rect.height();
    bool background = !element.transparent;
    if (background && whiteBand) {
        if (ready.ownRects && ownRect) {
            if (!state.coversNothing)
                state.coversNothing = coversNothing(ready, text.rect, m_reachBelow);
            background = !*state.coversNothing;
        } else {
            // A moved or resized rect, or any text after one, is checked every time.
            background = !coversNothing(ready, text.rect, m_reachBelow);
        }
    }
    // Once any text leaves its rect, later texts of this band no longer use the cached result.
    ready.ownRects = ready.ownRects && ownRect;
    // Three flags pick one of eight cached style slots: bit 0 background, bit 1 clip, bit 2
    // multi-line. A clipped single-line text with a white background uses slot 3.
    qint32& style =
        state.styles[std::size_t(background) | std::size_t(clip) << 1 | std::size_t(multiLine) << 2];
    // A negative slot has no style yet; the style is built once and then found in, or added to,
    // the shared table.
    if (style < 0) {
        TextStyle look;
        look.font = state.font;
        look.alignment = qtAlignment(element.alignment);
        look.lineHeight = lineHeight;
        look.ascent = measure.ascent();
        if (background)
            look.background = QColor(Qt::white);
        look.clip = clip;
        look.multiLine = multiLine;
        style = qint32(styleIndex(look));
    }
    text.style = quint32(style);
    // The run refers to its characters by offset and length in the band's buffer.
    text.start = quint32(ready.characters.size());
    text.length = quint32(characters.size());
    ready.characters.append(characters.utf16(), std::size_t(characters.size()));
    ready.items.emplace_back(text);
}

std::optional<ReadyBand> LayoutRun::makeReady(Band& band) {
    bool print = true;
    // The hook may clear print to skip the band; it runs before the sums, so a skipped detail band
    // adds nothing to them.
    if (band.beforePrint)
        band.beforePrint(band, print);
    if (!print)
        return std::nullopt;
    if (&band == m_detail)
        accumulateSums();

    // The storage of the band placed last, emptied: most bands need as much as the one before.
    ReadyBand ready = std::move(m_spare);
    ready.items.clear();
    ready.characters.clear();
    ready.groupStart.reset();
    ready.row.reset();
    // Only the detail band of a report with rows carries the row index.
    if (&band == m_detail && m_hasRows)
        ready.row = quint32(m_rowsDone);
    ready.wideFigures.clear();
    ready.measuredWidths.clear();
    ready.ownRects = true;
    const bool coloured = band.color != QColor(Qt::white);
    // The colour rect goes first, so it is painted under the elements; its size is known only
    // after growth and is set at the end.
    if (coloured)
        ready.items.emplace_back(RectItem{{}, band.color, false});
    double growth = 0;
    // Texts in a coloured band get no white fill, because whiteBand is false.
    for (const auto& element : band.elements)
        addElement(ready, *element, growth, !coloured);
    // Wide figures are placed once every element is in, and may add to growth.
    for (const WideFigure& figure : ready.wideFigures)
        placeFigure(ready, figure, growth);
    ready.height = band.height + growth;
    // A band that heads a group records that group's key and level; when several levels match, the
    // last one wins.
    for (std::size_t level = 0; level < m_groups.size(); ++level)
        if (m_groups[level].header == &band)
            ready.groupStart = GroupStart{m_groups[level].key, int(level), 0};
    if (coloured)
        std::get<RectItem>(ready.items.front()).rect = QRectF(0, 0, m_report.page.bandWidth(), ready.height);
    return ready;
}

} // namespace yvo::report
