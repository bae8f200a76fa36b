// The inbox of 2,000 notifications and 500 message threads, beside the plain
// way of doing the same in one run:
// - mergeMessageInbox of the records the inbox page holds (decoded once when
//   their page arrived), the rows as list entries and
//   PagedListModel::replaceFrom into a PagedListView (the page's steps on
//   every redraw), beside std::sort of the same records' rows by (unread,
//   newest) into a QStringListModel on a bare QListView (goal: at most 1.5x);
// - the same from the service's answers: the records decoded from them and
//   merged into the list, beside the plain rows read from the answers, sorted
//   and listed;
// - the same list scrolled from top to bottom, one viewport a frame, its rows
//   painted by the inbox page's row painter, beside the bare QListView
//   painting its text rows, scrolled by pixel as well; "max_frame_ms" is the
//   longest frame (goal: none over 16 ms), "max_frame_cpu_ms" the most
//   processor time one frame took, without what a loaded machine gave others.
#include "core/json/json.h"
#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "features/messages/domain/message_inbox.h"
#include "features/messages/presentation/pages/notifications_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>

namespace {

using namespace verdane;

constexpr int kNotifications = 2000;
constexpr int kThreads = 500;
constexpr qint64 kStart = 1'765'000'000'000;

struct InboxRecords {
    std::vector<Json> notifications;
    std::vector<Json> threads;
};

// One notice in four points at a thread; one record in five is unread.
const InboxRecords& benchRecords() {
    static const InboxRecords records = [] {
        InboxRecords made;
        for (int i = 0; i < kNotifications; ++i) {
            const bool toThread = i % 4 == 0;
            made.notifications.push_back(Json{
                {"notificationId", "n" + std::to_string(i)},
                {"title", toThread ? "新回复" : "练习提醒"},
                {"message", "你的练习记录已经更新，点击查看详情。"},
                {"targetType", toThread ? "MESSAGE_THREAD" : "AI_INVOCATION"},
                {"targetId", toThread ? "t" + std::to_string(i % kThreads) : "inv-" + std::to_string(i)},
                {"createdAt", kStart + qint64(i) * 60'000},
                {"readAt", i % 5 == 0 ? Json() : Json(kStart + qint64(i) * 60'000 + 1000)}});
        }
        for (int i = 0; i < kThreads; ++i) {
            made.threads.push_back(Json{{"threadId", "t" + std::to_string(i)},
                                        {"subject", "同步问题 " + std::to_string(i)},
                                        {"status", i % 7 == 0 ? "CLOSED" : "OPEN"},
                                        {"unreadCount", i % 5 == 0 ? 1 : 0},
                                        {"updatedAt", kStart + qint64(i) * 90'000}});
        }
        return made;
    }();
    return records;
}

struct InboxDecoded {
    std::vector<InboxNotification> notifications;
    std::vector<InboxThread> threads;
};

// The records as the inbox page holds them: decoded from (and taking) the answers' elements.
InboxDecoded decoded(InboxRecords records) {
    InboxDecoded made;
    made.notifications.reserve(records.notifications.size());
    for (Json& notification : records.notifications) {
        made.notifications.emplace_back(std::move(notification));
    }
    made.threads.reserve(records.threads.size());
    for (Json& thread : records.threads) {
        made.threads.emplace_back(std::move(thread));
    }
    return made;
}

const InboxDecoded& benchDecoded() {
    static const InboxDecoded records = decoded(benchRecords());
    return records;
}

struct RawRow {
    QString text;
    bool unread;
    qint64 time;
};

// The raw side: the same records as flat rows, sorted the same way.
std::vector<RawRow> rawRows(const InboxDecoded& records) {
    std::vector<RawRow> rows;
    rows.reserve(records.notifications.size() + records.threads.size());
    for (const InboxNotification& notification : records.notifications) {
        rows.push_back({notification.title, notification.unread, notification.createdAt});
    }
    for (const InboxThread& thread : records.threads) {
        rows.push_back({thread.subject, thread.unread, thread.updatedAt.value_or(0)});
    }
    return rows;
}

// The same from the answers' elements.
std::vector<RawRow> rawRows(const InboxRecords& records) {
    std::vector<RawRow> rows;
    rows.reserve(records.notifications.size() + records.threads.size());
    for (const Json& notification : records.notifications) {
        rows.push_back({json::toQt(notification["title"].get<std::string>()), notification["readAt"].is_null(),
                        notification["createdAt"].get<qint64>()});
    }
    for (const Json& thread : records.threads) {
        rows.push_back({json::toQt(thread["subject"].get<std::string>()), thread["unreadCount"].get<int>() > 0,
                        thread["updatedAt"].get<qint64>()});
    }
    return rows;
}

// The inbox page's list: the view, its model and its painted, sized rows.
struct VerdaneInboxList {
    VerdaneInboxList() {
        model = new PagedListModel(
            0,
            [](const std::any& a, const std::any& b) {
                return sameInboxRow(inboxEntryItem(a), inboxEntryItem(b));
            },
            &view);
        view.setModel(model);
        delegate = new PagedListDelegate(model, &view);
        view.setItemDelegate(delegate);
        delegate->setPainter(inboxRowPainter(&view, [](const MessageInboxItem&) {}));
        view.resize(800, 900);
        view.show();
    }
    void fill(const InboxDecoded& records) {
        model->replaceFrom(0, messageInboxEntries(mergeMessageInbox(records.notifications, records.threads)));
    }
    PagedListView view;
    PagedListModel* model;
    PagedListDelegate* delegate;
};

struct RawInboxList {
    RawInboxList() {
        view.setModel(&model);
        view.setUniformItemSizes(true);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);  // scrolled as far a frame as the inbox
        view.resize(800, 900);
        view.show();
    }
    template <typename Records>
    void fill(const Records& records) {
        std::vector<RawRow> rows = rawRows(records);
        std::sort(rows.begin(), rows.end(), [](const RawRow& a, const RawRow& b) {
            return a.unread != b.unread ? a.unread : a.time > b.time;
        });
        QStringList texts;
        texts.reserve(int(rows.size()));
        for (const RawRow& row : rows) {
            texts.push_back(row.text);
        }
        model.setStringList(texts);
    }
    QListView view;
    QStringListModel model;
};

constexpr double kVerdaneRows = kNotifications - kNotifications / 4 + kThreads;
constexpr double kRawRows = kNotifications + kThreads;

// Lists `records` into a fresh list each round; only the filling is timed.
template <typename List, typename Records>
void fillRounds(benchmark::State& state, const Records& records, double rows) {
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<List>();
        state.ResumeTiming();
        list->fill(records);
        benchmark::DoNotOptimize(list->model);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void BM_Verdane_MergeIntoPagedList(benchmark::State& state) {
    fillRounds<VerdaneInboxList>(state, benchDecoded(), kVerdaneRows);
}

void BM_Raw_SortIntoListView(benchmark::State& state) { fillRounds<RawInboxList>(state, benchDecoded(), kRawRows); }

// Decoding takes the answers' elements, as the page does, so each round decodes a fresh copy.
void BM_Verdane_DecodeAndMergeIntoPagedList(benchmark::State& state) {
    std::optional<InboxRecords> answers;
    std::optional<InboxDecoded> records;
    for (auto _ : state) {
        state.PauseTiming();
        answers.emplace(benchRecords());
        auto list = std::make_unique<VerdaneInboxList>();
        state.ResumeTiming();
        records.emplace(decoded(std::move(*answers)));
        list->fill(*records);
        benchmark::DoNotOptimize(list->model);
        state.PauseTiming();
        list.reset();
        records.reset();
        answers.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kVerdaneRows;
}

void BM_Raw_SortAnswersIntoListView(benchmark::State& state) {
    fillRounds<RawInboxList>(state, benchRecords(), kRawRows);
}

// The calling thread's processor time so far, in milliseconds: a frame's
// work apart from the time the loaded machine gave to others.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One viewport a frame from top to bottom; each frame's posted work and paint
// run in it. "max_frame_cpu_ms" is the longest frame's own processor time.
template <typename View>
void scrollFrames(benchmark::State& state, View& view) {
    double longest = 0;
    double longestCpu = 0;
    double total = 0;
    int frames = 0;
    for (auto _ : state) {
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(0);
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        while (bar->value() < bar->maximum()) {
            timer.start();
            const double cpuStart = threadCpuMs();
            bar->setValue(bar->value() + view.viewport()->height());
            QCoreApplication::processEvents();
            view.viewport()->repaint();
            const double ms = timer.nsecsElapsed() / 1e6;
            longest = std::max(longest, ms);
            longestCpu = std::max(longestCpu, threadCpuMs() - cpuStart);
            total += ms;
            ++frames;
        }
    }
    state.counters["max_frame_ms"] = longest;
    state.counters["max_frame_cpu_ms"] = longestCpu;
    state.counters["mean_frame_ms"] = frames ? total / frames : 0;
    state.counters["frames"] = frames;
}

void BM_Verdane_ScrollPagedList(benchmark::State& state) {
    VerdaneInboxList list;
    list.fill(benchDecoded());
    QCoreApplication::processEvents();
    scrollFrames(state, list.view);
}

void BM_Raw_ScrollListView(benchmark::State& state) {
    RawInboxList list;
    list.fill(benchDecoded());
    QCoreApplication::processEvents();
    scrollFrames(state, list.view);
}

}  // namespace

BENCHMARK(BM_Verdane_MergeIntoPagedList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Raw_SortIntoListView)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Verdane_DecodeAndMergeIntoPagedList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Raw_SortAnswersIntoListView)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Verdane_ScrollPagedList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Raw_ScrollListView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
