// The practice home of an account with 2,000 journal entries and a plan of
// 48 occurrences on the shown day, in the app's own container against the
// test service, each case beside a bare QListView showing the same rows in
// the same run:
// - the first show: the page built, its data derived, laid out and painted
//   (the data is in the container already, as on a return to the tab);
// - one 30-second tick: the home derived and rebuilt, laid out and painted;
// - ticking while the journal scrolls from top to bottom: "max_ui_ms" is the
//   longest the UI thread was held by one step or one event of the loop;
//   the label names the longest event and what inside it cost the most.
// Goal: each within 1.5x of its bare list, nothing holding the UI thread over 16 ms.
#include "bench/ui_thread_probe.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/ripples/app_button_ripples.h"
#include "features/practice/presentation/pages/practice_home_page.h"
#include "features/practice/presentation/widgets/practice_home_sliver.h"
#include "tests/features/practice/presentation/practice_views_fixture.h"

#include <QDateTime>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QStringListModel>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace verdane;
using bench::UiThreadHold;
using bench::longestUiEvent;
using bench::resetLongestUiEvent;
using bench::timeOnUiThread;

constexpr int kEntries = 2000;
constexpr int kOccurrences = 48;
constexpr qint64 kMinute = 60'000;
// The business day (UTC+8) of the practice clock.
constexpr qint64 kDayStart = test::practiceViewsNow - 600 * kMinute;

Json homeBenchPlan() {
    Json steps = Json::array();
    for (int i = 0; i < kOccurrences; ++i) {
        steps.push_back(Json{{"stepId", "s" + std::to_string(i)},
                             {"occurrenceId", "s" + std::to_string(i)},
                             {"stepNo", i + 1},
                             {"seedId", 1 + i % 10},
                             {"status", "OPEN"},
                             {"scheduledAt", kDayStart + i * 30 * kMinute}});
    }
    return Json{{"planId", "p1"},
                {"type", "STANDARD"},
                {"status", "ACTIVE"},
                {"version", 1},
                {"name", "十颗种子 · 第一轮"},
                {"createdAt", kDayStart - 30 * 24 * 60 * kMinute},
                {"standardMode", "SEED_CYCLE"},
                {"roundNo", 1},
                {"autoContinue", true},
                {"steps", std::move(steps)},
                {"scheduleMode", "DAILY"}};
}

Json homeBenchEntry(int i) {
    return Json{{"entryId", "e" + std::to_string(100000 + i)},
                {"type", "STANDARD"},
                {"status", "ACTIVE"},
                {"planId", "p1"},
                {"occurrenceId", "old-" + std::to_string(i)},
                {"createdAt", kDayStart - (i + 1) * 90 * kMinute},
                {"plannedSeedId", 1 + i % 10},
                {"version", 1},
                {"note", "早上状态很好，记下了帮邻居搬东西的事 " + std::to_string(i)},
                {"actions", Json::array()},
                {"commitments", Json::array()}};
}

// The app's container, signed in as u1, over the service holding the plan
// and the entries; the practice reads are loaded once and kept.
class PracticeHomeBenchApp : public test::PracticeViewsTest {
public:
    void TestBody() override {}

    void open() {
        SetUpTestSuite();
        SetUp();
        Json entries = Json::object();
        for (int i = 0; i < kEntries; ++i) {
            Json entry = homeBenchEntry(i);
            const std::string id = entry["entryId"].get<std::string>();
            entries[id] = std::move(entry);
        }
        servePractice(Json{{"plans", {{"p1", homeBenchPlan()}}}, {"entries", std::move(entries)}});
        const auto keep = [this](ProviderSubscription subscription) {
            kept_.push_back(std::make_shared<ProviderSubscription>(std::move(subscription)));
        };
        keep(container().listen(practicePlansProvider, [] {}));
        keep(container().listen(practiceEntriesProvider, [] {}));
        keep(container().listen(practiceExecutionStatusProvider, [] {}));
        keep(container().listen(practiceCalendarProvider, [] {}));
        keep(container().listen(practiceRemotePlansProvider, [] {}));
        keep(container().listen(practiceRemoteEntriesProvider, [] {}));
        keep(container().listen(practiceRemoteExecutionProvider, [] {}));
        loaded_ = test::spinUntil(
            [this] {
                const auto entries = container().read(practiceEntriesProvider)->state();
                const auto plans = container().read(practicePlansProvider)->state();
                return !entries.isLoading() && entries.valueOrNull() && entries.valueOrNull()->size() == kEntries &&
                       !plans.isLoading() && plans.valueOrNull() && !plans.valueOrNull()->empty();
            },
            60000);
        window(AppThemePreset::classicLight, {900, 1100});
    }

    bool loaded() const { return loaded_; }
    QWidget* column() const { return column_; }
    QWidget* shownWindow() const { return window_.get(); }
    std::vector<Json> entries() { return *container().read(practiceEntriesProvider)->state().valueOrNull(); }
    ProviderContainer& appContainer() { return container(); }

private:
    std::vector<std::shared_ptr<ProviderSubscription>> kept_;
    bool loaded_ = false;
};

PracticeHomeBenchApp& benchApp() {
    static PracticeHomeBenchApp* app = [] {
        auto* made = new PracticeHomeBenchApp;
        made->open();
        return made;
    }();
    return *app;
}

void settleAndPaint(QWidget* window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    window->repaint();
}

bool homeShown(PracticeHomePage* page) {
    return page->sliver()->shown().activePlan && page->model()->itemCount() == kEntries &&
           page->sliver()->findChild<QWidget*>(QStringLiteral("practice-home-journal")) != nullptr;
}

// Until the page shows its plan and journal, as one user-visible wait.
bool waitForHome(PracticeHomePage* page) { return test::spinUntil([page] { return homeShown(page); }, 10000); }

// The event that held the UI thread longest (wall time) since the last reset:
// its receiver's class and name and the event's type, with its own wall and
// processor time and the events it sent on that took over 1 ms of processor
// time (a paint inside a window's update, say), so an outlier can be told
// from the work of each step and a wait of a busy machine from our own work.
struct LongestEvent {
    double wallMs = 0;
    double cpuMs = 0;
    QString what;
};

LongestEvent& longestEvent() {
    static LongestEvent longest;
    return longest;
}

void resetLongest() {
    resetLongestUiEvent();
    longestEvent() = {};
}

// The object's name, else that of its nearest named ancestor.
QString namedAncestor(const QObject* object) {
    for (; object != nullptr; object = object->parent()) {
        if (!object->objectName().isEmpty()) {
            return object->objectName();
        }
    }
    return {};
}

class HomeBenchApplication : public bench::Probed<QApplication> {
public:
    using Probed::Probed;

    bool notify(QObject* receiver, QEvent* event) override {
        if (QThread::currentThread() != thread()) {
            return Probed::notify(receiver, event);
        }
        if (nested_ > 0) {
            const char* nestedClass = receiver->metaObject()->className();
            const QString nestedName = namedAncestor(receiver);
            const int nestedType = int(event->type());
            ++nested_;
            bool nestedHandled = false;
            const UiThreadHold inner = timeOnUiThread([&] { nestedHandled = Probed::notify(receiver, event); });
            --nested_;
            if (inner.cpuMs > 1.0) {
                inside_.append(QStringLiteral("[%1 %2 in '%3' ev %4: %5 cpu]")
                                   .arg(nested_)
                                   .arg(QString::fromLatin1(nestedClass), nestedName)
                                   .arg(nestedType)
                                   .arg(inner.cpuMs, 0, 'f', 1));
            }
            return nestedHandled;
        }
        inside_.clear();
        const char* className = receiver->metaObject()->className();
        const int type = int(event->type());
        const QPointer<QObject> alive(receiver);
        bool handled = false;
        ++nested_;
        const UiThreadHold hold = timeOnUiThread([&] { handled = Probed::notify(receiver, event); });
        --nested_;
        if (hold.wallMs > longestEvent().wallMs) {
            longestEvent() = {hold.wallMs, hold.cpuMs,
                              QStringLiteral("%1 in '%2' event %3")
                                  .arg(QString::fromLatin1(className), alive ? namedAncestor(alive) : QString())
                                  .arg(type) +
                                  QLatin1Char(' ') + inside_.join(QLatin1Char(' '))};
        }
        return handled;
    }

private:
    thread_local static inline int nested_ = 0;
    QStringList inside_;
};

void reportHold(benchmark::State& state, const UiThreadHold& hold) {
    state.counters["max_ui_ms"] = hold.wallMs;
    state.counters["max_ui_cpu_ms"] = hold.cpuMs;
    const LongestEvent& event = longestEvent();
    state.SetLabel(QStringLiteral("longest event %1 ms (cpu %2 ms): %3")
                       .arg(event.wallMs, 0, 'f', 1)
                       .arg(event.cpuMs, 0, 'f', 1)
                       .arg(event.what)
                       .toStdString());
}

void BM_PracticeHome_FirstShow(benchmark::State& state) {
    PracticeHomeBenchApp& app = benchApp();
    if (!app.loaded()) {
        state.SkipWithError("the practice data never loaded");
        return;
    }
    UiThreadHold longest;
    for (auto _ : state) {
        resetLongest();
        PracticeHomePage* page = nullptr;
        longest.merge(timeOnUiThread([&] {
            page = new PracticeHomePage(app.appContainer(), PracticeType::standard);
            app.column()->layout()->addWidget(page);
        }));
        if (!waitForHome(page)) {
            state.SkipWithError("the home never showed its journal");
            return;
        }
        longest.merge(timeOnUiThread([&] { settleAndPaint(app.shownWindow()); }));
        longest.merge(longestUiEvent());
        state.PauseTiming();
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    reportHold(state, longest);
}

// The rows the home shows, as text: each occurrence's seed and time, each entry's time and note.
QStringList bareRows(const Json& plan, const std::vector<Json>& entries) {
    QStringList rows;
    rows.reserve(kOccurrences + kEntries);
    for (const Json& step : plan["steps"]) {
        rows.append(QStringLiteral("种子 %1 · ").arg(step["seedId"].get<int>()) +
                    QDateTime::fromMSecsSinceEpoch(step["scheduledAt"].get<qint64>(), Qt::UTC)
                        .toString(QStringLiteral("HH:mm")));
    }
    for (const Json& entry : entries) {
        rows.append(QDateTime::fromMSecsSinceEpoch(entry["createdAt"].get<qint64>(), Qt::UTC)
                        .toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                    QLatin1Char('\n') + QString::fromStdString(entry["note"].get<std::string>()));
    }
    return rows;
}

void BM_BareListView_FirstShow(benchmark::State& state) {
    PracticeHomeBenchApp& app = benchApp();
    const Json plan = homeBenchPlan();
    const std::vector<Json> entries = app.entries();
    for (auto _ : state) {
        auto* view = new QListView;
        view->setModel(new QStringListModel(bareRows(plan, entries), view));
        app.column()->layout()->addWidget(view);
        settleAndPaint(app.shownWindow());
        state.PauseTiming();
        delete view;
        state.ResumeTiming();
    }
}

void BM_PracticeHome_Tick(benchmark::State& state) {
    PracticeHomeBenchApp& app = benchApp();
    auto* page = new PracticeHomePage(app.appContainer(), PracticeType::standard);
    app.column()->layout()->addWidget(page);
    if (!waitForHome(page)) {
        state.SkipWithError("the home never showed its journal");
        delete page;
        return;
    }
    settleAndPaint(app.shownWindow());
    UiThreadHold longest;
    for (auto _ : state) {
        longest.merge(timeOnUiThread([&] {
            page->sliver()->updateTime(false);
            settleAndPaint(app.shownWindow());
        }));
    }
    if (!homeShown(page)) {
        state.SkipWithError("the tick lost the home");
    }
    reportHold(state, longest);
    delete page;
}

void BM_BareListView_Tick(benchmark::State& state) {
    PracticeHomeBenchApp& app = benchApp();
    const Json plan = homeBenchPlan();
    const std::vector<Json> entries = app.entries();
    auto* view = new QListView;
    auto* model = new QStringListModel(bareRows(plan, entries), view);
    view->setModel(model);
    app.column()->layout()->addWidget(view);
    settleAndPaint(app.shownWindow());
    for (auto _ : state) {
        model->setStringList(bareRows(plan, entries));
        settleAndPaint(app.shownWindow());
    }
    delete view;
}

// The journal scrolled half a screen at a time from top to bottom, the home
// ticking every fifth step, each step painted.
void BM_PracticeHome_TickWhileScrolling(benchmark::State& state) {
    PracticeHomeBenchApp& app = benchApp();
    auto* page = new PracticeHomePage(app.appContainer(), PracticeType::standard);
    app.column()->layout()->addWidget(page);
    if (!waitForHome(page)) {
        state.SkipWithError("the home never showed its journal");
        delete page;
        return;
    }
    settleAndPaint(app.shownWindow());
    QScrollBar* bar = page->list()->verticalScrollBar();
    UiThreadHold longest;
    int steps = 0;
    for (auto _ : state) {
        bar->setValue(0);
        settleAndPaint(app.shownWindow());
        resetLongest();
        const int stride = std::max(1, page->list()->viewport()->height() / 2);
        for (int at = stride; at <= bar->maximum() + stride; at += stride, ++steps) {
            longest.merge(timeOnUiThread([&] {
                bar->setValue(std::min(at, bar->maximum()));
                if (steps % 5 == 0) {
                    page->sliver()->updateTime(false);
                }
                settleAndPaint(app.shownWindow());
            }));
        }
        longest.merge(longestUiEvent());
    }
    state.counters["steps"] = double(steps) / double(state.iterations());
    reportHold(state, longest);
    delete page;
}

void BM_BareListView_TickWhileScrolling(benchmark::State& state) {
    PracticeHomeBenchApp& app = benchApp();
    const Json plan = homeBenchPlan();
    const std::vector<Json> entries = app.entries();
    auto* view = new QListView;
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* model = new QStringListModel(bareRows(plan, entries), view);
    view->setModel(model);
    app.column()->layout()->addWidget(view);
    settleAndPaint(app.shownWindow());
    QScrollBar* bar = view->verticalScrollBar();
    UiThreadHold longest;
    int steps = 0;
    for (auto _ : state) {
        bar->setValue(0);
        settleAndPaint(app.shownWindow());
        const int stride = std::max(1, view->viewport()->height() / 2);
        for (int at = stride; at <= bar->maximum() + stride; at += stride, ++steps) {
            longest.merge(timeOnUiThread([&] {
                bar->setValue(std::min(at, bar->maximum()));
                if (steps % 5 == 0) {
                    model->setStringList(bareRows(plan, entries));
                }
                settleAndPaint(app.shownWindow());
            }));
        }
    }
    state.counters["steps"] = double(steps) / double(state.iterations());
    reportHold(state, longest);
    delete view;
}

}  // namespace

BENCHMARK(BM_PracticeHome_FirstShow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareListView_FirstShow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PracticeHome_Tick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareListView_Tick)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PracticeHome_TickWhileScrolling)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_BareListView_TickWhileScrolling)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    HomeBenchApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    verdane::installAppButtonRipples();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
