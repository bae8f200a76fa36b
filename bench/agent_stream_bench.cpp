// An agent chat answer of 10,000 "message" events (about 1.2 MB) from the test
// service: through AiAgentApiService::streamChat in the signed-in app's
// container (the whole chain, the native transport, the verified decoder, the
// events taken a chunk at a time as the chat page takes them),
// beside plain libcurl reading the same answer's bytes, in one run (goal: at
// most 1.5x). Each side reports "first_ms", the time from sending to the first
// message event (Verdane) or the first byte of the body (libcurl): goal within
// 20 ms of libcurl's. The Verdane side also reports "stall_ms", the longest
// time the UI thread went without running its 1 ms timer (goal: at most 16 ms).
#include "bench/bench_signed_in_app.h"
#include "features/agent_center/infrastructure/ai_agent_api_service.h"
#include "core/network/ai_stream/ai_event_stream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace {

using namespace verdane;

constexpr int kEvents = 10'000;
const QString kStreamPath = QStringLiteral("/api/llm/agents/coach/chat/stream");

std::string replyOfWords() {
    std::string reply;
    for (int i = 0; i < kEvents; ++i) {
        reply += (i == 0 ? "word" : " word") + std::to_string(i % 1000);
    }
    return reply;
}

struct StreamBenchEnv {
    StreamBenchEnv()
        : app([](test::TestService& service) {
                  service.setState(QStringLiteral("ai_stream_plan"), Json{{"reply", replyOfWords()}});
              },
              {.signIn = QStringLiteral("u1")}) {
        api = std::make_shared<AiAgentApiService>(app.container().read(apiClientProvider),
                                                  app.container().read(diagnosticStoreProvider), QStringLiteral("u1"));
    }
    // The service keeps every answer it gave: forget them between answers.
    void forgetAnswers() { app.service().setState(QStringLiteral("ai_agents"), Json::object()); }
    QString nextRequestId() { return QStringLiteral("bench-%1").arg(++requests); }
    QByteArray bearer() const {
        const QList<test::RecordedRequest> sent = app.service().requests(QStringLiteral("POST"), kStreamPath);
        return sent.isEmpty() ? QByteArray() : sent.back().header("authorization");
    }

    bench::BenchSignedInApp app;
    std::shared_ptr<AiAgentApiService> api;
    int requests = 0;
};

StreamBenchEnv& streamEnv() {
    static StreamBenchEnv instance;
    return instance;
}

// The longest gap between runs of a 1 ms timer on this thread while it lives.
class StallWatch {
public:
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
        });
        clock_.start();
        timer_.start();
    }
    qint64 longestMs() const { return std::max(longest_, clock_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

struct Drained {
    int messages = 0;
    qint64 firstNs = -1;
};

// Reads the answer as the chat page does: every event that has come, at once.
QCoro::Task<Drained> drain(std::shared_ptr<AiEventStream> stream, const QElapsedTimer* clock) {
    Drained drained;
    while (true) {
        auto reading = stream->nextBatch();
        const std::optional<QList<AiStreamEvent>> batch = co_await std::move(reading);
        if (!batch) {
            break;
        }
        for (const AiStreamEvent& event : *batch) {
            if (event.type == QLatin1String("message")) {
                if (drained.messages == 0 && clock) {
                    drained.firstNs = clock->nsecsElapsed();
                }
                ++drained.messages;
            }
        }
    }
    co_return drained;
}

void BM_Verdane_StreamChat10000Events(benchmark::State& state) {
    StreamBenchEnv& env = streamEnv();
    double firstMs = 0;
    qint64 stallMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        env.forgetAnswers();
        const std::shared_ptr<AiEventStream> stream = env.api->streamChat(
            QStringLiteral("coach"), std::nullopt, std::nullopt, QStringLiteral("hi"), env.nextRequestId());
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        StallWatch stalls;
        const Drained drained = test::await(drain(stream, &clock));
        stallMs = std::max(stallMs, stalls.longestMs());
        if (drained.messages != kEvents) {
            state.SkipWithError("events missing");
            return;
        }
        firstMs += double(drained.firstNs) / 1e6;
    }
    state.counters["first_ms"] = benchmark::Counter(firstMs / double(state.iterations()));
    state.counters["stall_ms"] = benchmark::Counter(double(stallMs));
}

struct CurlRead {
    qint64 bytes = 0;
    qint64 firstNs = -1;
    const QElapsedTimer* clock = nullptr;
};

size_t countBytes(char*, size_t size, size_t count, void* target) {
    auto* read = static_cast<CurlRead*>(target);
    if (read->firstNs < 0) {
        read->firstNs = read->clock->nsecsElapsed();
    }
    read->bytes += qint64(size * count);
    return size * count;
}

void BM_Curl_Read10000Events(benchmark::State& state) {
    StreamBenchEnv& env = streamEnv();
    // One answer through the app first gives the signed-in token.
    test::await(drain(env.api->streamChat(QStringLiteral("coach"), std::nullopt, std::nullopt, QStringLiteral("hi"),
                                          env.nextRequestId()),
                      nullptr));
    const QByteArray authorization = "authorization: " + env.bearer();
    const QByteArray url = env.app.service().url(kStreamPath).toUtf8();
    const QByteArray ca = qgetenv("VERDANE_CA_BUNDLE");
    double firstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        env.forgetAnswers();
        const QByteArray body = QByteArray(R"({"requestId":")") + env.nextRequestId().toUtf8() + R"(","message":"hi"})";
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        CurlRead read{.clock = &clock};
        CURL* curl = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, authorization.constData());
        headers = curl_slist_append(headers, "content-type: application/json");
        headers = curl_slist_append(headers, "accept: text/event-stream");
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, countBytes);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &read);
        const CURLcode result = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        if (result != CURLE_OK || status != 200 || read.bytes < 1'000'000) {
            state.SkipWithError("short answer");
            return;
        }
        firstMs += double(read.firstNs) / 1e6;
    }
    state.counters["first_ms"] = benchmark::Counter(firstMs / double(state.iterations()));
}

BENCHMARK(BM_Verdane_StreamChat10000Events)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Curl_Read10000Events)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
