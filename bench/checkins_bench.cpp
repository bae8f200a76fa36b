// The check-in memento's milestone and the per-check-in record list, each
// beside the plain way of doing the same in one run:
// - loadCheckinMilestone over a history of 5,000 records (25 pages of 200)
//   from the test service, beside libcurl fetching the same 25 pages on one
//   connection and nlohmann decoding them (goal: at most 1.5x);
// - the "checkin-records" list with 2,000 loaded record cards (painted rows,
//   as the history page shows them) scrolled from top to bottom offscreen,
//   beside a bare QListView of the same rows as text. Each reports its longest frame ("max_frame_ms") and the mean; a
//   frame is one scroll step with the rows coming into view built and the
//   viewport painted (goal: no frame over 16 ms).
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/api_client.h"
#include "core/network/api/network_availability.h"
#include "core/platform/api_config.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paged_list/paged_list.h"
#include "features/checkins/application/checkin_milestone_providers.h"
#include "features/checkins/presentation/pages/checkin_history_pages.h"
#include "bench/plain_curl_pages.h"
#include "bench/scroll_frames.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>

namespace {

using namespace verdane;

constexpr int kMilestonePages = 25;
// Follows the app's own page size, so the scripted pages stay full if that size changes; with 200
// records a page it gives 25 * 200 = 5,000, the number in the benchmark's name.
constexpr int kMilestoneRecords = kMilestonePages * static_cast<int>(kCheckinMilestonePageSize);
constexpr int kListRecords = 2000;
constexpr int kListPageSize = 20;
constexpr int kScrollStep = 240;
constexpr qint64 kFirstRecordAt = 1767225600000;  // 2026-01-01T00:00:00Z

// Record n of a history whose newest is n = 0: r-0 is dated 4,999 days after kFirstRecordAt and
// r-4999 exactly on it. Check-in id 1 has to agree with the path in milestonePage and the key the
// milestone benchmark asks with. The list benchmarks take n = 0 to 1,999 of the same sequence.
Json benchRecord(int n) {
    return Json{{"recordId", "r-" + std::to_string(n)},
                {"checkinId", 1},
                {"checkinName", "Daily reflection"},
                {"answers", {{"mood", "good"}, {"note", "A calm day with time to read and walk."}}},
                {"formSnapshot", {{"schemaVersion", 1}, {"fields", {Json{{"fieldKey", "mood"}, {"label", "Mood"}, {"type", "SHORT_TEXT"}}}}}},
                {"definitionRevision", 1},
                {"periodKey", "D:2026-01-01"},
                {"periodSequence", 1 + n % 3},
                {"status", "ACTIVE"},
                // One a day, newest first, so the milestone counts a streak of every day.
                {"submittedAt", kFirstRecordAt + qint64(kMilestoneRecords - 1 - n) * 86'400'000}};
}

// The scripted answers and the curl URLs both come from this string, so they name the same pages.
// `page` counts from 1 here, while "number" in the envelope counts from 0.
QString milestonePage(int page) {
    return QStringLiteral("/api/checkins/1/records?page=%1&size=%2").arg(page).arg(kCheckinMilestonePageSize);
}

struct CheckinBenchEnv {
    CheckinBenchEnv() {
        service.start();
        auto preferences = test::await(PreferencesStore::open(folder.filePath("shared_preferences.json")));
        // The folder's path is copied into the callback, which therefore holds no reference to
        // this object.
        auto diagnostics = std::make_shared<DiagnosticStore>(
            DiagnosticStoreOptions{.supportFolder = [path = folder.path()] { return path; }});
        test::await(diagnostics->initialize());
        // The origin needs the port of the running service, so start() has to come first.
        const HttpsOrigin origin{QStringLiteral("127.0.0.1"), service.port()};
        api = std::make_shared<ApiClient>(std::make_shared<SharedPreferencesStorageService>(preferences),
                                          std::make_shared<NetworkAvailability>(), diagnostics,
                                          ApiClient::Settings{.config = ApiConfig(origin, origin)});
        // With 200 records a page, page 2 holds r-200 to r-399 with "number" 1, and page 25 ends
        // at r-4999 and is the only one with "last" true.
        for (int page = 1; page <= kMilestonePages; ++page) {
            Json content = Json::array();
            for (int i = 0; i < kCheckinMilestonePageSize; ++i) {
                content.push_back(benchRecord((page - 1) * static_cast<int>(kCheckinMilestonePageSize) + i));
            }
            service.script({.path = milestonePage(page),
                            .envelope = test::Envelope{.data = Json{{"content", content},
                                                                    {"number", page - 1},
                                                                    {"totalPages", kMilestonePages},
                                                                    {"totalElements", kMilestoneRecords},
                                                                    {"last", page == kMilestonePages}}}});
        }
    }
    // Members go in reverse order: the client is released before the service it talks to, and the
    // folder with the preferences file is removed last.
    QTemporaryDir folder;
    test::TestService service;
    std::shared_ptr<ApiClient> api;
};

// Built on the first call and then shared by both milestone benchmarks. They call it before their
// measured loops, so starting the service and scripting the pages is not timed.
CheckinBenchEnv& checkinEnv() {
    static CheckinBenchEnv instance;
    return instance;
}

void BM_Checkin_Milestone5000Records(benchmark::State& state) {
    CheckinBenchEnv& env = checkinEnv();
    const QString newest = QStringLiteral("r-0");
    for (auto _ : state) {
        const CheckinMilestone milestone =
            test::await(loadCheckinMilestone(env.api, CheckinMilestoneKey{1, newest}, [] { return true; }));
        // The records lie one day apart without a gap, so count and streak must both be 5,000; a
        // page lost or read twice would show here. SkipWithError does not leave the loop by
        // itself, hence the break.
        if (milestone.count != kMilestoneRecords || milestone.streak != kMilestoneRecords) {
            state.SkipWithError("wrong milestone");
            break;
        }
    }
}

// The same 25 pages with libcurl on one connection, each decoded and its records counted.
void BM_Curl_MilestonePages25(benchmark::State& state) {
    CheckinBenchEnv& env = checkinEnv();
    bench::PlainCurlPages curl(env.service.caPath());
    // Without the library this benchmark is reported as skipped with an error and the others still
    // run.
    if (!curl.available()) {
        state.SkipWithError("libcurl not found");
        return;
    }
    QList<QByteArray> urls;
    for (int page = 1; page <= kMilestonePages; ++page) {
        urls.append(env.service.url(milestonePage(page)).toUtf8());
    }
    for (auto _ : state) {
        qint64 records = 0;
        const bool fetched = curl.fetch(urls, [&](const std::string& body) {
            const Json page = Json::parse(body);
            // Reading a field of each record makes the decoded values count, and the total proves
            // that all 25 pages arrived whole.
            for (const Json& record : page["data"]["content"]) {
                records += record["submittedAt"].get<qint64>() > 0 ? 1 : 0;
            }
        });
        if (!fetched || records != kMilestoneRecords) {
            state.SkipWithError(fetched ? "wrong count" : "curl request failed");
            break;
        }
    }
}

// Decoded once and kept until the program ends, so the reference stays valid inside the listPage
// coroutine.
const QList<TavixCheckinRecord>& listRecords() {
    static const QList<TavixCheckinRecord> records = [] {
        QList<TavixCheckinRecord> made;
        for (int n = 0; n < kListRecords; ++n) {
            made.append(TavixCheckinRecord::fromJson(benchRecord(n)));
        }
        return made;
    }();
    return records;
}

// `page` counts from 1. Page 99 starts at 1,960 and reaches 1,980, so more follows; page 100
// starts at 1,980 and reaches 2,000, which sets the last-page flag.
QCoro::Task<AppListPage<TavixCheckinRecord>> listPage(int page) {
    const QList<TavixCheckinRecord>& all = listRecords();
    const qsizetype from = qsizetype(page - 1) * kListPageSize;
    co_return AppListPage<TavixCheckinRecord>{all.mid(from, kListPageSize), from + kListPageSize >= all.size()};
}

// The record list of the per-check-in history page with every page loaded.
void BM_Checkin_ScrollRecordCards2000(benchmark::State& state) {
    bench::ScrollFrames frames;
    for (auto _ : state) {
        AppPagedList<TavixCheckinRecord>::Params params;
        params.loadPage = [](int page) { return listPage(page); };
        params.itemKey = [](const TavixCheckinRecord& record) { return record.recordId; };
        params.itemPainter = tavixCheckinRecordRows([](QString) {});
        auto* list = new AppPagedList<TavixCheckinRecord>(std::move(params));
        list->setObjectName(QStringLiteral("checkin-records"));
        std::unique_ptr<QWidget> window = bench::scrollBenchWindow(list);
        window->show();
        state.PauseTiming();
        QScrollBar* bar = list->listView()->verticalScrollBar();
        // Jumping to the end of the bar asks for the next page, and processEvents lets it arrive.
        // The maximum is read again each time because the list grows by 20 rows a page. The clock
        // is paused, so the loading done here is not timed.
        while (!list->complete()) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        state.ResumeTiming();
        // A list that stopped early would scroll a shorter way and give frame figures that cannot
        // be compared.
        if (list->model()->entries().size() != std::size_t(kListRecords)) {
            state.SkipWithError("not every record loaded");
            break;
        }
        frames = bench::scrollToEnd(*list->listView(), kScrollStep);
    }
    bench::reportScrollFrames(state, frames);
}

void BM_Plain_ScrollListView2000(benchmark::State& state) {
    QStringList rows;
    for (const TavixCheckinRecord& record : listRecords()) {
        rows.append(record.recordId + QStringLiteral("\n第 1 次 · 暂无 AI 反馈"));
    }
    bench::ScrollFrames frames;
    for (auto _ : state) {
        auto* view = new QListView;
        auto* model = new QStringListModel(rows, view);
        view->setModel(model);
        // The default mode counts rows, so a step of 240 would jump 240 rows instead of 240 pixels
        // and the list would end after a few frames.
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        std::unique_ptr<QWidget> window = bench::scrollBenchWindow(view);
        window->show();
        // Lets the window's show and layout events run before the first measured frame.
        QCoreApplication::processEvents();
        frames = bench::scrollToEnd(*view, kScrollStep);
    }
    bench::reportScrollFrames(state, frames);
}

}  // namespace

// Wall-clock time is used because much of a round is waiting for answers, which CPU time would
// leave out.
BENCHMARK(BM_Checkin_Milestone5000Records)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Curl_MilestonePages25)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
// One pass is enough: the result lies in the frame counters, gathered over the many steps of that
// pass.
BENCHMARK(BM_Checkin_ScrollRecordCards2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Plain_ScrollListView2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this must be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
