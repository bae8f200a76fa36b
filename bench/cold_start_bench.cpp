// Cold start: from starting the process to the first painted frame of the
// first page (the consent page on a fresh machine), offscreen, beside a bare Qt program that shows one
// empty QWidget, measured the same way in the same run. Each iteration starts
// a fresh process of this executable in one of its child modes.
#include "app/app_start_up.h"
#include "app/my_app.h"
#include "core/di/provider.h"
#include "core/icons/verdane_icons.h"
#include "core/platform/start_up_heap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* childFlag = "--cold-start-child";

// Reports the first paint of a widget in a shown window, then ends the process.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!reported_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            reported_ = true;
            QTimer::singleShot(0, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool reported_ = false;
};

int runChild(int argc, char** argv, const char* mode) {
    const bool bare = std::strcmp(mode, "bare") == 0;
    if (!bare) {
        // As the app's entry does, before its QApplication.
        verdane::reserveStartUpHeap();
        verdane::startLoadingFontConfiguration();
    }
    QApplication application(argc, argv);
    FirstPaint probe;
    application.installEventFilter(&probe);
    if (bare) {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        return application.exec();
    }
    verdane::RunningApp app;
    verdane::startApplication(app, {[] { return QSizeF(1280, 800); }, [](int code) { QCoreApplication::exit(code); }});
    const int code = application.exec();
    app.window.reset();
    if (app.container) {
        app.container->dispose();
    }
    return code;
}

// One fresh process per iteration: the time until it reports its first paint.
void coldStart(benchmark::State& state, const char* mode) {
    const QString self = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VERDANE_HOME"), home.path());
        child.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        child.start(self, {QString::fromLatin1(childFlag), QString::fromLatin1(mode)});
        QByteArray output;
        while (!output.contains("painted") && child.waitForReadyRead(10000)) {
            output += child.readAllStandardOutput();
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        child.waitForFinished(10000);
        if (!output.contains("painted")) {
            state.SkipWithError("the child process painted nothing");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

}  // namespace

BENCHMARK_CAPTURE(coldStart, bare_qt_window, "bare")->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(coldStart, verdane_consent_page, "app")
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], childFlag) == 0) {
            return runChild(argc, argv, argv[i + 1]);
        }
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
