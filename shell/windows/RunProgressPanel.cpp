/*
 * Builds the panel's widgets and keeps them in step with the run. A quarter-second timer calls
 * refresh, which takes one snapshot of runProgress().figures() and fills everything from it: the
 * four figure labels, the owner's progress bar, the table list, the rate plot and the stop
 * message. retext reloads every caption from the resources and then redraws through refresh. A
 * language handler calls retext; the constructor registers it and the destructor removes it. plot
 * keeps its own state across refreshes (last plotted time, top rate, one line series per table)
 * and starts over once a run is no longer started. stop only asks for a stop and redraws; the stop
 * message and the memo line follow from later figures.
 */
#include "shell/windows/RunProgressPanel.h"

#include "foundation/StringResource.h"
#include "foundation/TextFormat.h"
#include "foundation/windows/OwnedWidgets.h"
#include "foundation/windows/WidgetLocalization.h"
#include "shell/RunProgress.h"
#include "shell/StopFlag.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QChart>
#include <QChartView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QToolTip>
#include <QTabWidget>
#include <QValueAxis>

namespace {

// Resource module and section of the panel's captions; kPlotSection below holds the tab names and
// the overall series name.
const QString kModule = QStringLiteral("MainDataResource");
const QString kSection = QStringLiteral("RunProgress");
// Interval of the refresh timer in milliseconds: four refreshes a second.
constexpr int kRefreshMs = 250;
const QString kPlotSection = QStringLiteral("RunProgressPlot");
// One point a second; a long run keeps its last hour, so memory stays bounded.
constexpr double kPlotEverySeconds = 1.0;
// At one point a second, 3600 points hold an hour; once a series reaches this count, the add
// lambda in plot drops its oldest points before appending.
constexpr int kMostPlotPoints = 3600;

// Column order of the table list; ColCount is the column count and sizes kColumnKeys, whose keys
// must stay in this order.
enum TColumn { ColTable, ColState, ColRows, ColRate, ColErrors, ColCount };
const char* const kColumnKeys[ColCount] = {"Column_Table", "Column_State", "Column_Rows", "Column_Rate",
                                           "Column_Errors"};

// The handler receives a bare QObject, so it first checks that the object is a panel; for any
// other object it does nothing.
void languageChanged(QObject* object)
{
    if (auto* panel = qobject_cast<TRunProgressPanel*>(object))
        panel->retext();
}

QLabel* valueLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Selectable so a figure can be copied from the panel.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Writes a cell only when its text differs, so refreshing four times a second leaves unchanged
// items alone.
void setIfChanged(QTreeWidgetItem* item, int column, const QString& text)
{
    if (item->text(column) != text)
        item->setText(column, text);
}

} // namespace

// bar and memo are kept as given and may be null; refresh tests each before using it.
TRunProgressPanel::TRunProgressPanel(QProgressBar* bar, QPlainTextEdit* memo, QWidget* parent)
    : QWidget(parent), m_bar(bar), m_memo(memo)
{
    setObjectName(QStringLiteral("Panel_RunProgress"));
    markSelfLocalizing(this);

    auto* figures = new QGridLayout;
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setHorizontalSpacing(8);
    // Each cell pairs a caption with its value label, and the value sits one column right of its
    // caption, so values land in grid columns 1 and 3.
    const struct {
        const char* caption;
        QLabel** value;
        const char* valueName;
        int row;
        int column;
    } cells[] = {
        {"Label_RowsCaption", &m_rows, "Label_Rows", 0, 0},
        {"Label_RateCaption", &m_rate, "Label_Rate", 0, 2},
        {"Label_ElapsedCaption", &m_elapsed, "Label_Elapsed", 1, 0},
        {"Label_LeftCaption", &m_left, "Label_Left", 1, 2},
    };
    for (const auto& cell : cells) {
        auto* caption = new QLabel(this);
        caption->setObjectName(QLatin1String(cell.caption));
        *cell.value = valueLabel(cell.valueName, this);
        // The caption's mnemonic moves focus to its value label.
        caption->setBuddy(*cell.value);
        figures->addWidget(caption, cell.row, cell.column);
        figures->addWidget(*cell.value, cell.row, cell.column + 1);
    }
    // Only the value columns stretch; the captions keep their natural width.
    figures->setColumnStretch(1, 1);
    figures->setColumnStretch(3, 1);

    m_stop = new QPushButton(this);
    m_stop->setObjectName(QStringLiteral("Button_Stop"));
    // Stays disabled until refresh sees a running run with no stop asked.
    m_stop->setEnabled(false);
    connect(m_stop, &QPushButton::clicked, this, &TRunProgressPanel::stop);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addLayout(figures, 1);
    top->addWidget(m_stop, 0, Qt::AlignTop);

    m_tables = new QTreeWidget(this);
    m_tables->setObjectName(QStringLiteral("TreeWidget_Tables"));
    m_tables->setColumnCount(ColCount);
    m_tables->setRootIsDecorated(false);
    m_tables->setUniformRowHeights(true);
    m_tables->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tables->header()->setStretchLastSection(false);
    // The table name takes the spare width; every other column fits its contents.
    m_tables->header()->setSectionResizeMode(ColTable, QHeaderView::Stretch);
    for (int column = ColState; column < ColCount; ++column)
        m_tables->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_tables->setMinimumHeight(72);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("Label_StopMessage"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until refresh has a Stopping or a stopped message to show.
    m_message->hide();

    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_chart->setMargins(QMargins(2, 2, 2, 2));
    m_timeAxis = new QValueAxis(m_chart);
    m_timeAxis->setLabelFormat(QStringLiteral("%.0f"));
    // Starting ranges before any point: 0 to 10 seconds and 0 to 1 rows a second; plot replaces
    // both.
    m_timeAxis->setRange(0, 10);
    m_rateAxis = new QValueAxis(m_chart);
    m_rateAxis->setLabelFormat(QStringLiteral("%.0f"));
    m_rateAxis->setRange(0, 1);
    // The page is small: small labels, no axis titles (the tab names the plot), the legend beside it.
    QFont small = m_chart->font();
    // Three quarters of the chart font, never below 6 points: 9 pt gives 6.75, while 7 pt gives
    // 5.25 and so stays at 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.75));
    m_timeAxis->setLabelsFont(small);
    m_rateAxis->setLabelsFont(small);
    m_chart->legend()->setFont(small);
    m_timeAxis->setTickCount(3);
    m_rateAxis->setTickCount(3);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_rateAxis, Qt::AlignLeft);
    // The overall series. A series can be attached to an axis only after it has been added to the
    // chart, hence the order below; per-table series are made in plot.
    m_overall = new QLineSeries(m_chart);
    m_chart->addSeries(m_overall);
    m_overall->attachAxis(m_timeAxis);
    m_overall->attachAxis(m_rateAxis);
    auto* chartView = new QChartView(m_chart);
    chartView->setObjectName(QStringLiteral("ChartView_Rate"));
    chartView->setRenderHint(QPainter::Antialiasing);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabWidget_Progress"));
    // Tab 0 is the list and tab 1 the plot; retext sets their texts by these indexes.
    m_tabs->addTab(m_tables, QString());
    m_tabs->addTab(chartView, QString());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    // The tabs take the spare height; the message below takes only what it needs.
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_message);

    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &TRunProgressPanel::refresh);
    // The timer runs from the start, so refresh also runs before any run; it leaves the figures
    // blank until the run has started.
    m_timer->start();
    stringResourceManager().addLanguageHandler(&languageChanged, this);
    // First captions and first drawing.
    retext();
}

// Removing the handler keeps the manager from calling retext on a destroyed panel.
TRunProgressPanel::~TRunProgressPanel() { stringResourceManager().removeLanguageHandler(&languageChanged, this); }

QString TRunProgressPanel::text(const char* key) const { return resourceText(kModule, kSection, QLatin1String(key)); }

void TRunProgressPanel::retext()
{
    localizeComponent(this, kModule, kSection);
    QStringList headers;
    for (const char* key : kColumnKeys)
        headers << text(key);
    m_tables->setHeaderLabels(headers);
    m_tabs->setTabText(0, resourceText(kModule, kPlotSection, QStringLiteral("Tab_Tables")));
    m_tabs->setTabText(1, resourceText(kModule, kPlotSection, QStringLiteral("Tab_Rate")));
    m_overall->setName(resourceText(kModule, kPlotSection, QStringLiteral("Series_All")));
    // Localising blanked the figures and the messages: they are drawn again.
    m_tables->clear();
    m_scrolledTo = -1;
    refresh();
}

void TRunProgressPanel::stop()
{
    requestStop();
    // Redrawing at once disables the button, because stopRequested is now true, and shows the
    // Stopping message while the run still runs.
    refresh();
}

void TRunProgressPanel::refresh()
{
    // A single snapshot per refresh, so every widget shows the same moment.
    const TRunProgress::TFigures f = runProgress().figures();
    m_stop->setEnabled(f.running && !stopRequested());

    const QString unknown = text("Unknown");
    // Time left shows "Unknown" once the run has started, and nothing before.
    const QString none = f.started ? unknown : QString();
    const int percent = f.percent();
    // Before the start the rows label is empty. With no total (rowsTotal below 0) it shows rows
    // done only. Otherwise it shows done of total, plus the percent in brackets when percent() is
    // not negative: with 500 of 2000 and percent() giving 25, both counts and 25 appear.
    if (!f.started) {
        m_rows->clear();
    } else if (f.rowsTotal < 0) {
        m_rows->setText(rowsText(f.rowsDone));
    } else {
        m_rows->setText(formatText(text("RowsOf"), {rowsText(f.rowsDone), rowsText(f.rowsTotal)})
                        + (percent >= 0 ? QStringLiteral(" (") + formatText(text("Percent"), {QString::number(percent)})
                                              + u')'
                                        : QString()));
    }
    // The rate is truncated to whole rows per second.
    m_rate->setText(f.started ? rowsText(qint64(f.rowsPerSecond)) : QString());
    m_elapsed->setText(f.started ? durationText(f.elapsedSeconds) : QString());
    // A negative secondsLeft means there is no estimate.
    m_left->setText(f.secondsLeft >= 0 ? durationText(f.secondsLeft) : none);

    m_drivesBar = f.started && percent >= 0;
    // Maps the percent onto the bar's range, multiplying before dividing so integer arithmetic
    // keeps the precision: for a range of 0..400 at 25 percent, 400 * 25 / 100 = 100. The bar is
    // set only when its value differs.
    if (m_drivesBar && m_bar && m_bar->value() != m_bar->minimum() + (m_bar->maximum() - m_bar->minimum()) * percent / 100)
        m_bar->setValue(m_bar->minimum() + (m_bar->maximum() - m_bar->minimum()) * percent / 100);

    // Items are rebuilt only when the table count changes; otherwise they are updated in place, so
    // selection and scroll survive.
    if (m_tables->topLevelItemCount() != int(f.tables.size())) {
        m_tables->clear();
        m_scrolledTo = -1;
        for (size_t i = 0; i < f.tables.size(); ++i) {
            auto* item = new QTreeWidgetItem(m_tables);
            for (int column = ColRows; column < ColCount; ++column)
                item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // Indexed by int(table.state), so this order has to follow TState's values.
    const char* const stateKeys[] = {"State_Waiting", "State_Copying", "State_Done", "State_Failed", "State_Stopped"};
    // Index of the first table in the Copying state, or -1 when none is.
    int copying = -1;
    for (size_t i = 0; i < f.tables.size(); ++i) {
        const TRunProgress::TTableFigures& table = f.tables[i];
        QTreeWidgetItem* item = m_tables->topLevelItem(int(i));
        setIfChanged(item, ColTable, table.name);
        setIfChanged(item, ColState, text(stateKeys[int(table.state)]));
        // A waiting table shows no rate, and shows its rows only when a total is known.
        const bool started = table.state != TRunProgress::TState::Waiting;
        QString rows;
        if (table.rowsTotal >= 0)
            rows = formatText(text("RowsOf"), {rowsText(table.rowsDone), rowsText(table.rowsTotal)});
        else if (started)
            rows = rowsText(table.rowsDone);
        setIfChanged(item, ColRows, rows);
        setIfChanged(item, ColRate, started ? rowsText(qint64(table.rowsPerSecond)) : QString());
        // Errors show once the table has started, or earlier if some were already counted.
        setIfChanged(item, ColErrors, started || table.errors > 0 ? QString::number(table.errors) : QString());
        if (copying < 0 && table.state == TRunProgress::TState::Copying)
            copying = int(i);
    }
    // The table being copied is brought into view once, when the list has its
    // size (a list not laid out yet would keep a needless scroll).
    if (copying >= 0 && copying != m_scrolledTo && m_tables->isVisible()
        && m_tables->viewport()->height() >= 3 * m_tables->sizeHintForRow(0)) {
        QTreeWidgetItem* item = m_tables->topLevelItem(copying);
        // Scrolls only when the item is not wholly in view. m_scrolledTo is set either way, so
        // each table is brought into view once, even if the user scrolls away from it.
        if (!m_tables->viewport()->rect().contains(m_tables->visualItemRect(item)))
            m_tables->scrollToItem(item, QAbstractItemView::PositionAtBottom);
        m_scrolledTo = copying;
    }

    plot(f);

    // A running run clears m_memoTold, so the next stop's line reaches the memo.
    if (f.running)
        m_memoTold = false;
    if (f.running && stopRequested()) {
        m_message->setText(text("Stopping"));
        m_message->show();
    } else if (!f.running && f.stopped) {
        // What a stop kept, whoever asked for it (the button, a confirmed close).
        const QString kept = f.resumable ? formatText(text("Stopped"), {rowsText(f.rowsDone), f.jobFile})
                                         : formatText(text("StoppedNoResume"), {rowsText(f.rowsDone)});
        m_message->setText(kept);
        m_message->show();
        // A wrapped label gets no height of its own from the layout: the lines
        // it needs once the panel has its width, two until then.
        m_message->setMinimumHeight(width() > 200 ? m_message->heightForWidth(width())
                                                  : 2 * m_message->fontMetrics().lineSpacing());
        // The memo gets the line once per stop: refresh repeats four times a second, but
        // m_memoTold stays true until a run runs again.
        if (m_memo && !m_memoTold)
            m_memo->appendPlainText(kept);
        m_memoTold = true;
    } else {
        // Neither stopping nor stopped, for example a run that ended without a stop: no message.
        m_message->hide();
    }
}

// Adds at most one point per spacing to each series. Before the run starts it clears the previous
// run's plot once; m_lastPlotted at 0 or above marks that something was plotted.
void TRunProgressPanel::plot(const TRunProgress::TFigures& f)
{
    if (!f.started) {
        // A new run starts its plot anew.
        if (m_lastPlotted >= 0) {
            m_overall->clear();
            for (QLineSeries* series : m_tableSeries)
                m_chart->removeSeries(series), delete series;
            m_tableSeries.clear();
            m_lastPlotted = -1;
            m_topRate = 0;
        }
        return;
    }
    // An elapsed time below the last plotted one resets the spacing, so a point is taken at once.
    if (f.elapsedSeconds < m_lastPlotted)
        m_lastPlotted = -1;
    // While running, points are at least kPlotEverySeconds apart: with the last point at 12.0, a
    // refresh at 12.75 adds nothing and one at 13.0 plots.
    if (m_lastPlotted >= 0 && f.elapsedSeconds - m_lastPlotted < kPlotEverySeconds && f.running)
        return;
    // After the run, half the spacing is enough: a last point at 20.0 and an end at 20.6 gives a
    // closing point, while a refresh within 0.5 s of the last point adds none.
    if (!f.running && m_lastPlotted >= 0 && f.elapsedSeconds - m_lastPlotted < kPlotEverySeconds / 2)
        return;
    m_lastPlotted = f.elapsedSeconds;
    // One series per table, in the tables' order and named after the table; each is made when its
    // table first appears and stays until a new run clears the plot.
    while (m_tableSeries.size() < f.tables.size()) {
        auto* series = new QLineSeries(m_chart);
        series->setName(f.tables[m_tableSeries.size()].name);
        m_chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_rateAxis);
        // A line whose name left the legend still names itself under the pointer.
        connect(series, &QLineSeries::hovered, series, [series](const QPointF&, bool state) {
            if (state)
                QToolTip::showText(QCursor::pos(), series->name());
        });
        m_tableSeries.push_back(series);
    }
    // With a series at 3600 points, 3600 - 3600 + 1 = 1 oldest point is removed before appending,
    // so the count stays at 3600. The peak rate only ever rises, even when old points are dropped.
    const auto add = [&](QLineSeries* series, double rate) {
        if (series->count() >= kMostPlotPoints)
            series->removePoints(0, series->count() - kMostPlotPoints + 1);
        series->append(f.elapsedSeconds, rate);
        m_topRate = std::max(m_topRate, rate);
    };
    // Once the run is no longer running, the overall line closes at 0.
    add(m_overall, f.running ? f.rowsPerSecond : 0);
    for (size_t i = 0; i < f.tables.size(); ++i) {
        const TRunProgress::TTableFigures& table = f.tables[i];
        // A table shows while it copies, and drops to 0 when it ends.
        if (table.state == TRunProgress::TState::Copying)
            add(m_tableSeries[i], table.rowsPerSecond);
        else if (m_tableSeries[i]->count() > 0 && m_tableSeries[i]->at(m_tableSeries[i]->count() - 1).y() > 0)
            add(m_tableSeries[i], 0);
        // The legend has room for the tables being copied (one per worker), not for all of a run's.
        for (QLegendMarker* marker : m_chart->legend()->markers(m_tableSeries[i]))
            marker->setVisible(table.state == TRunProgress::TState::Copying);
    }
    // The time axis starts at the oldest kept point, so it moves on once points are dropped, and
    // it spans at least 10 s: first 0 and elapsed 4 gives 0..10, while elapsed 40 gives 0..40.
    const double first = m_overall->count() > 0 ? m_overall->at(0).x() : 0;
    m_timeAxis->setRange(first, std::max(first + 10, f.elapsedSeconds));
    // Adds 10% headroom above the peak: a peak of 500 gives 0..550. Until a positive rate is seen
    // the range is 0..1.
    m_rateAxis->setRange(0, m_topRate > 0 ? m_topRate * 1.1 : 1);
}
