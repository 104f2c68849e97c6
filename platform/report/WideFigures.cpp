#include "platform/report/Layout.h"

#include "platform/report/Report.h"
#include "platform/report/TextMetrics.h"

namespace yvo::report {

namespace {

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

} // namespace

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
    const quint32 designedStyle = run.style;
    const TextStyle& designed = m_styles->at(designedStyle);
    const QStringView line = QStringView(ready.characters).mid(run.start, run.length);
    const QRectF& design = figure.design;
    const auto [lo, hi] = freeSpan(ready, figure, design.top() + designed.lineHeight);
    const Qt::Alignment alignment = designed.alignment;
    const double room = alignment & Qt::AlignRight ? design.right() - lo
                        : alignment & Qt::AlignLeft
                            ? hi - design.left()
                            : 2 * std::min(design.center().x() - lo, hi - design.center().x());
    double width = run.width;
    FontMeasure* measure = &measureOf(designedStyle);
    const double designedAscent = designed.ascent;
    int shrunk = 0; // half points
    double shrunkPoints = designed.font.pointSizeF();
    for (double points = designed.font.pointSizeF() - 0.5;
         width > room + kEpsilon && points >= kFloorPoints - kEpsilon; points -= 0.5) {
        shrunkPoints = points;
        FontMeasure*& smaller = m_shrunkMeasures[{designedStyle, ++shrunk}];
        if (!smaller) {
            QFont font = designed.font;
            font.setPointSizeF(points);
            smaller = &m_metrics->font(font);
        }
        measure = smaller;
        width = measure->width(line);
    }
    const double lineHeight = measure->lineHeight();
    bool multiLine = designed.multiLine;
    bool leftAligned = false; // a figure that stands from the free span's left end
    QRectF rect = design;
    rect.setTop(design.top() + designedAscent - measure->ascent());
    rect.setHeight(std::max(design.bottom() - rect.top(), lineHeight));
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
               figure.breaks || breakAtSeparators(*measure, line.toString(), span).size() > 1) {
        const QStringList lines = figure.breaks ? measure->wrap(line.toString(), span, &width)
                                                : breakAtSeparators(*measure, line.toString(), span);
        if (alignment & Qt::AlignRight)
            rect.setLeft(design.right() - span);
        else if (alignment & Qt::AlignLeft)
            rect.setWidth(span);
        else
            rect = QRectF(lo, rect.top(), span, rect.height());
        rect.setHeight(std::max(rect.height(), double(lines.size()) * lineHeight));
        growth = std::max(growth, rect.bottom() - design.bottom());
        if (lines.size() > 1) {
            width = 0;
            for (const QString& broken : lines)
                width = std::max(width, measure->width(broken));
            multiLine = true;
            // Breaking at blanks drops their runs, breaking after separators adds line breaks: the
            // runs after this one move by as many characters.
            const QString broken = lines.join(QLatin1Char('\n'));
            const qsizetype shift = broken.size() - qsizetype(run.length);
            ready.characters.replace(run.start, run.length, reinterpret_cast<const char16_t*>(broken.utf16()),
                                     std::size_t(broken.size()));
            run.length = quint32(broken.size());
            for (DrawItem& item : ready.items)
                if (auto* later = std::get_if<TextRun>(&item); later && later->start > run.start)
                    later->start = quint32(later->start + shift);
        }
    } else {
        rect = QRectF(lo, rect.top(), width, rect.height());
        leftAligned = true;
    }
    run.rect = rect;
    run.width = float(width);
    if (figure.item < ready.measuredWidths.size())
        ready.measuredWidths[figure.item] = -1; // it may have more lines now
    quint32& placed = m_placedStyles.try_emplace({designedStyle, shrunk, multiLine, leftAligned}, 0).first->second;
    if (placed == 0) {
        TextStyle style = designed;
        if (shrunk > 0)
            style.font.setPointSizeF(shrunkPoints);
        style.lineHeight = lineHeight;
        style.ascent = measure->ascent();
        style.multiLine = multiLine;
        if (leftAligned)
            style.alignment = Qt::AlignLeft;
        placed = styleIndex(style) + 1;
    }
    run.style = placed - 1;
}

// The free horizontal span around a figure's line, from its top to lineBottom: the band's width,
// narrowed to a clearance from every text beside it and every vertical line or box edge it meets,
// but never narrower than its designed rect.
std::pair<double, double> LayoutRun::freeSpan(const ReadyBand& ready, const WideFigure& figure,
                                              double lineBottom) {
    constexpr double kClearance = 0.8; // mm, a blank's width or so
    const QRectF& design = figure.design;
    // What decides whether something is beside the line, and on which side.
    const double above = design.top() + kEpsilon;
    const double below = lineBottom - kEpsilon;
    const double leftOf = design.left() + kEpsilon;
    const double centre = design.center().x();
    double lo = 0;
    double hi = m_report.page.bandWidth();
    const auto meets = [&](double left, double right, double top, double bottom) {
        if (bottom <= above || top >= below)
            return;
        if (right <= leftOf || (left + right) / 2 < centre)
            lo = std::max(lo, right + kClearance);
        else
            hi = std::min(hi, left - kClearance);
    };
    const TextStyles& styles = *m_styles;
    const std::size_t measured = ready.measuredWidths.size();
    for (std::size_t i = 0; i < ready.items.size(); ++i) {
        if (i == figure.item)
            continue;
        const DrawItem& item = ready.items[i];
        if (const auto* text = std::get_if<TextRun>(&item)) {
            if (text->length == 0)
                continue;
            const TextStyle& style = styles[text->style];
            double widest = i < measured ? ready.measuredWidths[i] : -1;
            double lines = 1;
            if (widest < 0) {
                const QStringView characters = QStringView(ready.characters).mid(text->start, text->length);
                FontMeasure& measure = measureOf(text->style);
                widest = 0;
                for (const QStringView part : characters.tokenize(QLatin1Char('\n')))
                    widest = std::max(widest, measure.width(part));
                lines = double(characters.count(QLatin1Char('\n')) + 1);
            }
            const QRectF& r = text->rect;
            if (style.clip)
                widest = std::min(widest, r.width());
            double left = r.left();
            if (style.alignment & Qt::AlignRight)
                left = r.right() - widest;
            else if (style.alignment & Qt::AlignHCenter)
                left = r.center().x() - widest / 2;
            double bottom = r.top() + lines * style.lineHeight;
            if (style.clip)
                bottom = std::min(bottom, r.bottom());
            meets(left, left + widest, r.top(), bottom);
        } else if (const auto* rule = std::get_if<LineItem>(&item)) {
            const QLineF& l = rule->line;
            const double top = std::min(l.y1(), l.y2());
            const double bottom = std::max(l.y1(), l.y2());
            // Only a vertical line beside the figure's line can narrow its span.
            if (bottom > above && top < below && qFuzzyCompare(l.x1(), l.x2()))
                meets(l.x1(), l.x1(), top, bottom);
        } else {
            const RectItem& box = std::get<RectItem>(item);
            if (!box.outline)
                continue;
            meets(box.rect.left(), box.rect.left(), box.rect.top(), box.rect.bottom());
            meets(box.rect.right(), box.rect.right(), box.rect.top(), box.rect.bottom());
        }
    }
    return {std::min(lo, design.left()), std::max(hi, design.right())};
}

} // namespace yvo::report
