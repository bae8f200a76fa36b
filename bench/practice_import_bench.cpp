// A 2 MiB practice configuration file imported through the hub's import
// (file picked, read, checked, journalled, sent as multipart, acknowledged)
// in the app's own container against the test service, beside plain libcurl
// posting the same multipart body to the same endpoint on one connection, in
// one run. The service's practice records are emptied before every import,
// so each one finds the same state.
// "max_ui_ms" is the longest the UI thread was held by one event during the
// import (wall time; "max_ui_cpu_ms" the thread's own processor time).
// Goal: within 1.5x of libcurl, nothing holding the UI thread over 16 ms.
#include "bench/ui_thread_probe.h"
#include "features/practice/presentation/pages/practice_hub_page.h"
#include "tests/features/practice/presentation/practice_views_fixture.h"
#include "tests/support/service_chain.h"

#include <QFile>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>

namespace {

using namespace verdane;
using bench::UiThreadHold;
using bench::longestUiEvent;
using bench::resetLongestUiEvent;

// Two million bytes sit about 97,000 below 2 MiB (2,097,152). This is the ceiling for the dumped
// document, and the loop in configurationBytes stops short of it.
constexpr qint64 kFileBytes = 2'000'000;
const QString importPath = QStringLiteral("/api/practice/configurations/import-file");

// A v1 configuration of long markdown items, just under the 2 MiB limit in UTF-8.
QByteArray configurationBytes() {
    Json document{{"schemaVersion", 1}, {"name", "晨间练习"}, {"description", "每天早上的三件事"}, {"items", Json::array()}};
    std::string paragraph;
    for (int i = 0; i < 40; ++i) {
        // One sentence is 27 characters of three UTF-8 bytes each, so the forty copies make a
        // paragraph of 3,240 bytes.
        paragraph += "慢慢呼吸，留意身体的感受，然后写下今天想感恩的一件事。";
    }
    size_t size = document.dump().size();
    // Leaves room for one more whole item: the loop goes on while the size is below 2,000,000 -
    // 3,240 - 200 = 1,996,560, and an item is its paragraph plus under 100 bytes of keys and
    // names, so the last one still ends below kFileBytes.
    for (int i = 0; size < size_t(kFileBytes) - paragraph.size() - 200; ++i) {
        Json item{{"key", "k" + std::to_string(i)},
                  {"name", "练习 " + std::to_string(i)},
                  {"summary", "第 " + std::to_string(i) + " 项"},
                  {"markdown", "# 练习\n" + paragraph}};
        size += item.dump().size() + 1;
        // The size is taken before this move, which leaves item empty; the extra byte counted
        // there is the comma between items.
        document["items"].push_back(std::move(item));
    }
    return QByteArray::fromStdString(document.dump());
}

// Uses a test fixture outside the test runner, so that its service, container and file dialogs can
// serve a benchmark. TestBody is there only because the base leaves it abstract.
class PracticeImportBenchApp : public test::PracticeViewsTest {
public:
    void TestBody() override {}

    // Does by hand what the test runner would do, suite set-up first and then the fixture's own,
    // before it prepares the file and a token. Call it once, before the other methods.
    void open() {
        SetUpTestSuite();
        SetUp();
        window();
        context_ = place(new QWidget);
        bytes_ = configurationBytes();
        QFile file(scratch_.filePath(QStringLiteral("practice.json")));
        file.open(QIODevice::WriteOnly);
        file.write(bytes_);
        file.close();
        path_ = file.fileName();
        test::ServiceChain login(service().url(QStringLiteral("/api")));
        const HttpResponse answer = test::await(login.client->post(
            QStringLiteral("/auth/login"),
            Json{{"phoneNumber", "13800000001"},
                 {"password", "secret1"},
                 {"session", {{"installationId", "bench-curl"}, {"deviceName", "bench"}}}}));
        token_ = answer.json()["data"]["token"].get<std::string>();
    }

    void emptyPractice() { servePractice(Json::object()); }
    // A state without the key counts as 0, which is what emptyPractice leaves behind, so 1 after a
    // round means that this round stored it.
    int storedConfigurations() {
        const Json practice = servedPractice();
        return practice.contains("configurations") ? int(practice["configurations"].size()) : 0;
    }
    void pickNext() { fileDialogs().answers.append(path_); }
    QWidget* context() const { return context_; }
    ProviderContainer& appContainer() { return container(); }
    const QByteArray& bytes() const { return bytes_; }
    const std::string& token() const { return token_; }
    std::string url(const QString& path) const { return service().url(path).toStdString(); }
    std::string caPath() const { return service().caPath().toStdString(); }

private:
    QTemporaryDir scratch_;
    QWidget* context_ = nullptr;
    QByteArray bytes_;
    QString path_;
    std::string token_;
};

PracticeImportBenchApp& benchApp() {
    // Built on the first call and never deleted, so both benchmarks share one service. The first
    // call must come after main has made the QApplication, since open creates a widget.
    static PracticeImportBenchApp* app = [] {
        auto* made = new PracticeImportBenchApp;
        made->open();
        return made;
    }();
    return *app;
}

void BM_PracticeImport_File2MiB(benchmark::State& state) {
    PracticeImportBenchApp& app = benchApp();
    UiThreadHold longest;
    for (auto _ : state) {
        state.PauseTiming();
        app.emptyPractice();
        app.pickNext();
        state.ResumeTiming();
        resetLongestUiEvent();
        try {
            test::await(importPracticeConfiguration(app.context(), app.appContainer(), QStringLiteral("file")));
        } catch (const std::exception& failure) {
            // SkipWithError does not end a range-for loop by itself, so the return does.
            state.SkipWithError(failure.what());
            return;
        }
        longest.merge(longestUiEvent());
        state.PauseTiming();
        if (app.storedConfigurations() != 1) {
            state.SkipWithError("the import stored no configuration");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["max_ui_ms"] = longest.wallMs;
    state.counters["max_ui_cpu_ms"] = longest.cpuMs;
    state.SetBytesProcessed(state.iterations() * app.bytes().size());
}

// Returning the full size tells libcurl that the answer was taken; a smaller number would abort
// the transfer, and without a callback the answer would go to stdout.
size_t discardAnswer(char*, size_t size, size_t count, void*) { return size * count; }

void BM_Curl_PostMultipart2MiB(benchmark::State& state) {
    PracticeImportBenchApp& app = benchApp();
    // One handle serves all rounds, so libcurl can keep the connection open and need not connect
    // anew for each post.
    CURL* curl = curl_easy_init();
    const std::string url = app.url(importPath);
    const std::string ca = app.caPath();
    const std::string authorization = "Authorization: Bearer " + app.token();
    for (auto _ : state) {
        state.PauseTiming();
        app.emptyPractice();
        state.ResumeTiming();
        curl_slist* headers = curl_slist_append(nullptr, authorization.c_str());
        // A new key each round, so the service has no ground to treat a post as a repeat of the
        // last one.
        const std::string key = "Idempotency-Key: " + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        headers = curl_slist_append(headers, key.c_str());
        curl_mime* form = curl_mime_init(curl);
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, "file");
        curl_mime_filename(part, "practice.json");
        curl_mime_type(part, "application/json");
        curl_mime_data(part, app.bytes().constData(), size_t(app.bytes().size()));
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardAnswer);
        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        // A refused request still gives CURLE_OK, as the transfer itself succeeded, so the HTTP
        // status is read as well.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // The handle only points at the form and the header list, so both are freed after the
        // transfer, and the next round sets new ones before it performs again.
        curl_mime_free(form);
        curl_slist_free_all(headers);
        state.PauseTiming();
        if (result != CURLE_OK || status != 200 || app.storedConfigurations() != 1) {
            state.SkipWithError("the post stored no configuration");
            // Breaks instead of returning, so that the handle is still cleaned up below.
            break;
        }
        state.ResumeTiming();
    }
    curl_easy_cleanup(curl);
    state.SetBytesProcessed(state.iterations() * app.bytes().size());
}

}  // namespace

BENCHMARK(BM_PracticeImport_File2MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Curl_PostMultipart2MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    verdane::bench::Probed<QApplication> app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
