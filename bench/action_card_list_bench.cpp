// The home list with 10,000 cached actions scrolled from top to bottom
// offscreen, once drawn as action cards (type colours, seed and rank chips,
// commitment badges, thumbnails of cached images decoded off the UI thread)
// and once as plain text rows, in the same run. Each case reports the
// longest frame ("max_frame_ms") and the mean frame time ("mean_frame_ms");
// a frame is one scroll step: the rows that come into view are built, the
// rows that leave are dropped, and the viewport is painted. The goal is no
// frame over 16 ms for the cards.
#include "app/app_wiring.h"
#include "core/di/provider.h"
#include "core/storage/preferences_store.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "features/verdane/presentation/widgets/action_card.h"
#include "tests/support/async.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace verdane {
namespace {

constexpr int benchActions = 10000;
constexpr int benchRowHeight = 150;
constexpr int benchStep = 2 * benchRowHeight;

QTemporaryDir& benchScratch() {
    static QTemporaryDir dir;
    return dir;
}

// Twelve small photos the cards show as their cached images.
const QStringList& benchPhotos() {
    static const QStringList photos = [] {
        QStringList paths;
        for (int i = 0; i < 12; ++i) {
            QImage image(800, 600, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 30, 160, 220));
            const QString path = benchScratch().filePath(QStringLiteral("photo-%1.jpg").arg(i));
            image.save(path, "JPG", 85);
            paths.append(path);
        }
        return paths;
    }();
    return photos;
}

domain::ActionEntity benchAction(int i) {
    domain::ActionEntity action;
    action.id = QStringLiteral("action-%1").arg(i, 6, 10, QLatin1Char('0'));
    action.userId = QStringLiteral("u1");
    action.title = QStringLiteral("今天走路上班，顺手帮邻居提了东西 %1").arg(i);
    action.description = QStringLiteral("记录一下当时的想法和感受。");
    action.timestamp = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + qint64(i) * 60'000);
    action.type = i % 3 == 0 ? domain::ActionType::negative : domain::ActionType::positive;
    action.actionRank = 1 + i % 4;
    action.seedIds = {1 + i % 10, 1 + (i + 3) % 10};
    if (i % 3 == 0) {
        domain::CommitmentEntity commitment;
        commitment.id = action.id + QStringLiteral("-c");
        commitment.status = i % 2 == 0 ? domain::CommitmentStatus::fulfilled : domain::CommitmentStatus::pending;
        action.commitments = {commitment};
    }
    return action;
}

// A list that keeps views only for the rows in view, as the home list does.
class BenchRowList : public QAbstractScrollArea {
public:
    using Builder = std::function<QWidget*(int row, QWidget* parent)>;
    explicit BenchRowList(Builder builder) : builder_(std::move(builder)) {
        verticalScrollBar()->setSingleStep(benchStep);
    }
    void place() {
        verticalScrollBar()->setRange(0, benchActions * benchRowHeight - viewport()->height());
        const int offset = verticalScrollBar()->value();
        const int first = offset / benchRowHeight;
        const int last = std::min(benchActions - 1, (offset + viewport()->height()) / benchRowHeight);
        for (auto it = rows_.begin(); it != rows_.end();) {
            if (it.key() < first || it.key() > last) {
                delete it.value();
                it = rows_.erase(it);
            } else {
                ++it;
            }
        }
        for (int row = first; row <= last; ++row) {
            QWidget*& view = rows_[row];
            if (!view) {
                view = builder_(row, viewport());
                view->show();
            }
            view->setGeometry(8, row * benchRowHeight - offset + 5, viewport()->width() - 16, benchRowHeight - 10);
        }
    }

protected:
    void scrollContentsBy(int, int) override { place(); }
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        place();
    }

private:
    Builder builder_;
    QMap<int, QWidget*> rows_;
};

struct BenchFrames {
    double longestMs = 0;
    double meanMs = 0;
    int frames = 0;
};

BenchFrames benchScroll(BenchRowList& list) {
    BenchFrames result;
    double total = 0;
    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(0);
    QElapsedTimer timer;
    while (bar->value() < bar->maximum()) {
        timer.start();
        bar->setValue(bar->value() + benchStep);
        // What the event loop does in a frame: posted layouts, finished decodes, then the paint.
        QCoreApplication::processEvents();
        list.viewport()->repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        result.longestMs = std::max(result.longestMs, ms);
        total += ms;
        ++result.frames;
    }
    result.meanMs = result.frames ? total / result.frames : 0;
    return result;
}

std::unique_ptr<ProviderContainer> benchContainer() {
    qputenv("VERDANE_HOME", benchScratch().path().toUtf8());
    qputenv("VERDANE_API_ORIGIN", "https://127.0.0.1:9");
    qputenv("VERDANE_MEDIA_ORIGIN", "https://127.0.0.1:9");
    auto prefs = test::await(PreferencesStore::open());
    // Wired as the app wires it: a card reaches the signed-in session through the container.
    return std::make_unique<ProviderContainer>(
        appOverrides({.preferences = prefs, .values = AppStartValues::read(*prefs, QSizeF(480, 860))}));
}

void benchReport(benchmark::State& state, const BenchFrames& frames) {
    state.counters["max_frame_ms"] = frames.longestMs;
    state.counters["mean_frame_ms"] = frames.meanMs;
    state.counters["frames"] = frames.frames;
}

QWidget* benchWindow(QWidget* content) {
    auto* window = new QWidget;
    AppTheme::apply(window, AppThemeFactory::build(AppThemePreset::classicLight));
    window->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window->resize(480, 860);
    return window;
}

void BM_ScrollActionCards(benchmark::State& state) {
    auto container = benchContainer();
    const QStringList photos = benchPhotos();
    BenchFrames frames;
    for (auto _ : state) {
        ProviderContainer* shared = container.get();
        auto* list = new BenchRowList([shared, &photos](int row, QWidget* parent) {
            ActionCardOptions options;
            options.prefetchedHasUnreadAnalysis = false;
            // Every other action has one or two cached images, as the home prefetch hands them over.
            options.prefetchedImageFiles =
                row % 2 == 0 ? QStringList{photos[row % 12], photos[(row + 5) % 12]} : QStringList{};
            auto* card = new ActionCard(*shared, benchAction(row), std::move(options), parent);
            return card;
        });
        std::unique_ptr<QWidget> window(benchWindow(list));
        setAppProviderContainer(window.get(), container.get());
        window->show();
        QCoreApplication::processEvents();
        frames = benchScroll(*list);
    }
    benchReport(state, frames);
    container->dispose();
}

void BM_ScrollPlainTextRows(benchmark::State& state) {
    BenchFrames frames;
    for (auto _ : state) {
        auto* list = new BenchRowList([](int row, QWidget* parent) {
            const domain::ActionEntity action = benchAction(row);
            auto* label = new QLabel(action.title + QLatin1Char('\n') + action.timestamp.toString(), parent);
            return label;
        });
        std::unique_ptr<QWidget> window(benchWindow(list));
        window->show();
        QCoreApplication::processEvents();
        frames = benchScroll(*list);
    }
    benchReport(state, frames);
}

}  // namespace
}  // namespace verdane

BENCHMARK(verdane::BM_ScrollActionCards)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(verdane::BM_ScrollPlainTextRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
