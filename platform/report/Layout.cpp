#include "platform/report/Layout.h"

#include "platform/report/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"
#include "platform/text/Regional.h"

#include <QDateTime>
#include <QRegularExpression>
#include <stdexcept>

namespace yvo::report {

namespace {

constexpr double kEpsilon = 1e-6;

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
double singleLineWidth(FontMeasure& measure, const QString& text, double width, bool aligned) {
    if (text.isEmpty() || text.contains(QLatin1Char('\n')))
        return -1;
    if (measure.surelyFits(text, width))
        return aligned ? measure.width(text) : measure.widthBound(text);
    const double whole = measure.width(text);
    return whole <= width ? whole : -1;
}

// A figure without blanks (an amount, a date) broken into lines no wider than width where it can
// be: after a separator that a digit follows, so that no group of digits is split. A part wider
// than width between two such places stays whole on its line.
QStringList breakAtSeparators(FontMeasure& measure, const QString& text, double width) {
    std::vector<qsizetype> places; // where a line may end
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (!text.at(i).isLetterOrNumber() && text.at(i + 1).isDigit())
            places.push_back(i + 1);
    QStringList lines;
    qsizetype start = 0;
    while (measure.width(text.mid(start)) > width + kEpsilon) {
        qsizetype end = -1;
        for (const qsizetype place : places)
            if (place > start &&
                (end < 0 || measure.width(text.mid(start, place - start)) <= width + kEpsilon))
                end = place;
            else if (place > start)
                break;
        if (end < 0)
            break;
        lines << text.mid(start, end - start);
        start = end;
    }
    lines << text.mid(start);
    return lines;
}

void translate(DrawItem& item, QPointF offset) {
    std::visit(
        [offset](auto& drawn) {
            if constexpr (std::is_same_v<std::decay_t<decltype(drawn)>, LineItem>)
                drawn.line.translate(offset);
            else
                drawn.rect.translate(offset);
        },
        item);
}

} // namespace

QString sumColumn(const QString& expression) {
    static const QRegularExpression sum(QStringLiteral(R"(^\s*SUM\s*\(\s*(.+?)\s*\)\s*$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = sum.match(expression);
    if (!match.hasMatch())
        throw std::invalid_argument("Unsupported report expression: " + expression.toStdString());
    return columnOf(match.captured(1));
}

QString columnOf(const QString& reference) {
    const auto dot = reference.indexOf(QLatin1Char('.'));
    return dot < 0 ? reference : reference.mid(dot + 1);
}

LayoutRun::LayoutRun(Report& report) : m_report(report), m_metrics(std::make_unique<TextMetrics>()) {
    m_title = report.firstBand(BandKind::Title);
    m_columnHeader = report.firstBand(BandKind::ColumnHeader);
    m_detail = report.firstBand(BandKind::Detail);
    m_summary = report.firstBand(BandKind::Summary);
    for (const auto& band : report.bands())
        if (band->kind == BandKind::GroupHeader)
            m_groups.push_back(Group{band.get(), -1, {}, false});
    m_report.m_generating = true;
    if (DataSet* data = report.dataSet()) {
        data->first();
        m_hasRows = !data->eof();
        m_recordCount = data->recordCount();
    }
    resolveColumns();
    for (const auto& band : report.bands())
        for (const auto& element : band->elements)
            m_reachBelow = std::max(m_reachBelow, element->rect.bottom() - band->height);
}

LayoutRun::~LayoutRun() {
    m_report.m_generating = false;
}

void LayoutRun::resolveColumns() {
    DataSet* data = m_report.dataSet();
    auto indexOf = [data](const QString& name) { return data ? data->columnIndex(name) : -1; };
    for (auto& group : m_groups)
        group.column = indexOf(columnOf(group.header->groupExpression));
    for (const auto& band : m_report.bands())
        for (const auto& element : band->elements) {
            if (!element->isText())
                continue;
            ElementState& state = m_elements[element.get()];
            state.font = element->font.value_or(m_report.font);
            if (element->kind == ElementKind::DataText)
                state.column = indexOf(element->text);
            else if (element->kind == ElementKind::Expression)
                state.column = indexOf(sumColumn(element->text));
        }
    for (const auto& band : m_report.bands())
        for (const auto& element : band->elements)
            if (element->kind == ElementKind::Expression)
                m_sums.push_back(&m_elements.at(element.get()));
}

double LayoutRun::progress() const {
    if (m_finished || m_recordCount <= 0)
        return m_finished ? 1.0 : 0.0;
    return std::min(1.0, double(m_rowsDone) / m_recordCount);
}

void LayoutRun::finish() {
    m_finished = true;
    m_report.m_generating = false;
}

void LayoutRun::refill() {
    switch (m_phase) {
    case Phase::Start:
        m_phase = Phase::Done;
        if (!m_hasRows && !m_report.printIfEmpty)
            return;
        if (m_title)
            m_queue.push_back(m_title);
        if (m_hasRows) {
            if (m_columnHeader)
                m_queue.push_back(m_columnHeader);
            m_phase = Phase::Rows;
            enqueueRowBands();
        } else {
            if (m_detail)
                m_queue.push_back(m_detail);
            if (m_summary)
                m_queue.push_back(m_summary);
        }
        return;
    case Phase::Rows:
        m_report.dataSet()->next();
        ++m_rowsDone;
        if (m_report.dataSet()->eof()) {
            closeGroups(0);
            if (m_summary)
                m_queue.push_back(m_summary);
            m_phase = Phase::Done;
        } else {
            enqueueRowBands();
        }
        return;
    case Phase::Done:
        return;
    }
}

// Queues the bands of the current row: the footers of the groups its keys close, the headers of
// the groups it opens, then its detail band.
void LayoutRun::enqueueRowBands() {
    DataSet& data = *m_report.dataSet();
    for (std::size_t level = 0; level < m_groups.size(); ++level) {
        const QString key = data.value(m_groups[level].column).toString();
        if (!m_groups[level].open || key != m_groups[level].key) {
            closeGroups(level);
            for (std::size_t open = level; open < m_groups.size(); ++open) {
                auto& group = m_groups[open];
                group.key = data.value(group.column).toString();
                group.open = true;
                m_queue.push_back(group.header);
            }
            break;
        }
    }
    if (m_detail)
        m_queue.push_back(m_detail);
}

void LayoutRun::closeGroups(std::size_t fromLevel) {
    for (std::size_t level = m_groups.size(); level-- > fromLevel;) {
        auto& group = m_groups[level];
        if (group.open && group.header->footer)
            m_queue.push_back(group.header->footer);
        group.open = false;
    }
}

void LayoutRun::accumulateSums() {
    if (DataSet* data = m_report.dataSet())
        for (ElementState* sum : m_sums)
            sum->sum += data->number(sum->column);
}

QString LayoutRun::valueText(const Element& element, ElementState& state) {
    switch (element.kind) {
    case ElementKind::Label:
        return element.text;
    case ElementKind::Expression: {
        const double sum = state.sum;
        if (element.resetAfterPrint)
            state.sum = 0.0;
        return element.mask.isEmpty() ? QString::number(sum) : masked(element, state, sum);
    }
    case ElementKind::DataText: {
        const int column = state.column;
        if (column < 0)
            return {};
        if (!element.mask.isEmpty())
            return masked(element, state, m_report.dataSet()->number(column));
        const QVariant value = m_report.dataSet()->value(column);
        if (value.isNull())
            return {};
        if (value.typeId() == QMetaType::QDateTime)
            return dateTimeText(value.toDateTime());
        if (value.typeId() == QMetaType::QDate)
            return text::formatShortDate(value.toDate());
        return value.toString();
    }
    default:
        return {};
    }
}

// Dates repeat from row to row and their regional text is slow to make: the run keeps the texts
// it made, a bounded number of them, by the date and time of day they show.
QString LayoutRun::dateTimeText(const QDateTime& value) {
    constexpr qsizetype kMaxKept = 4096;
    if (!value.isValid())
        return text::formatDateTime(value);
    const std::pair<qint64, int> key(value.date().toJulianDay(), value.time().msecsSinceStartOfDay());
    if (const auto found = m_dateTexts.constFind(key); found != m_dateTexts.cend())
        return *found;
    if (m_dateTexts.size() >= kMaxKept)
        m_dateTexts.clear();
    return *m_dateTexts.insert(key, text::formatDateTime(value));
}

// The text of value in the element's mask, written into a buffer the run reuses: the copy
// returned shares it until the text has been placed.
QString LayoutRun::masked(const Element& element, ElementState& state, double value) {
    if (!state.mask)
        state.mask.emplace(element.mask);
    m_masked.resize(0);
    state.mask->appendTo(m_masked, value);
    return m_masked;
}

LayoutRun::ElementState& LayoutRun::stateOf(const Element& element) {
    ElementState& state = m_elements.at(&element);
    if (!state.measure)
        state.measure = &m_metrics->font(state.font);
    return state;
}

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

// A white background behind a text on a white band shows only where it covers something drawn
// before it: an earlier record of its band, within a margin, or a record of an earlier band that
// reaches below that band's bottom into this one.
bool LayoutRun::coversNothing(const ReadyBand& ready, const QRectF& rect) const {
    constexpr double kMargin = 0.5; // mm, more than a thin line at the coarsest zoom
    const QRectF reach = rect.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    if (reach.top() < m_reachBelow)
        return false;
    const double left = reach.left(), right = reach.right(), top = reach.top(), bottom = reach.bottom();
    const auto overlapsLine = [&](double x1, double y1, double x2, double y2) {
        return std::min(x1, x2) <= right && std::max(x1, x2) >= left && std::min(y1, y2) <= bottom &&
               std::max(y1, y2) >= top;
    };
    const auto overlapsRect = [&](const QRectF& area) {
        return area.left() <= right && area.right() >= left && area.top() <= bottom && area.bottom() >= top;
    };
    static const QColor white(Qt::white);
    for (const DrawItem& item : ready.items) {
        if (const auto* box = std::get_if<RectItem>(&item)) {
            if (!overlapsRect(box->rect))
                continue;
            // Inside a white or unfilled box and clear of its outline, white covers white.
            if (!box->rect.contains(reach) || (box->fill && *box->fill != white))
                return false;
        } else if (const auto* line = std::get_if<LineItem>(&item)) {
            if (overlapsLine(line->line.x1(), line->line.y1(), line->line.x2(), line->line.y2()))
                return false;
        } else if (overlapsRect(std::get<TextRun>(item).rect)) {
            return false;
        }
    }
    return true;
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
    const QString content = valueText(element, state);
    QString characters;
    double width = 0;
    // Painting aligns a line right or centred by its width, so that one is measured exactly; a
    // left-aligned line needs only to be known to fit.
    const bool aligned = element.alignment != Alignment::Left;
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
        characters.replace(QLatin1Char('\n'), QLatin1Char(' '));
        width = measure.width(characters);
        if (element.isFigure() && width > rect.width() + kEpsilon)
            ready.wideFigures.push_back(WideFigure{
                ready.items.size(), rect, element.wordWrap && characters.contains(QLatin1Char(' '))});
        else if (element.sizedToText)
            sizeToText();
        clip = false;
    } else if (const double single =
                   element.wordWrap ? singleLineWidth(measure, content, rect.width(), aligned) : -1;
               single >= 0) {
        // A text of one line that fits, as wrapping would leave it, without wrapping.
        characters = content;
        width = single;
        multiLine = true;
        if (element.grows && lineHeight > rect.height()) {
            text.rect.setHeight(lineHeight);
            growth = std::max(growth, lineHeight - rect.height());
        }
    } else if (element.wordWrap) {
        const QStringList lines = measure.wrap(content, rect.width(), &width);
        if (aligned && lines.size() == 1)
            width = measure.width(lines.front());
        characters = lines.size() == 1 ? lines.front() : lines.join(QLatin1Char('\n'));
        multiLine = true;
        if (element.grows) {
            const double needed = double(lines.size()) * lineHeight;
            if (needed > rect.height()) {
                text.rect.setHeight(needed);
                growth = std::max(growth, needed - rect.height());
            }
        }
    } else {
        characters = content;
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
                state.coversNothing = coversNothing(ready, text.rect);
            background = !*state.coversNothing;
        } else {
            background = !coversNothing(ready, text.rect);
        }
    }
    ready.ownRects = ready.ownRects && ownRect;
    qint32& style =
        state.styles[std::size_t(background) | std::size_t(clip) << 1 | std::size_t(multiLine) << 2];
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
    text.start = quint32(ready.characters.size());
    text.length = quint32(characters.size());
    ready.characters += characters;
    ready.items.emplace_back(text);
}

// A figure wider than its designed rect is printed whole, on one line, at its designed size
// where it finds room, and never over another text or across a cell's outline:
//  1. It grows from its aligned edge (leftwards for a right-aligned figure, rightwards for a
//     left-aligned one, both ways for a centred one) into the band's free space: up to a clearance
//     before the nearest text or vertical line beside its line, and within the band.
//  2. Where that is not room enough, its font shrinks, in half points, down to a floor of 6 pt,
//     its baseline staying where it was designed.
//  3. Still too wide at the floor: it takes more lines in its free width, its band growing when
//     they reach past the designed rect: a figure with blanks (the totals line, a date with its
//     time) breaks at them, one without (an amount) after its separators; what cannot break stands
//     from the free span's left end rightwards, so it reaches past the span only when even the
//     span is narrower than it.
// The designed rect itself stays the figure's, whatever its neighbours.
void LayoutRun::placeFigure(ReadyBand& ready, const WideFigure& figure, double& growth) {
    constexpr double kFloorPoints = 6;
    TextRun& run = std::get<TextRun>(ready.items[figure.item]);
    TextStyle style = m_styles->at(run.style);
    const QString line = ready.characters.mid(run.start, run.length);
    const QRectF& design = figure.design;
    const auto [lo, hi] = freeSpan(ready, figure, design.top() + style.lineHeight);
    const Qt::Alignment alignment = style.alignment;
    const double room = alignment & Qt::AlignRight ? design.right() - lo
                        : alignment & Qt::AlignLeft
                            ? hi - design.left()
                            : 2 * std::min(design.center().x() - lo, hi - design.center().x());
    double width = run.width;
    FontMeasure* measure = &m_metrics->font(style.font);
    const double designedAscent = style.ascent;
    for (double points = style.font.pointSizeF() - 0.5;
         width > room + kEpsilon && points >= kFloorPoints - kEpsilon; points -= 0.5) {
        style.font.setPointSizeF(points);
        measure = &m_metrics->font(style.font);
        width = measure->width(line);
    }
    style.lineHeight = measure->lineHeight();
    style.ascent = measure->ascent();
    QRectF rect = design;
    rect.setTop(design.top() + designedAscent - style.ascent);
    rect.setHeight(std::max(design.bottom() - rect.top(), style.lineHeight));
    if (width <= room + kEpsilon) {
        if (alignment & Qt::AlignRight)
            rect.setLeft(design.right() - width);
        else if (alignment & Qt::AlignLeft)
            rect.setWidth(width);
        else
            rect = QRectF(design.center().x() - width / 2, rect.top(), width, rect.height());
    } else if (const double span = alignment & Qt::AlignRight  ? design.right() - lo
                                   : alignment & Qt::AlignLeft ? hi - design.left()
                                                               : hi - lo;
               figure.breaks || breakAtSeparators(*measure, line, span).size() > 1) {
        const QStringList lines =
            figure.breaks ? measure->wrap(line, span, &width) : breakAtSeparators(*measure, line, span);
        if (alignment & Qt::AlignRight)
            rect.setLeft(design.right() - span);
        else if (alignment & Qt::AlignLeft)
            rect.setWidth(span);
        else
            rect = QRectF(lo, rect.top(), span, rect.height());
        rect.setHeight(std::max(rect.height(), double(lines.size()) * style.lineHeight));
        growth = std::max(growth, rect.bottom() - design.bottom());
        if (lines.size() > 1) {
            width = 0;
            for (const QString& broken : lines)
                width = std::max(width, measure->width(broken));
            style.multiLine = true;
            // Breaking at blanks drops their runs, breaking after separators adds line breaks: the
            // runs after this one move by as many characters.
            const QString broken = lines.join(QLatin1Char('\n'));
            const qsizetype shift = broken.size() - qsizetype(run.length);
            ready.characters.replace(run.start, run.length, broken);
            run.length = quint32(broken.size());
            for (DrawItem& item : ready.items)
                if (auto* later = std::get_if<TextRun>(&item); later && later->start > run.start)
                    later->start = quint32(later->start + shift);
        }
    } else {
        rect = QRectF(lo, rect.top(), width, rect.height());
        style.alignment = Qt::AlignLeft;
    }
    run.rect = rect;
    run.width = float(width);
    run.style = styleIndex(style);
}

// The free horizontal span around a figure's line, from its top to lineBottom: the band's width,
// narrowed to a clearance from every text beside it and every vertical line or box edge it meets,
// but never narrower than its designed rect.
std::pair<double, double> LayoutRun::freeSpan(const ReadyBand& ready, const WideFigure& figure,
                                              double lineBottom) {
    constexpr double kClearance = 0.8; // mm, a blank's width or so
    const QRectF& design = figure.design;
    double lo = 0;
    double hi = m_report.page.bandWidth();
    const auto meets = [&](double left, double right, double top, double bottom) {
        if (bottom <= design.top() + kEpsilon || top >= lineBottom - kEpsilon)
            return;
        if (right <= design.left() + kEpsilon || (left + right) / 2 < design.center().x())
            lo = std::max(lo, right + kClearance);
        else
            hi = std::min(hi, left - kClearance);
    };
    for (std::size_t i = 0; i < ready.items.size(); ++i) {
        if (i == figure.item)
            continue;
        const DrawItem& item = ready.items[i];
        if (const auto* box = std::get_if<RectItem>(&item)) {
            if (!box->outline)
                continue;
            meets(box->rect.left(), box->rect.left(), box->rect.top(), box->rect.bottom());
            meets(box->rect.right(), box->rect.right(), box->rect.top(), box->rect.bottom());
        } else if (const auto* rule = std::get_if<LineItem>(&item)) {
            const QLineF& l = rule->line;
            if (qFuzzyCompare(l.x1(), l.x2()))
                meets(l.x1(), l.x1(), std::min(l.y1(), l.y2()), std::max(l.y1(), l.y2()));
        } else {
            const TextRun& text = std::get<TextRun>(item);
            if (text.length == 0)
                continue;
            const TextStyle& style = m_styles->at(text.style);
            FontMeasure& measure = m_metrics->font(style.font);
            double widest = 0;
            const QString characters = ready.characters.mid(text.start, text.length);
            for (const QStringView part : QStringView(characters).split(QLatin1Char('\n')))
                widest = std::max(widest, measure.width(part.toString()));
            const QRectF& r = text.rect;
            if (style.clip)
                widest = std::min(widest, r.width());
            double left = r.left();
            if (style.alignment & Qt::AlignRight)
                left = r.right() - widest;
            else if (style.alignment & Qt::AlignHCenter)
                left = r.center().x() - widest / 2;
            const double lines = double(characters.count(QLatin1Char('\n')) + 1);
            double bottom = r.top() + lines * style.lineHeight;
            if (style.clip)
                bottom = std::min(bottom, r.bottom());
            meets(left, left + widest, r.top(), bottom);
        }
    }
    return {std::min(lo, design.left()), std::max(hi, design.right())};
}

std::optional<LayoutRun::ReadyBand> LayoutRun::makeReady(Band& band) {
    bool print = true;
    if (band.beforePrint)
        band.beforePrint(band, print);
    if (!print)
        return std::nullopt;
    if (&band == m_detail)
        accumulateSums();

    // The storage of the band placed last, emptied: most bands need as much as the one before.
    ReadyBand ready = std::move(m_spare);
    ready.items.clear();
    ready.characters.resize(0);
    ready.groupStart.reset();
    ready.row.reset();
    if (&band == m_detail && m_hasRows)
        ready.row = quint32(m_rowsDone);
    ready.wideFigures.clear();
    ready.ownRects = true;
    const bool coloured = band.color != QColor(Qt::white);
    if (coloured)
        ready.items.emplace_back(RectItem{{}, band.color, false});
    double growth = 0;
    for (const auto& element : band.elements)
        addElement(ready, *element, growth, !coloured);
    for (const WideFigure& figure : ready.wideFigures)
        placeFigure(ready, figure, growth);
    ready.height = band.height + growth;
    for (std::size_t level = 0; level < m_groups.size(); ++level)
        if (m_groups[level].header == &band)
            ready.groupStart = GroupStart{m_groups[level].key, int(level), 0};
    if (coloured)
        std::get<RectItem>(ready.items.front()).rect = QRectF(0, 0, m_report.page.bandWidth(), ready.height);
    return ready;
}

std::optional<Page> LayoutRun::nextPage() {
    if (m_finished)
        return std::nullopt;
    try {
        const PageSetup& setup = m_report.page;
        const double bottom = setup.paper.height() - setup.bottomMargin;
        Page page;
        page.paper = setup.paper;
        page.items.reserve(m_itemsPerPage);
        page.characters.reserve(m_charactersPerPage);
        double y = setup.topMargin;
        bool placed = false; // a band other than the repeated column header is on the page
        auto place = [&](ReadyBand& ready) {
            const auto start = quint32(page.characters.size());
            if (ready.row)
                page.rowBands.push_back(
                    {*ready.row, quint32(page.items.size()), quint32(ready.items.size())});
            for (auto& item : ready.items) {
                translate(item, QPointF(setup.leftMargin, y));
                if (auto* text = std::get_if<TextRun>(&item))
                    text->start += start;
                page.items.push_back(item);
            }
            page.characters += ready.characters;
            if (ready.groupStart) {
                ready.groupStart->top = y;
                page.groupStarts.push_back(std::move(*ready.groupStart));
            }
            y += ready.height;
        };

        if (m_pagesDone > 0 && m_hasRows && m_columnHeader)
            if (auto header = makeReady(*m_columnHeader))
                place(*header);

        while (true) {
            if (!m_ready) {
                if (m_queue.empty())
                    refill();
                if (m_queue.empty()) {
                    finish();
                    break;
                }
                Band* band = m_queue.front();
                m_queue.pop_front();
                m_ready = makeReady(*band);
                if (!m_ready)
                    continue;
            }
            if (placed && y + m_ready->height > bottom + kEpsilon)
                break;
            place(*m_ready);
            m_spare = std::move(*m_ready);
            m_ready.reset();
            placed = true;
        }

        if (!placed && m_finished)
            return std::nullopt;
        m_itemsPerPage = std::max(m_itemsPerPage, page.items.size());
        m_charactersPerPage = std::max(m_charactersPerPage, page.characters.size());
        page.styles = m_styles;
        ++m_pagesDone;
        return page;
    } catch (...) {
        finish();
        throw;
    }
}

std::vector<Page> layoutReport(Report& report) {
    std::vector<Page> pages;
    LayoutRun run(report);
    while (auto page = run.nextPage())
        pages.push_back(std::move(*page));
    return pages;
}

} // namespace yvo::report
