// A 10 MiB message attachment fetched through CommunicationRepository::attachmentBytes
// (the signed-in app's chain: ApiClient, the HTTPS adapter, its worker and the bridge),
// beside plain libcurl fetching the same URL with the same Authorization header on one
// kept connection, in one run (goal: at most 1.5x).
#include "bench/bench_signed_in_app.h"
#include "features/messages/application/communication_providers.h"
#include "features/messages/domain/communication_repository.h"
#include "tests/support/async.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <memory>
#include <string>

namespace {

using namespace verdane;

// Times the same download in two ways, each iteration fetching the whole attachment and checking
// its length. Whichever benchmark runs first opens the shared environment, which uploads the
// attachment once and keeps the URL and Authorization header for the libcurl case. main closes
// that environment while the application object still exists.
constexpr qsizetype kAttachmentBytes = 10 * 1024 * 1024;

// The signed-in app with one uploaded attachment of 10 MiB.
struct AttachmentBenchEnv {
    AttachmentBenchEnv() : app(nullptr, {.signIn = QStringLiteral("u1")}) {
        repository = app.container().read(communicationRepositoryProvider);
        QByteArray content(kAttachmentBytes, Qt::Uninitialized);
        // The buffer starts uninitialised, so every byte is written here. The pattern is
        // repeatable: index 42 gives 5502 >> 7 = 42, index 43 gives 5633 >> 7 = 44, and the cast
        // keeps the low eight bits.
        for (qsizetype i = 0; i < content.size(); ++i) {
            content[i] = char((i * 131) >> 7);
        }
        const Json uploaded = test::await(repository->uploadAttachment(content, QStringLiteral("big.bin")));
        mediaId = json::toQt(uploaded["mediaId"].get<std::string>());
        // Read after the awaited upload, whose recorded request supplies the header that libcurl
        // will send.
        const QList<test::RecordedRequest> uploads =
            app.service().requests(QStringLiteral("POST"), QStringLiteral("/api/messages/attachments"));
        authorization = "Authorization: " + uploads.last().header("authorization");
        url = app.service().url(QStringLiteral("/api/messages/attachments/") + mediaId).toUtf8();
    }

    // Declared first, so it is destroyed last, after the repository taken from its container.
    bench::BenchSignedInApp app;
    std::shared_ptr<CommunicationRepository> repository;
    QString mediaId;
    QByteArray authorization;
    QByteArray url;
};

// A global pointer rather than a function static, so that main decides when it is destroyed.
std::unique_ptr<AttachmentBenchEnv> openedEnv;

AttachmentBenchEnv& benchEnv() {
    if (!openedEnv) {
        openedEnv = std::make_unique<AttachmentBenchEnv>();
    }
    return *openedEnv;
}

void BM_Verdane_AttachmentBytes10MiB(benchmark::State& state) {
    AttachmentBenchEnv& env = benchEnv();
    for (auto _ : state) {
        const QByteArray bytes = test::await(env.repository->attachmentBytes(env.mediaId, {}));
        if (bytes.size() != kAttachmentBytes) {
            state.SkipWithError("the attachment came back short");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kAttachmentBytes);
}

// libcurl calls this once per received piece, so it appends; returning another count would abort
// the transfer.
size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void BM_Curl_Attachment10MiB(benchmark::State& state) {
    AttachmentBenchEnv& env = benchEnv();
    const QByteArray ca = env.app.service().caPath().toUtf8();
    // Made outside the loop, so later iterations reuse the open connection.
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, env.authorization.constData());
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_URL, env.url.constData());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    for (auto _ : state) {
        std::string body;
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status), status != 200) ||
            qsizetype(body.size()) != kAttachmentBytes) {
            state.SkipWithError("curl request failed");
            break;
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(state.iterations() * kAttachmentBytes);
}

}  // namespace

// Real time is used because part of the app's transfer runs on a worker, which the main thread's
// processor time would miss.
BENCHMARK(BM_Verdane_AttachmentBytes10MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Curl_Attachment10MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv) {
    // Set before QApplication is constructed, which is when the platform plugin is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    openedEnv.reset();
    benchmark::Shutdown();
    return 0;
}
