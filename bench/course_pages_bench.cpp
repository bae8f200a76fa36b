// The course pages' two heavy jobs, each beside the plain way of doing the
// same in one run:
// - CoursesRepository::allPages over 5,000 term submissions (50 pages of 100
//   from the test service, every page written to the course cache), beside
//   libcurl fetching the same 50 pages on one connection and nlohmann
//   decoding them (goal: at most 1.5x), and the app's client alone reading
//   the same pages;
// - the poster of a 30,000-character summary (the document laid out and its
//   first page painted), beside a bare QTextLayout of the same text in the
//   same column painting its first page (goal: at most 1.5x); and every page
//   turn of that poster, whose slowest paint is reported (goal: under 16 ms).
#include "core/database/account_document_store.h"
#include "core/database/app_database.h"
#include "core/database/database_connection.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/api_client.h"
#include "core/network/api/network_availability.h"
#include "core/network/snapshots/read_snapshot_store.h"
#include "core/platform/api_config.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "core/widgets/share/share_font.h"
#include "features/course_services/presentation/widgets/summary_poster_document.h"
#include "features/courses/infrastructure/courses_repository.h"
#include "bench/plain_curl_pages.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextLayout>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>

namespace {

using namespace verdane;

constexpr int kCoursePages = 50;
constexpr int kCoursePageSize = 100;
constexpr int kSummaryCharacters = 30000;
// Written without "/api", as the repository and UserApi take it; pagePath adds the prefix for the
// scripted answers and curl. The ids 12, 4 and 31 are repeated in the courseId, stageId and termId
// of the submissions below.
const QString kTermSubmissions = QStringLiteral("/courses/12/stages/4/terms/31/submissions");

// Setup shared by the three paging benchmarks: a test service with 50 scripted pages, the app's
// client pointed at it, and a courses repository that uses this client and a database file in the
// temporary folder. The poster benchmarks do not touch it.
struct CourseBenchEnv {
    CourseBenchEnv() {
        service.start();
        auto preferences = test::await(PreferencesStore::open(folder.filePath("shared_preferences.json")));
        auto diagnostics = std::make_shared<DiagnosticStore>(
            DiagnosticStoreOptions{.supportFolder = [path = folder.path()] { return path; }});
        test::await(diagnostics->initialize());
        // The port is read from the service, so start() has to run before this line. The one
        // origin fills both places of ApiConfig.
        const HttpsOrigin origin{QStringLiteral("127.0.0.1"), service.port()};
        api = std::make_shared<ApiClient>(std::make_shared<SharedPreferencesStorageService>(preferences),
                                          std::make_shared<NetworkAvailability>(), diagnostics,
                                          ApiClient::Settings{.config = ApiConfig(origin, origin)});
        database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(folder.filePath("courses.db")));
        // Taken from the client itself, so the account scope of the store is made from the same
        // base URL the requests use.
        const QString baseUrl = api->httpClient()->options().baseUrl;
        // The user id "u1" appears three times, for the requests, the repository and the store's
        // scope, and has to be the same in all of them.
        repository = std::make_shared<CoursesRepository>(
            UserApi(api->httpClient(), QStringLiteral("u1")), QStringLiteral("u1"),
            std::make_shared<AccountDocumentStore>(database, readAccountScope(baseUrl, QStringLiteral("u1"))));
        for (int page = 1; page <= kCoursePages; ++page) {
            Json content = Json::array();
            for (int i = 0; i < kCoursePageSize; ++i) {
                // Running number over all pages: page 1 holds 0 to 99 and page 50 ends at 4,999.
                // It makes submissionId unique, the field the walk is told to use as the key. For
                // n = 45 the assignment is 1 + 45 % 20 = 6 and the attempt 1 + 45 / 20 = 3, so no
                // assignment and attempt pair occurs twice.
                const int n = (page - 1) * kCoursePageSize + i;
                content.push_back(Json{{"submissionId", "sub-" + std::to_string(n)},
                                       {"courseId", 12},
                                       {"stageId", 4},
                                       {"termId", 31},
                                       {"termName", "2026 春季"},
                                       {"assignmentId", 1 + n % 20},
                                       {"assignmentName", "第 " + std::to_string(1 + n % 20) + " 周心得"},
                                       {"attemptNo", 1 + n / 20},
                                       {"status", "GRADED"},
                                       {"submittedAt", 1767225600000 + qint64(n) * 60000},
                                       {"answers", {{"essay", "这一周每天早晨练习二十分钟，呼吸更平稳了。"}}},
                                       {"currentPublishedGrade", {{"gradeId", n}, {"score", 8}, {"status", "PUBLISHED"}}}});
            }
            // The query's page counts from 1 and "number" from 0, so the answer to page=50 carries
            // 49. Only that answer has "last" true, and its totals agree with the 5,000 items
            // scripted.
            service.script({.path = pagePath(page),
                            .envelope = test::Envelope{.data = Json{{"content", content},
                                                                    {"number", page - 1},
                                                                    {"totalPages", kCoursePages},
                                                                    {"totalElements", kCoursePages * kCoursePageSize},
                                                                    {"last", page == kCoursePages}}}});
        }
    }
    // Path and query as they go over the wire. Scripts and curl share it, so a change of page size
    // or path reaches both.
    static QString pagePath(int page) {
        return QStringLiteral("/api") + kTermSubmissions + QStringLiteral("?page=%1&size=%2").arg(page).arg(kCoursePageSize);
    }

    // The order matters when the object is destroyed: the repository goes first, then the database
    // and the client, then the service, and last the folder that holds the database file.
    QTemporaryDir folder;
    test::TestService service;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<CoursesRepository> repository;
};

// Built on the first call, which comes before a measured loop, so scripting the pages and opening
// the database are not timed. Later benchmarks get the same service and the same database.
CourseBenchEnv& courseEnv() {
    static CourseBenchEnv instance;
    return instance;
}

void BM_Courses_AllPages5000Submissions(benchmark::State& state) {
    CourseBenchEnv& env = courseEnv();
    for (auto _ : state) {
        // The database is kept between rounds, so only the first walk meets an empty cache; the
        // later ones store pages that are already there.
        const Json items = test::await(env.repository->allPages(kTermSubmissions, QStringLiteral("submissionId")));
        if (items.size() != std::size_t(kCoursePages * kCoursePageSize)) {
            state.SkipWithError("wrong number of submissions");
            break;
        }
    }
}

// The same 50 pages through the app's client alone (no walk checks, no cache):
// what the walk costs beyond the client.
void BM_UserApi_CoursePages50(benchmark::State& state) {
    CourseBenchEnv& env = courseEnv();
    // Uses the same HTTP client object as the repository, so the two benchmarks differ in the work
    // above the client and not in its settings.
    const UserApi api(env.api->httpClient(), QStringLiteral("u1"));
    for (auto _ : state) {
        std::size_t count = 0;
        for (int page = 1; page <= kCoursePages; ++page) {
            // Each page is awaited before the next is asked for. The client returns the envelope's
            // data already unwrapped, so "content" is read directly, while the curl benchmark has
            // to go through "data" first.
            const Json data = test::await(api.get(kTermSubmissions, {{QStringLiteral("page"), QString::number(page)},
                                                                     {QStringLiteral("size"), QString::number(kCoursePageSize)}}));
            count += data["content"].size();
        }
        if (count != std::size_t(kCoursePages * kCoursePageSize)) {
            state.SkipWithError("wrong number of submissions");
            break;
        }
    }
}

// The same 50 pages with libcurl on one connection, each decoded and its items gathered.
void BM_Curl_CoursePages50(benchmark::State& state) {
    CourseBenchEnv& env = courseEnv();
    bench::PlainCurlPages curl(env.service.caPath());
    if (!curl.available()) {
        state.SkipWithError("libcurl not found");
        return;
    }
    // The URLs are made before the loop, so building them is not part of the measured time.
    QList<QByteArray> urls;
    for (int page = 1; page <= kCoursePages; ++page) {
        urls.append(env.service.url(CourseBenchEnv::pagePath(page)).toUtf8());
    }
    for (auto _ : state) {
        Json items = Json::array();
        const bool fetched = curl.fetch(urls, [&](const std::string& body) {
            // Not const, so that the items can be moved into the result instead of copied; what is
            // left of the page is freed when the callback returns.
            Json page = Json::parse(body);
            for (Json& item : page["data"]["content"]) {
                items.push_back(std::move(item));
            }
        });
        // The message tells a failed transfer from pages that arrived but did not add up to 5,000
        // items.
        if (!fetched || items.size() != std::size_t(kCoursePages * kCoursePageSize)) {
            state.SkipWithError(fetched ? "wrong number of submissions" : "curl request failed");
            break;
        }
    }
}

// About 30,000 characters of markdown: headings, paragraphs and lists.
QString courseSummaryMarkdown() {
    QString markdown;
    int section = 0;
    // Whole sections are added until the text is long enough, and the cut below brings it to
    // exactly 30,000 UTF-16 units, so the last section may stop in the middle of a sentence. The
    // text is the same on each call, which lets the poster benchmarks be compared.
    while (markdown.size() < kSummaryCharacters) {
        ++section;
        markdown += QStringLiteral("## 第 %1 周\n\n").arg(section);
        markdown += QStringLiteral("这一周的练习以**呼吸**为主，每天早晨二十分钟，晚上十分钟。大多数日子按时完成，"
                                   "有两天因为出差缩短了时间，但仍然记录了感受。整体来看，注意力更容易回到当下。\n\n");
        markdown += QStringLiteral("- 完成打卡 6 次\n- 作业提交 1 次，得分 8 分\n- 与同伴讨论 2 次\n\n");
        markdown += QStringLiteral("The practice of this week focused on breathing and on returning to the present "
                                   "moment whenever the mind wandered away.\n\n");
    }
    return markdown.left(kSummaryCharacters);
}

void BM_CoursePoster_DocumentAndFirstPage(benchmark::State& state) {
    const QString markdown = courseSummaryMarkdown();
    // One canvas serves all rounds, so allocating the image is not timed.
    QImage canvas(int(SummaryPosterDocument::canvasWidth), int(SummaryPosterDocument::canvasHeight), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Made anew in each round because laying out the markdown is part of what is measured. The
        // painter is declared after it and so finishes before the document is destroyed.
        const SummaryPosterDocument document(QStringLiteral("2026 春季 练习总结"), QStringLiteral("正念入门 · 第一阶"),
                                             markdown, {});
        QPainter painter(&canvas);
        document.paint(painter, 0, QString(), QImage());
        benchmark::DoNotOptimize(document.pages());
    }
}

// The plain text of the same summary in one QTextLayout of the same column, its first page painted.
void BM_QTextLayout_SummaryFirstPage(benchmark::State& state) {
    // Built once, only to obtain the text; its layout falls outside the measured loop.
    const SummaryPosterDocument reference(QStringLiteral("2026 春季 练习总结"), QStringLiteral("正念入门 · 第一阶"),
                                          courseSummaryMarkdown(), {});
    const QString text = reference.plainText();
    // Has to come before the font is used: QFont holds just a family name, and Qt quietly
    // substitutes another family when that name is not registered.
    ensureShareFontFamily();
    QFont font(QString::fromLatin1(shareFontFamily));
    font.setPixelSize(18);
    QImage canvas(int(SummaryPosterDocument::canvasWidth), int(SummaryPosterDocument::canvasHeight), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        double y = 0;
        // An invalid line marks the end of the text. The width must be set before the next
        // createLine, since it decides how much text the line takes, and before height is read for
        // the next position. All lines are laid out, also those far below the first page.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(SummaryPosterDocument::columnWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        QPainter painter(&canvas);
        painter.fillRect(canvas.rect(), Qt::white);
        // The rectangle of the first page is both the painter's clip and the limit given to draw,
        // so lines further down cost no painting.
        const QRectF page(SummaryPosterDocument::columnLeft, SummaryPosterDocument::textTop,
                          SummaryPosterDocument::columnWidth, SummaryPosterDocument::textHeight);
        painter.setClipRect(page);
        layout.draw(&painter, QPointF(SummaryPosterDocument::columnLeft, SummaryPosterDocument::textTop), {}, page);
        benchmark::DoNotOptimize(y);
    }
}

// Every page of the poster painted in turn; "slowest_ms" is the slowest turn.
void BM_CoursePoster_PageTurns(benchmark::State& state) {
    // Built outside the loop, so the turns measure painting alone and not the layout.
    const SummaryPosterDocument document(QStringLiteral("2026 春季 练习总结"), QStringLiteral("正念入门 · 第一阶"),
                                         courseSummaryMarkdown(), {});
    QImage canvas(int(SummaryPosterDocument::canvasWidth), int(SummaryPosterDocument::canvasHeight), QImage::Format_ARGB32_Premultiplied);
    // Not reset between rounds: it keeps the worst single turn of the whole run, where an average
    // would hide one slow page.
    double slowest = 0;
    for (auto _ : state) {
        for (int page = 0; page < document.pages(); ++page) {
            QElapsedTimer turn;
            turn.start();
            QPainter painter(&canvas);
            document.paint(painter, page, QString(), QImage());
            // Ends the painting before the clock is read, so work finished at the end of the
            // painter counts towards the turn.
            painter.end();
            slowest = std::max(slowest, turn.nsecsElapsed() / 1e6);
        }
    }
    state.counters["pages"] = document.pages();
    state.counters["slowest_ms"] = slowest;
}

}  // namespace

// These runs use the library's default, which chooses the number of rounds by CPU time. The
// wall-clock column is printed as well and is the one that includes waiting for the service.
BENCHMARK(BM_Courses_AllPages5000Submissions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserApi_CoursePages50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_CoursePages50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoursePoster_DocumentAndFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextLayout_SummaryFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoursePoster_PageTurns)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Must precede QApplication, which loads the platform plugin in its constructor. The
    // application object is needed even without a window, because fonts and text layout depend on
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Runs after QApplication has taken its own options out of argc and argv, and takes the
    // benchmark flags from what remains.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
