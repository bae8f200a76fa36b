// The points page with 1,000 ledger entries (50 pages of 20 from the test
// service), beside a bare QListView of the same rows as text, in one run:
// every case scrolls its list from top to bottom, one viewport a frame (the
// frame's posted work, the rows that come into view and the paint), once all
// pages are loaded. Each reports "max_frame_ms", the longest frame (goal:
// none over 16 ms), and the time of one whole scroll (goal: at most 2x the
// bare list).
#include "core/widgets/paged_list/paged_list.h"
#include "features/profile/presentation/pages/balance_detail_page.h"
#include "tests/support/signed_in_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace verdane;

constexpr int kLedgerEntries = 1000;
constexpr qint64 kLedgerStart = 1'765'000'000'000;
const QSize kWindow(900, 900);

Json ledgerEntry(int index) {
    const bool earns = index % 3 != 0;
    return Json{{"logId", index + 1},
                {"changeType", earns ? "EARN" : "SPEND"},
                {"amount", earns ? 5.0 : -2.5},
                {"balanceBefore", 100.0 + index},
                {"balanceAfter", 100.0 + index + (earns ? 5.0 : -2.5)},
                {"permanentAmount", earns ? 0.0 : -2.5},
                {"limitedAmount", earns ? 5.0 : 0.0},
                {"description", earns ? "每日签到奖励" : "智能体对话"},
                {"referenceType", earns ? "DAILY_REWARD" : "AI_INVOCATION"},
                {"referenceId", "ref-" + std::to_string(index)},
                {"createdAt", kLedgerStart + qint64(index) * 3'600'000}};
}

// The signed-in app of the tests, opened once for the run.
class LedgerBenchApp : public test::SignedInAppTest {
public:
    void TestBody() override {}
    void open() {
        SetUp();
        Json ledger = Json::array();
        for (int index = 0; index < kLedgerEntries; ++index) {
            ledger.push_back(ledgerEntry(index));
        }
        service().setState(QStringLiteral("profile"), Json{{"u1", {{"ledger", std::move(ledger)}}}});
        openApp({.signIn = QStringLiteral("u1")});
    }
    void close() { TearDown(); }
    using SignedInAppTest::container;
    using SignedInAppTest::publishApp;
};

std::unique_ptr<LedgerBenchApp> openedApp;

LedgerBenchApp& benchApp() {
    if (!openedApp) {
        LedgerBenchApp::SetUpTestSuite();
        openedApp = std::make_unique<LedgerBenchApp>();
        openedApp->open();
    }
    return *openedApp;
}

// Closes the app and stops the test service, when the run opened them.
void closeBenchApp() {
    if (openedApp) {
        openedApp->close();
        openedApp.reset();
        LedgerBenchApp::TearDownTestSuite();
    }
}

// One viewport a frame from top to bottom.
double scrollOnce(QAbstractItemView& view, double& longest) {
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    QElapsedTimer whole;
    whole.start();
    QElapsedTimer frame;
    while (bar->value() < bar->maximum()) {
        frame.start();
        bar->setValue(bar->value() + view.viewport()->height());
        QCoreApplication::processEvents();
        view.viewport()->repaint();
        longest = std::max(longest, frame.nsecsElapsed() / 1e6);
    }
    return whole.nsecsElapsed() / 1e6;
}

void BM_Verdane_BalanceDetailPageScroll(benchmark::State& state) {
    LedgerBenchApp& app = benchApp();
    QWidget window;
    window.resize(kWindow);
    app.publishApp(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new BalanceDetailPage(app.container());
    layout->addWidget(page);
    window.show();
    // Every page loaded first: the list asks for the next one near its end.
    const bool loaded = test::spinUntil(
        [&] {
            QScrollBar* bar = page->list()->listView()->verticalScrollBar();
            bar->setValue(bar->maximum());
            return page->list()->complete() && page->list()->model()->itemCount() == kLedgerEntries;
        },
        60000);
    if (!loaded) {
        state.SkipWithError("the ledger did not load");
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scrollOnce(*page->list()->listView(), longest));
    }
    state.counters["rows"] = page->list()->model()->itemCount();
    state.counters["max_frame_ms"] = longest;
}

void BM_Raw_QListViewScroll(benchmark::State& state) {
    QStringList rows;
    for (int index = 0; index < kLedgerEntries; ++index) {
        const Json entry = ledgerEntry(index);
        rows.push_back(QStringLiteral("%1  %2  %3")
                           .arg(json::toQt(entry["description"].get<std::string>()))
                           .arg(entry["amount"].get<double>())
                           .arg(QDateTime::fromMSecsSinceEpoch(entry["createdAt"].get<qint64>())
                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    }
    QStringListModel model(rows);
    QListView view;
    view.setModel(&model);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(kWindow);
    view.show();
    QCoreApplication::processEvents();
    double longest = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scrollOnce(view, longest));
    }
    state.counters["rows"] = model.rowCount();
    state.counters["max_frame_ms"] = longest;
}

}  // namespace

BENCHMARK(BM_Verdane_BalanceDetailPageScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Raw_QListViewScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    closeBenchApp();
    benchmark::Shutdown();
    return 0;
}
