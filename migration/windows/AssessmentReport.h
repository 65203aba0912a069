#pragma once
// The assessment as one self-contained HTML file: its tables, and two plots
// (rows per table, estimated time per table) drawn by Qt Charts and embedded
// as inline SVG, so the file needs no network and no script to be read.

#include <QString>

class QChart;
struct TAssessment;

// The plots, each a chart owned by the caller.
QChart* makeRowsChart(const TAssessment& assessment);
QChart* makeTimeChart(const TAssessment& assessment);
// The whole document; passwords masked.
QString assessmentHtml(const TAssessment& assessment);
// Writes it (replacing the file whole); an empty text, or why it failed.
QString writeAssessmentReport(const TAssessment& assessment, const QString& file);
