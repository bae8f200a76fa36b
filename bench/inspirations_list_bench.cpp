// 600 loaded inspirations scrolled from top to bottom offscreen in the
// InspirationsPage (painted note cards with a markdown excerpt, tag chips and
// a pin button) and, in the same run, a
// bare QListView over a QStringListModel of the same 600 rows. Each case
// reports the whole scroll ("scroll_ms", the time Google Benchmark measures),
// the longest frame of all its scrolls ("max_frame_ms") and the mean frame
// ("mean_frame_ms"); a
// frame is one scroll step of 240 pixels: the rows that come into view are
// laid out and the viewport is painted.
// Goals: the page's scroll at most twice the bare list's, no frame over 16 ms.
#include "bench/scroll_frames.h"
#include "core/di/provider.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/application/inspirations_list_controller.h"
#include "features/inspirations/infrastructure/inspiration_store.h"
#include "features/inspirations/presentation/pages/inspirations_page.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"
#include "tests/support/async.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace verdane {
namespace {

constexpr int benchIdeas = 600;
constexpr int benchStep = 240;

QTemporaryDir& benchIdeasScratch() {
    static QTemporaryDir dir;
    return dir;
}

Json benchIdea(int i) {
    Json tags = Json::array();
    if (i % 2 == 0) {
        tags.push_back({{"tagId", "builtin-important"}, {"name", "重要"}, {"version", 0}, {"builtinCode", "IMPORTANT"}});
    }
    if (i % 3 == 0) {
        tags.push_back({{"tagId", "reading"}, {"name", "阅读"}, {"version", 1}});
    }
    Json idea{{"inspirationId", "idea-" + std::to_string(i)},
              {"version", 1},
              {"title", i % 4 == 0 ? "" : "晨间散步时想到的事 " + std::to_string(i)},
              {"preview", "**今天**走路上班，注意到三件 *小事*：\n\n- 天空很蓝\n- [x] 鸟在叫\n\n"
                          "回来以后想把这些记下来，之后慢慢想清楚它们为什么让我在意。"},
              {"recordedAt", 1'767'225'600'000LL + qint64(i) * 60'000},
              {"tags", tags}};
    if (i % 10 == 0) {
        idea["pinnedAt"] = 1'767'225'600'000LL;
    }
    return idea;
}

void BM_ScrollInspirationsPage(benchmark::State& state) {
    qputenv("VERDANE_HOME", benchIdeasScratch().path().toUtf8());
    qputenv("VERDANE_API_ORIGIN", "https://127.0.0.1:9");
    qputenv("VERDANE_MEDIA_ORIGIN", "https://127.0.0.1:9");
    auto prefs = test::await(PreferencesStore::open());
    // No account: the page loads nothing itself and shows the records it is given.
    ProviderContainer container({sharedPreferencesProvider.overrideWithValue(prefs),
                                 inspirationStoreProvider.overrideWithValue(nullptr)});
    std::vector<Json> records;
    for (int i = 0; i < benchIdeas; ++i) {
        records.push_back(benchIdea(i));
    }
    bench::ScrollFrames frames;
    for (auto _ : state) {
        state.PauseTiming();
        auto* page = new InspirationsPage(container);
        std::unique_ptr<QWidget> window = bench::scrollBenchWindow(page);
        setAppProviderContainer(window.get(), &container);
        window->show();
        QCoreApplication::processEvents();
        page->controller()->update([&](InspirationsListState& list) {
            list.loading = false;
            list.pinningSupported = true;
            list.records = records;
            list.last = true;
        });
        QCoreApplication::processEvents();
        state.ResumeTiming();
        frames = bench::combinedScrollFrames(frames, bench::scrollToEnd(*page->scrollArea(), benchStep));
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    bench::reportScrollFrames(state, frames);
    container.dispose();
}

// Rows as high as the page's, so that both lists scroll the same distance.
class BenchRowHeight : public QStyledItemDelegate {
public:
    BenchRowHeight(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

void BM_ScrollBareListView(benchmark::State& state) {
    QStringList rows;
    for (int i = 0; i < benchIdeas; ++i) {
        const Json idea = benchIdea(i);
        rows << QString::fromStdString(idea["title"].get<std::string>() + "\n" + idea["preview"].get<std::string>());
    }
    bench::ScrollFrames frames;
    for (auto _ : state) {
        state.PauseTiming();
        auto* list = new QListView;
        auto* model = new QStringListModel(rows, list);
        list->setModel(model);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setUniformItemSizes(false);
        std::unique_ptr<QWidget> window = bench::scrollBenchWindow(list);
        list->setItemDelegate(new BenchRowHeight(inspirationCardContentHeight(window.get(), true) + 12, list));
        window->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        frames = bench::combinedScrollFrames(frames, bench::scrollToEnd(*list, benchStep));
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    bench::reportScrollFrames(state, frames);
}

}  // namespace
}  // namespace verdane

BENCHMARK(verdane::BM_ScrollInspirationsPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(verdane::BM_ScrollBareListView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
