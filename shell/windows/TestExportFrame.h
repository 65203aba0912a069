#pragma once
// The progress page: caption line, progress bar, status line, the run's
// figures in rows with the table list and the Stop button, and the message
// memo; its progress display (every update lets the event loop run), and the
// factory that makes the page around the module a job supplies.

#include "shell/IShowProcess.h"

#include <QWidget>

#include <memory>

class ITitled;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class TFrameModule;
class TFrameModuleUIFrame;
class TRunProgressPanel;
class TTestExport_Frame;

class TestExportShowProcess : public IShowProcess {
public:
    explicit TestExportShowProcess(TTestExport_Frame* frame) : m_frame(frame) {}
    void startProgress(int minimum, int maximum) override;
    void setProgress(int position, const QString& text) override;
    void setCaption(const QString& text) override;
    void setBottomText(const QString& text) override;
    void showStep(const QString& text) override;
    void addLine(const QString& text) override;
    void finishProgress() override;

private:
    void pump();
    TTestExport_Frame* m_frame; // not owned
};

class TTestExport_Frame : public QWidget {
    Q_OBJECT
    Q_PROPERTY(void* frameOnwerUIFrame READ page WRITE setPage)
public:
    explicit TTestExport_Frame(QWidget* parent = nullptr);
    ~TTestExport_Frame() override;

    IShowProcess* display() const { return m_display.get(); }
    void* page() const { return m_page; }
    void setPage(void* page) { m_page = page; }
    void setCornerPixmap(const QPixmap& pixmap);

    QLabel* caption() const { return m_caption; }
    QProgressBar* progressBar() const { return m_bar; }
    QLabel* bottom() const { return m_bottom; }
    QPlainTextEdit* memo() const { return m_memo; }
    QWidget* lowerPanel() const { return m_lower; }
    TRunProgressPanel* runPanel() const { return m_run; }

private:
    std::unique_ptr<TestExportShowProcess> m_display;
    void* m_page = nullptr; // the progress page, not owned
    QLabel* m_corner;
    QLabel* m_caption;
    QProgressBar* m_bar;
    QLabel* m_bottom;
    TRunProgressPanel* m_run;
    QGroupBox* m_group;
    QPlainTextEdit* m_memo;
    QWidget* m_lower;
};

struct TProgressPage {
    IShowProcess* display = nullptr;           // owned by the page's frame
    std::unique_ptr<TFrameModuleUIFrame> page; // owns the module and the frame
};

// Makes the frame, gives the module its frame, title key "Title" and caption
// source, wraps it in a page owned by pageOwner's list, and makes the frame's
// display the process's progress display (until the frame goes).
TProgressPage createProgressPage(ITitled* moduleOwner, std::unique_ptr<TFrameModule> module, ITitled* pageOwner);
