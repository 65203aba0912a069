// Responsiveness of the wizard while a job runs on the progress page (in the
// UI thread, with the progress display's event pumping): a timer every 25 ms
// measures how late the event loop serves it, a synthetic click on a probe
// button every 100 ms measures how long it waits to be handled, and a probe
// widget asked to repaint measures how long its paint waits. Prints the
// worst and the 99th percentile of each. Usage: window_probe JOB.Tvcfg
// (bench/run_window_probe.sh prepares the job and the table).

#include "migration/EditionRegistration.h"
#include "migration/windows/DesktopOperations.h"
#include "shell/RunParam.h"
#include "shell/Startup.h"
#include "foundation/ModalSeam.h"
#include "shell/windows/MainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <vector>

namespace {

QElapsedTimer g_clock;
double nowMs() { return double(g_clock.nsecsElapsed()) / 1e6; }

struct TSeries {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    void print(const char* name)
    {
        if (values.empty()) {
            std::printf("%-28s no samples\n", name);
            return;
        }
        std::sort(values.begin(), values.end());
        const double p99 = values[std::size_t(double(values.size() - 1) * 0.99)];
        std::printf("%-28s samples %6zu  worst %8.1f ms  p99 %8.1f ms\n", name, values.size(), values.back(), p99);
    }
};

class TPaintProbe : public QWidget {
public:
    double requested = -1;
    TSeries* series = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::transparent);
        if (requested >= 0) {
            series->add(nowMs() - requested);
            requested = -1;
        }
    }
};

class TQuietSeam : public IModalSeam {
public:
    void showMessage(const QString& text, const QString&) override { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }
    bool askYesNo(const QString&, const QString&) override { return false; }
    QString openFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    int execDialog(QObject*) override { return 0; }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("Usage: window_probe JOB.Tvcfg\n", stderr);
        return 2;
    }
    TQuietSeam seam;
    setModalSeam(&seam);
    setEditionRegistration(&registerEdition);
    startUp();
    registerDesktop(QStringLiteral("EN"));
    createRunParam().parseCommandLine({QStringLiteral("quenlor"), QStringLiteral("/config:") + QString::fromLocal8Bit(argv[1]),
                                       QStringLiteral("/operation:move")});
    auto owned = std::make_unique<TMainForm>();
    TMainForm& form = *owned;
    form.show();
    auto* button = new QPushButton(QStringLiteral("probe"), &form);
    button->setGeometry(0, 0, 10, 10);
    button->show();
    auto* paint = new TPaintProbe;
    paint->setParent(&form);
    paint->setGeometry(12, 0, 10, 10);
    paint->show();

    TSeries timerLate, clickWait, paintWait;
    paint->series = &paintWait;
    g_clock.start();
    bool running = false;
    double expected = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = nowMs();
        if (running)
            timerLate.add(std::max(0.0, now - expected));
        expected = now + 25;
    });
    double clickPosted = -1;
    QObject::connect(button, &QPushButton::clicked, [&] {
        if (clickPosted >= 0)
            clickWait.add(nowMs() - clickPosted);
        clickPosted = -1;
    });
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (!running || clickPosted >= 0)
            return;
        clickPosted = nowMs();
        const QPointF at(5, 5);
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, button->mapToGlobal(at),
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, button->mapToGlobal(at),
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        if (paint->requested < 0) {
            paint->requested = nowMs();
            paint->update();
        }
    });
    tick.start(25);
    clicker.start(100);
    QTimer::singleShot(200, [&] {
        running = true;
        expected = nowMs() + 25;
        const double start = nowMs();
        form.next(); // the welcome page's Next: the run happens inside it
        running = false;
        std::printf("run                          %.1f s\n", (nowMs() - start) / 1000);
        std::fflush(stdout);
        QCoreApplication::exit(0); // quit() would first ask the window to close
    });
    app.exec();
    timerLate.print("timer lateness");
    clickWait.print("click handled after");
    paintWait.print("repaint after");
    std::fflush(stdout);
    tick.stop();
    clicker.stop();
    owned.reset();
    destroyRunParam();
    shutDown();
    setModalSeam(nullptr);
    return 0;
}
