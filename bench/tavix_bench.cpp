// The Tavix history walk and the dynamic form, each beside the plain way of
// doing the same in one run:
// - listCheckinHistoryCategories over 50 timeline pages of 200 records from
//   the test service, beside libcurl fetching the same 50 pages on one
//   connection and nlohmann decoding them (goal: at most 1.5x);
// - a grouped form of 100 fields built beside a plain column of 100 labelled
//   inputs (goal: at most 2x), and one keystroke in that form (goal: under 16 ms).
#include "core/localization/app_localizations.h"
#include "core/network/api/api_client.h"
#include "core/network/api/network_availability.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/platform/api_config.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "features/tavix/infrastructure/tavix_api_service.h"
#include "features/tavix/presentation/widgets/tavix_dynamic_form.h"
#include "bench/plain_curl_pages.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>

namespace {

using namespace verdane;

// The two history cases share one lazily built environment whose service holds every page ready,
// so the app's client and libcurl ask for the same addresses and receive the same records. The
// form cases need no service: the grouped form and the keystroke case start from one generated
// schema, while the plain column makes its inputs directly. Set-up stays ahead of the timed loops,
// and a history or keystroke case that ends with an unexpected result reports an error in place of
// a figure.
constexpr int kPages = 50;
constexpr int kPageSize = 200;
// Does not divide the 10,000 records evenly: 10,000 = 12 * 833 + 4, so check-ins 1 to 4 have 834
// records and the others 833.
constexpr int kCheckins = 12;
// Sets the size of the plain column only. The schema reaches its 100 by ten questions of ten
// fields, so change both together or the two form cases stop being comparable.
constexpr int kFields = 100;

// Starts the service, builds a client for it and scripts one reply per timeline page. The client's
// preferences and diagnostics live in the temporary folder, away from a user's own files.
struct TavixBenchEnv {
    TavixBenchEnv() {
        service.start();
        auto preferences = test::await(PreferencesStore::open(folder.filePath("shared_preferences.json")));
        auto diagnostics = std::make_shared<DiagnosticStore>(
            DiagnosticStoreOptions{.supportFolder = [path = folder.path()] { return path; }});
        test::await(diagnostics->initialize());
        // Read after start(), because the client is bound to the port the service reports. Both
        // origins given to ApiConfig are this one.
        const HttpsOrigin origin{QStringLiteral("127.0.0.1"), service.port()};
        api = std::make_shared<ApiClient>(std::make_shared<SharedPreferencesStorageService>(preferences),
                                          std::make_shared<NetworkAvailability>(), diagnostics,
                                          ApiClient::Settings{.config = ApiConfig(origin, origin)});
        // Pages count from 1, as in the query string.
        for (int page = 1; page <= kPages; ++page) {
            Json content = Json::array();
            for (int i = 0; i < kPageSize; ++i) {
                // Runs on across pages: page 2 starts at n = 200, which gives record r-200 and
                // check-in 1 + 200 % 12 = 9. The submission time also follows n, one minute per
                // record, so a higher n is a later record.
                const int n = (page - 1) * kPageSize + i;
                content.push_back(Json{{"recordId", "r-" + std::to_string(n)},
                                       {"checkinId", 1 + n % kCheckins},
                                       {"checkinName", "Check-in " + std::to_string(1 + n % kCheckins)},
                                       {"answers", {{"mood", "calm"}, {"note", "A calm day with time to read and walk."}}},
                                       {"formSnapshot", {{"fields", {Json{{"fieldKey", "mood"}, {"label", "Mood"}, {"type", "SHORT_TEXT"}}}}}},
                                       {"definitionRevision", 1},
                                       {"periodKey", "D:2026-01-01"},
                                       {"periodSequence", 1},
                                       {"status", "ACTIVE"},
                                       {"submittedAt", 1767225600000 + qint64(n) * 60000}});
            }
            // The query is part of the scripted path, and the libcurl case builds the same string;
            // a change to the page size or parameter order has to be made in both. Only page 50 is
            // marked as last.
            service.script({.path = QStringLiteral("/api/checkins/records/timeline?page=%1&size=%2").arg(page).arg(kPageSize),
                            .envelope = test::Envelope{.data = Json{{"content", content},
                                                                    {"number", page},
                                                                    {"totalPages", kPages},
                                                                    {"totalElements", kPages * kPageSize},
                                                                    {"last", page == kPages}}}});
        }
    }
    QTemporaryDir folder;
    test::TestService service;
    // Declared last, so it is released before the service and the folder it was built on.
    std::shared_ptr<ApiClient> api;
};

// Built on the first call, which both history cases make before their timed loop. Repeated runs of
// a case reuse it, and a run of the form cases alone never generates the 10,000 records.
TavixBenchEnv& tavixEnv() {
    static TavixBenchEnv instance;
    return instance;
}

void BM_Tavix_HistoryCategories50Pages(benchmark::State& state) {
    TavixBenchEnv& env = tavixEnv();
    const TavixApiService service(env.api);
    for (auto _ : state) {
        const QList<TavixCheckinHistoryCategory> categories = test::await(service.listCheckinHistoryCategories());
        // The size is compared first, so element 0 is read only when all twelve are there. The
        // expected count is 10,000 / 12 + 1 = 834, so the first category must be one of those with
        // an extra record.
        if (categories.size() != kCheckins || categories[0].recordCount != kPages * kPageSize / kCheckins + 1) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("wrong categories");
            break;
        }
    }
}

// The same 50 pages with libcurl on one connection, each decoded and counted by check-in.
void BM_Curl_HistoryPages50(benchmark::State& state) {
    TavixBenchEnv& env = tavixEnv();
    // Lives outside the loop, so later iterations use the same fetcher. It needs the service's CA
    // file for the HTTPS requests.
    bench::PlainCurlPages curl(env.service.caPath());
    if (!curl.available()) {
        state.SkipWithError("libcurl not found");
        return;
    }
    // Prepared before the loop to keep string formatting out of the measured time.
    QList<QByteArray> urls;
    for (int page = 1; page <= kPages; ++page) {
        urls.append(env.service.url(QStringLiteral("/api/checkins/records/timeline?page=%1&size=%2").arg(page).arg(kPageSize)).toUtf8());
    }
    for (auto _ : state) {
        std::map<qint64, qint64> counts;
        const bool fetched = curl.fetch(urls, [&](const std::string& body) {
            const Json page = Json::parse(body);
            for (const Json& record : page["data"]["content"]) {
                ++counts[record["checkinId"].get<qint64>()];
            }
        });
        // Checks that twelve different check-ins turned up, not how many records each one has.
        if (!fetched || counts.size() != std::size_t(kCheckins)) {
            state.SkipWithError(fetched ? "wrong counts" : "curl request failed");
            break;
        }
    }
}

// Fields form one flat list and each question names its ten by key. For q = 4 and f = 2 the key is
// f42, the input the keystroke case types into. Even f are required, which makes 50 of the 100.
Json tavixHundredFieldSchema() {
    Json fields = Json::array();
    Json questions = Json::array();
    for (int q = 0; q < 10; ++q) {
        Json keys = Json::array();
        for (int f = 0; f < 10; ++f) {
            const std::string key = "f" + std::to_string(q * 10 + f);
            fields.push_back(Json{{"fieldKey", key}, {"label", "Field " + key}, {"type", "SHORT_TEXT"}, {"required", f % 2 == 0}});
            keys.push_back(key);
        }
        questions.push_back(Json{{"questionKey", "q" + std::to_string(q)}, {"label", "Question " + std::to_string(q)}, {"fieldKeys", keys}});
    }
    return Json{{"schemaVersion", 2}, {"fields", fields}, {"questions", questions}};
}

// The window stays for the whole run and gets a new form each iteration. From the second iteration
// on it is already visible, so show() does nothing more and processing the events brings the new
// form up.
void BM_Tavix_BuildGroupedForm100(benchmark::State& state) {
    const TavixFormSchema schema = TavixFormSchema::fromJson(tavixHundredFieldSchema());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    for (auto _ : state) {
        auto* form = new TavixDynamicForm(schema, Json::object());
        layout->addWidget(form);
        window.resize(900, 800);
        window.show();
        QCoreApplication::processEvents();
        // Tearing down is left out of the time. Deleting the form also takes it out of the layout,
        // so the next one again has the window to itself.
        state.PauseTiming();
        delete form;
        // processEvents does not deliver deferred deletions, so they are flushed here; otherwise
        // they would pile up over the iterations.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// Follows the same steps as the grouped form with 100 labels and 100 inputs in one layout, so the
// difference between the two is the form's own work.
void BM_Plain_Column100LabelledInputs(benchmark::State& state) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    for (auto _ : state) {
        auto* column = new QWidget;
        auto* rows = new QVBoxLayout(column);
        for (int i = 0; i < kFields; ++i) {
            rows->addWidget(new QLabel(QStringLiteral("Field f%1").arg(i)));
            rows->addWidget(new QPlainTextEdit);
        }
        layout->addWidget(column);
        window.resize(900, 800);
        window.show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        delete column;
        state.ResumeTiming();
    }
}

void BM_Tavix_KeystrokeInForm100(benchmark::State& state) {
    const TavixFormSchema schema = TavixFormSchema::fromJson(tavixHundredFieldSchema());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* form = new TavixDynamicForm(schema, Json::object());
    layout->addWidget(form);
    window.resize(900, 800);
    window.show();
    QCoreApplication::processEvents();
    // Found by object name, so this must follow the form's naming of its inputs and the keys of
    // the schema.
    auto* input = form->findChild<QPlainTextEdit*>(QStringLiteral("tavix-form-input-f42"));
    QString text;
    for (auto _ : state) {
        text.append(u'x');
        // Replaces the whole text, which is one character longer each time: the third iteration
        // sets "xxx". Every iteration therefore brings a real change.
        input->setPlainText(text);
        QCoreApplication::processEvents();
    }
    // A missing answer falls back to the empty string, so an absent and an empty f42 both count as
    // a failure.
    if (form->currentDraftAnswers().value("f42", std::string()).empty()) {
        state.SkipWithError("the keystrokes did not reach the form");
    }
}

}  // namespace

// Real time is used because waiting for the service costs this thread little processor time.
BENCHMARK(BM_Tavix_HistoryCategories50Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Curl_HistoryPages50)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Tavix_BuildGroupedForm100)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Plain_Column100LabelledInputs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Tavix_KeystrokeInForm100)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    // Offscreen lets the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
