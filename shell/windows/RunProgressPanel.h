#pragma once
// The progress page's figures of the run in rows: rows done of the total,
// rows per second, time elapsed and left, a list of the tables (state, rows
// done of the estimate, rows per second, errors) and the Stop button. A timer
// of the UI thread reads the run's progress; the engine only feeds it.
// Localises itself (section "RunProgress").

#include "shell/RunProgress.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QChart;
class QLineSeries;
class QTabWidget;
class QValueAxis;

class TRunProgressPanel : public QWidget {
    Q_OBJECT
public:
    // bar, memo: the page's, not owned. The bar shows rows once a total is
    // known; the memo gets the line that says what a stop kept.
    TRunProgressPanel(QProgressBar* bar, QPlainTextEdit* memo, QWidget* parent = nullptr);
    ~TRunProgressPanel() override;

    // Reads the run's figures now (the timer does it every quarter second).
    void refresh();
    // Whether the bar shows the rows: a run with a known, non-zero total.
    bool drivesBar() const { return m_drivesBar; }
    void retext();

    QLabel* rowsLabel() const { return m_rows; }
    QLabel* rateLabel() const { return m_rate; }
    QLabel* elapsedLabel() const { return m_elapsed; }
    QLabel* leftLabel() const { return m_left; }
    QTreeWidget* tableList() const { return m_tables; }
    // Rows per second over the run's time, overall and per table.
    QChart* rateChart() const { return m_chart; }
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* stopButton() const { return m_stop; }
    QLabel* stopMessage() const { return m_message; }

private:
    void stop();
    QString text(const char* key) const;

    QProgressBar* m_bar;     // not owned
    QPlainTextEdit* m_memo;  // not owned
    QLabel* m_rows;
    QLabel* m_rate;
    QLabel* m_elapsed;
    QLabel* m_left;
    QTreeWidget* m_tables;
    QPushButton* m_stop;
    QLabel* m_message;
    QTimer* m_timer;
    QTabWidget* m_tabs;
    QChart* m_chart;          // owned by its view
    QValueAxis* m_timeAxis;
    QValueAxis* m_rateAxis;
    QLineSeries* m_overall;
    std::vector<QLineSeries*> m_tableSeries; // owned by the chart
    double m_lastPlotted = -1;
    double m_topRate = 0;
    void plot(const TRunProgress::TFigures& f);
    bool m_drivesBar = false;
    bool m_memoTold = false; // the memo has the line of the last stop
    int m_scrolledTo = -1; // the table the list last brought into view
};
