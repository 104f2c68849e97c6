#pragma once
// The layout engine: one run of a report over its data set, producing pages one at a time.
// A run starts at the data set's first row with every running sum at zero. Each band is made ready
// once (its before-print handler runs, its elements are measured and turned into draw records) and
// placed below the previous one; a band that does not fit on the rest of the page starts the next
// page, which opens with the column header band. Earlier pages are never laid out again, so a
// preview can show the first page while the rest is still to come.
// Text is measured at a fixed reference resolution, so pages do not depend on the output device.

#include "platform/report/Page.h"
#include "platform/report/ReadyBand.h"
#include "platform/text/Regional.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QString>
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace yvo::report {

class Report;
struct Band;
struct Element;
class TextMetrics;
class FontMeasure;

class LayoutRun {
public:
    // Rewinds the report's data set and marks the report as being generated until the run
    // finishes or is destroyed.
    explicit LayoutRun(Report& report);
    ~LayoutRun();
    LayoutRun(const LayoutRun&) = delete;
    LayoutRun& operator=(const LayoutRun&) = delete;

    // The next page, or nothing once the run has finished. Exceptions from band handlers and the
    // data set pass through; the run is then finished.
    std::optional<Page> nextPage();
    bool finished() const { return m_finished; }
    // Share of the data set's rows laid out so far, 0 to 1.
    double progress() const;

private:
    struct Group {
        Band* header = nullptr;
        int column = -1;
        QString key;
        bool open = false;
    };
    enum class Phase { Start, Rows, Done };
    // What a run keeps of each text element: its column, its running sum, its font, its mask and
    // the styles its texts had so far. A text's style differs from its element's others only by
    // having a background, being clipped and having lines, so it is kept by those three.
    struct ElementState {
        int column = -1; // data texts and expressions
        double sum = 0;  // expressions
        QFont font;
        FontMeasure* measure = nullptr; // null until the element is first laid out
        std::array<qint32, 8> styles = {-1, -1, -1, -1, -1, -1, -1, -1}; // -1: none yet
        std::optional<text::NumberMask> mask; // made when the element is first laid out
        std::optional<bool> coversNothing;    // of its white fill, where decided once
    };

    void resolveColumns();
    void refill();
    void enqueueRowBands();
    void closeGroups(std::size_t fromLevel);
    std::optional<ReadyBand> makeReady(Band& band);
    void addElement(ReadyBand& ready, const Element& element, double& growth, bool whiteBand);
    void placeFigure(ReadyBand& ready, const WideFigure& figure, double& growth);
    std::pair<double, double> freeSpan(const ReadyBand& ready, const WideFigure& figure, double lineBottom);
    QStringView valueText(const Element& element, ElementState& state);
    QStringView masked(const Element& element, ElementState& state, double value);
    QStringView dateTimeText(qint64 julianDay, int msecsOfDay);
    void accumulateSums();
    double rowNumber(int column);
    void finish();

    Report& m_report;
    std::unique_ptr<TextMetrics> m_metrics;
    Band* m_title = nullptr;
    Band* m_columnHeader = nullptr;
    Band* m_detail = nullptr;
    Band* m_summary = nullptr;
    std::vector<Group> m_groups;
    double m_reachBelow = 0; // mm: how far any band's records reach below its bottom
    ElementState& stateOf(const Element& element);
    quint32 styleIndex(const TextStyle& style);
    FontMeasure& measureOf(quint32 style);
    std::vector<FontMeasure*> m_styleMeasures; // by style index, null until asked for
    // A wide figure's placing, by its style's index: the measurements of its font shrunk by each
    // half point, and the style its text ends in by (style, half points shrunk, several lines,
    // left-aligned). Styles keep their index for the whole run, so both stay true.
    std::map<std::pair<quint32, int>, FontMeasure*> m_shrunkMeasures;
    std::map<std::tuple<quint32, int, bool, bool>, quint32> m_placedStyles;
    std::unordered_map<const Element*, ElementState> m_elements; // made whole before the run starts
    std::vector<ElementState*> m_sums;                           // the expressions' states
    std::vector<std::pair<int, double>> m_rowNumbers;             // what the sums read of a row,
    int m_rowNumbersRow = -1;                                    // by column, and that row
    // The styles of the run's texts so far. A new style replaces the table with a longer copy, so
    // the table a finished page holds never changes.
    std::shared_ptr<const TextStyles> m_styles = std::make_shared<const TextStyles>();
    std::deque<Band*> m_queue;
    std::optional<ReadyBand> m_ready;                   // made ready, waiting for room on a page
    ReadyBand m_spare;                                  // storage of a placed band, for the next one
    QString m_masked;                                   // the last masked number
    std::unique_ptr<text::DateTimeWriter> m_dateWriter; // made for the first date
    QString m_dateText;                                 // the last date's text
    QString m_valueText;                                // the last other text the run made
    Phase m_phase = Phase::Start;
    bool m_hasRows = false;
    bool m_finished = false;
    int m_rowsDone = 0;
    int m_recordCount = 0;
    int m_pagesDone = 0;
    std::size_t m_itemsPerPage = 0; // the most a page has held so far, to size the next one
    qsizetype m_charactersPerPage = 0;
};

// Every page of one run.
std::vector<Page> layoutReport(Report& report);

// The column an expression sums: "SUM(QDetailReport.TotalDue)" gives "TotalDue".
// Throws std::invalid_argument for any other form.
QString sumColumn(const QString& expression);
// The column of a group expression or data field: "QSummary.strType" gives "strType".
QString columnOf(const QString& reference);

} // namespace yvo::report
