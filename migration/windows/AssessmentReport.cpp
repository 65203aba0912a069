/*
 * Builds the assessment report as one HTML string and writes it to disk. assessmentHtml drives
 * everything. It asks makeRowsChart and makeTimeChart for two charts built by barChart, turns each
 * into inline SVG through chartSvg, and adds sections in this order: the summary, the per-table
 * grid, the findings (ordered by findingsRows), the column details of each table, the database
 * objects grouped by type, and the time estimates. Every data value is escaped with esc, the
 * finished text goes through maskPasswords once at the end, and writeAssessmentReport saves it
 * through QSaveFile, returning an error text rather than a flag.
 */
#include "migration/windows/AssessmentReport.h"

#include "foundation/PasswordMask.h"
#include "migration/Assessment.h"
#include "shell/RunProgress.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLocale>
#include <QMap>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <memory>

namespace {

// Plot sizes in pixels: a fixed width, a height for each table bar, and a margin that leaves room
// for the title and the axes.
constexpr int kPlotWidth = 760;
constexpr int kPlotRowHeight = 26;
constexpr int kPlotMargin = 120;

QString esc(const QString& text) { return text.toHtmlEscaped(); }

// Builds a horizontal bar chart with one set, values printed past the bar ends and no legend.
// Names and values must come in the same order. The caller owns the returned chart, and the chart
// holds the series and axes added to it.
QChart* barChart(const QString& title, const QString& setName, const QStringList& names, const QList<qreal>& values)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    // No animation, so the chart is already in its final state when chartSvg renders it at once.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    auto* set = new QBarSet(setName);
    set->append(values);
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    auto* names_ = new QBarCategoryAxis;
    names_->append(names);
    chart->addAxis(names_, Qt::AlignLeft);
    series->attachAxis(names_);
    auto* axis = new QValueAxis;
    // The axis reaches 15% past the largest value so the outside labels fit: a largest value of
    // 1000 gives 1150 before rounding. With no values the top is taken as 1, giving 0 to 1.15.
    // When the largest value is 0 or below, the range is 0 to 1.
    const qreal top = values.isEmpty() ? 1 : *std::max_element(values.begin(), values.end());
    axis->setRange(0, top > 0 ? top * 1.15 : 1);
    // Ticks at round values, so that the labels read true.
    axis->applyNiceNumbers();
    // Whole numbers on the ticks; makeTimeChart switches its axis to one decimal afterwards.
    axis->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axis, Qt::AlignBottom);
    series->attachAxis(axis);
    return chart;
}

// Must stay in step with the value loops in makeRowsChart and makeTimeChart, which also walk the
// tables in reverse, so each bar gets its own table's name.
QStringList tableNames(const TAssessment& a)
{
    QStringList names;
    // A horizontal bar chart lists its first category at the bottom: reversed, the plot reads as the tables.
    for (auto it = a.tables.rbegin(); it != a.tables.rend(); ++it)
        names << it->destination;
    return names;
}

// The chart drawn into SVG text, without the XML declaration, to be inlined.
QString chartSvg(QChart* chart, int height)
{
    const QSize size(kPlotWidth, height);
    // The chart can only be drawn through a scene: it is added here for the rendering and taken
    // out again below.
    QGraphicsScene scene;
    scene.addItem(chart);
    // Chart geometry, generator size and view box are the same rectangle, so the chart fills the
    // SVG with no scaling.
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(chart->title());
    {
        // The painter lives in its own block so it ends before the buffer is read; ending the
        // painter is what finishes the SVG output.
        QPainter painter(&generator);
        scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    }
    // Removing the chart hands it back to the caller. Left in the scene, it would be deleted when
    // the scene goes out of scope, and the caller's unique_ptr in assessmentHtml would then delete
    // it a second time.
    scene.removeItem(chart);
    QString svg = QString::fromUtf8(buffer.data());
    // Everything before "<svg", such as the XML declaration, is cut so the text can sit inside a
    // figure element. If the tag is not found, the text is returned whole.
    const qsizetype start = svg.indexOf(QLatin1String("<svg"));
    return start >= 0 ? svg.mid(start) : svg;
}

// The class names match the rules in the report's style: refused and change rows get a coloured
// background, note rows none. Any severity other than Refused or Change is treated as a note.
QString severityClass(TAssessFinding::Severity s)
{
    return s == TAssessFinding::Refused ? QStringLiteral("refused")
        : s == TAssessFinding::Change   ? QStringLiteral("change")
                                        : QStringLiteral("note");
}

void findingsRows(QString& html, const QString& table, const std::vector<TAssessFinding>& findings)
{
    // Two passes over the same list keep the vector's order within each group. Findings Note,
    // Change, Refused come out as Change, Note, Refused.
    for (int pass = 0; pass < 2; ++pass)
        for (const TAssessFinding& f : findings) {
            // Changes to what the destination holds come first.
            if ((pass == 0) != (f.severity == TAssessFinding::Change))
                continue;
            // A negative count leaves the count cell empty. Examples are joined with semicolons
            // into one cell, and the table cell is empty for job-wide findings.
            html += QStringLiteral("<tr class=\"%1\"><td>%2</td><td>%3</td><td class=\"n\">%4</td><td>%5</td></tr>\n")
                        .arg(severityClass(f.severity), esc(table), esc(f.text),
                             f.count >= 0 ? rowsText(f.count) : QString(), esc(f.examples.join(QStringLiteral("; "))));
        }
}

} // namespace

QChart* makeRowsChart(const TAssessment& a)
{
    QList<qreal> values;
    for (auto it = a.tables.rbegin(); it != a.tables.rend(); ++it)
        values << qreal(std::max<qint64>(0, it->rows));
    return barChart(assessText(QStringLiteral("plotRows")), assessText(QStringLiteral("plotRowsSet")), tableNames(a),
                    values);
}

QChart* makeTimeChart(const TAssessment& a)
{
    QList<qreal> values;
    for (auto it = a.tables.rbegin(); it != a.tables.rend(); ++it)
        values << it->seconds;
    QChart* chart = barChart(assessText(QStringLiteral("plotTime")), assessText(QStringLiteral("plotTimeSet")),
                             tableNames(a), values);
    // The value axis that barChart placed at the bottom is the chart's only horizontal axis, and
    // seconds get one decimal there. If no such axis is found, the labels stay whole numbers.
    if (auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0)))
        axis->setLabelFormat(QStringLiteral("%.1f"));
    return chart;
}

QString assessmentHtml(const TAssessment& a)
{
    // Both plots share this height. For three tables it is 120 + 26 × 3 = 198; with no tables it
    // still counts one bar, giving 146.
    const int plotHeight = kPlotMargin + kPlotRowHeight * int(std::max<size_t>(1, a.tables.size()));
    // The charts are held by unique_ptr so they are freed when the function returns; chartSvg only
    // borrows them.
    std::unique_ptr<QChart> rows(makeRowsChart(a));
    std::unique_ptr<QChart> time(makeTimeChart(a));
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n")
                .arg(esc(assessText(QStringLiteral("header"), {a.job})));
    html += QStringLiteral(
        "<style>body{font-family:sans-serif;margin:1.5em;color:#222}table{border-collapse:collapse;margin:.6em 0 1.4em}"
        "td,th{border:1px solid #bbb;padding:3px 7px;text-align:left;vertical-align:top}th{background:#eee}"
        ".n{text-align:right}.refused td{background:#fde2e2}.change td{background:#fff2cc}"
        "pre{background:#f6f6f6;padding:.5em;white-space:pre-wrap}figure{margin:0 0 1em}</style></head><body>\n");
    html += QStringLiteral("<h1>%1</h1>\n<p>%2</p>\n")
                .arg(esc(assessText(QStringLiteral("header"), {a.job})),
                     esc(assessText(QStringLiteral("collation"), {a.collation})));
    // The verdict gives the number of refused rows when there are any; otherwise it says the run
    // is clean.
    html += QStringLiteral("<p><strong>%1</strong></p>\n")
                .arg(esc(a.refuses() ? assessText(QStringLiteral("verdictRefused"), {rowsText(a.refusedRows())})
                                     : assessText(QStringLiteral("verdictClean"))));

    html += QStringLiteral("<h2>%1</h2>\n<table><tr><th>%2</th><th>%3</th><th>%4</th><th>%5</th><th>%6</th><th>%7</th>"
                           "<th>%8</th></tr>\n")
                .arg(esc(assessText(QStringLiteral("htmlTables"))), esc(assessText(QStringLiteral("htmlSource"))),
                     esc(assessText(QStringLiteral("htmlDestination"))), esc(assessText(QStringLiteral("htmlRows"))),
                     esc(assessText(QStringLiteral("htmlBytes"))), esc(assessText(QStringLiteral("htmlChunks"))),
                     esc(assessText(QStringLiteral("htmlTime"))), esc(assessText(QStringLiteral("htmlRefused"))));
    // Unknown rows or bytes, stored as negative values, show as a question mark.
    for (const TAssessTable& t : a.tables)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td class=\"n\">%3</td><td class=\"n\">%4</td>"
                               "<td class=\"n\">%5</td><td class=\"n\">%6</td><td class=\"n\">%7</td></tr>\n")
                    .arg(esc(t.source), esc(t.destination), t.rows >= 0 ? rowsText(t.rows) : QStringLiteral("?"),
                         t.bytes >= 0 ? rowsText(t.bytes) : QStringLiteral("?"), QString::number(t.chunks),
                         durationText(t.seconds), rowsText(t.refusedRows));
    html += QStringLiteral("</table>\n");

    html += QStringLiteral("<figure>%1</figure>\n<figure>%2</figure>\n")
                .arg(chartSvg(rows.get(), plotHeight), chartSvg(time.get(), plotHeight));

    html += QStringLiteral("<h2>%1</h2>\n<table><tr><th>%2</th><th>%3</th><th>%4</th><th>%5</th></tr>\n")
                .arg(esc(assessText(QStringLiteral("htmlFindings"))), esc(assessText(QStringLiteral("htmlDestination"))),
                     esc(assessText(QStringLiteral("htmlFinding"))), esc(assessText(QStringLiteral("htmlRows"))),
                     esc(assessText(QStringLiteral("htmlExamples"))));
    // Job-wide findings come first, with an empty table cell. Each table's findings follow, and a
    // table that could not be assessed adds one refused row carrying its failure text.
    findingsRows(html, QString(), a.jobFindings);
    for (const TAssessTable& t : a.tables) {
        findingsRows(html, t.destination, t.findings);
        if (!t.failure.isEmpty())
            html += QStringLiteral("<tr class=\"refused\"><td>%1</td><td>%2</td><td></td><td></td></tr>\n")
                        .arg(esc(t.destination), esc(assessText(QStringLiteral("notAssessed"), {t.failure})));
    }
    html += QStringLiteral("</table>\n");

    for (const TAssessTable& t : a.tables) {
        html += QStringLiteral("<h3>%1 &rarr; %2</h3>\n").arg(esc(t.source), esc(t.destination));
        // The column table is written only for tables that have columns. The heading above it, and
        // the LOB line and create statement below it, are written independently.
        if (!t.columns.empty()) {
            html += QStringLiteral("<table><tr><th>%1</th><th>%2</th><th>%3</th><th>%4</th><th>%5</th></tr>\n")
                        .arg(esc(assessText(QStringLiteral("htmlSource"))), esc(assessText(QStringLiteral("htmlSourceType"))),
                             esc(assessText(QStringLiteral("htmlDestination"))),
                             esc(assessText(QStringLiteral("htmlDestType"))), esc(assessText(QStringLiteral("htmlWhy"))));
            for (const TAssessColumn& c : t.columns)
                html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>\n")
                            .arg(esc(c.source), esc(c.sourceType), esc(c.destination), esc(c.destType), esc(c.why));
            html += QStringLiteral("</table>\n");
        }
        // A negative lobMax means there are no large-object figures, so the line is skipped.
        if (t.lobMax >= 0)
            html += QStringLiteral("<p>%1</p>\n")
                        .arg(esc(assessText(QStringLiteral("lobs"), {t.lobColumn, rowsText(t.lobMax), rowsText(t.lobP99)})
                                     .trimmed()));
        if (!t.createStatement.isEmpty())
            html += QStringLiteral("<pre>%1</pre>\n").arg(esc(t.createStatement));
    }

    html += QStringLiteral("<h2>%1</h2>\n").arg(esc(assessText(QStringLiteral("objects"), {int(a.objects.size())})));
    // When listing the objects failed, only the failure text is shown, not an empty table.
    if (!a.objectsFailure.isEmpty()) {
        html += QStringLiteral("<p>%1</p>\n").arg(esc(assessText(QStringLiteral("objectsFailed"), {a.objectsFailure})));
    } else {
        // QMap keeps its keys sorted, so object kinds are listed in key order, each with its count
        // and its names in the order found.
        QMap<QString, QStringList> byKind;
        for (const DbObjectInfo& o : a.objects)
            byKind[o.type] << o.name;
        html += QStringLiteral("<table>\n");
        for (auto it = byKind.begin(); it != byKind.end(); ++it)
            html += QStringLiteral("<tr><th>%1</th><td class=\"n\">%2</td><td>%3</td></tr>\n")
                        .arg(esc(it.key()))
                        .arg(it->size())
                        .arg(esc(it->join(QStringLiteral(", "))));
        html += QStringLiteral("</table>\n");
    }

    QStringList times;
    // Each worker count with its estimated time becomes one item of a comma-joined list. The same
    // paragraph then names the configured parallel count and its estimate from secondsFor.
    for (const auto& [workers, seconds] : a.secondsByWorkers)
        times << assessText(QStringLiteral("timeWorkers"), {workers, durationText(seconds)});
    html += QStringLiteral("<h2>%1</h2>\n<p>%2</p>\n<p>%3</p>\n<ul>\n")
                .arg(esc(assessText(QStringLiteral("htmlTime"))),
                     esc(assessText(QStringLiteral("time"), {times.join(QStringLiteral(", ")), a.parallel,
                                                             durationText(a.secondsFor(a.parallel))})),
                     esc(assessText(QStringLiteral("measured"), {qint64(a.destRowsPerSecond)})));
    for (const QString& q : a.queries)
        html += QStringLiteral("<li>%1</li>\n").arg(esc(q));
    html += QStringLiteral("</ul>\n<p>%1</p>\n</body></html>\n")
                .arg(esc(assessText(QStringLiteral("took"), {QString::number(a.assessSeconds, 'f', 1)})));
    // Masking runs once over the finished text, so the whole document goes through it, including
    // queries, failure texts and create statements.
    return maskPasswords(html);
}

QString writeAssessmentReport(const TAssessment& assessment, const QString& file)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file untouched.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    // Encoded as UTF-8 to match the meta charset declared in the head.
    out.write(assessmentHtml(assessment).toUtf8());
    if (!out.commit())
        return out.errorString();
    // An empty text means success.
    return QString();
}
