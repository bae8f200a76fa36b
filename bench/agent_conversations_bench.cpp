// The agent centre's conversations tab with 1,000 conversations (50 pages of
// 20 from the test service), beside a bare QListView of the same titles, in
// one run: once every page is loaded, each case scrolls its list from top to
// bottom, one viewport a frame (the frame's posted work, the cards that come
// into view and the paint), in the same phone-sized window. Each reports
// "max_frame_ms" (goal: none over 16 ms) and the time of one whole scroll
// (goal: at most 1.5x the bare list). The bare list runs twice: with its own
// text rows, and with rows as high as the tab's cards, so that it scrolls the
// same distance in as many frames as the tab.
#include "bench/bench_signed_in_app.h"
#include "bench/scroll_frames.h"
#include "core/theme/app_scope.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_provider_waits.h"
#include "features/agent_center/application/conversation_paging.h"
#include "features/agent_center/presentation/pages/conversation_list_view.h"
#include "features/agent_center/presentation/pages/conversations_tab.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QStyledItemDelegate>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace verdane;

constexpr int kConversations = 1000;

// The height of the tab's first card, measured by the tab's case for the bare list's same-height rows.
int shownCardHeight = 0;

// The bare list's rows at a fixed height.
class FixedRowHeight : public QStyledItemDelegate {
public:
    FixedRowHeight(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

std::string conversationTitle(int index) { return "Talk " + std::to_string(index) + " about a small daily step"; }

struct ConversationsBenchEnv {
    ConversationsBenchEnv() : app({}, {.signIn = QStringLiteral("u1")}) {
        // The service makes the account's catalogue on its first request; the conversations join it.
        test::await(readSettled(app.container(), aiBillingOverviewProvider));
        Json document = app.service().state(QStringLiteral("ai_agents"));
        Json list = Json::array();
        for (int i = 0; i < kConversations; ++i) {
            const std::string id = "c" + std::to_string(i);
            list.push_back(Json{{"conversationId", id},
                                {"agentCode", "coach"},
                                {"title", conversationTitle(i)},
                                {"status", "ACTIVE"},
                                {"messages",
                                 {Json{{"messageId", id + "-u"}, {"role", "USER"}, {"content", "How do I start?"}, {"sequenceNo", 1}},
                                  Json{{"messageId", id + "-a"}, {"role", "ASSISTANT"},
                                       {"content", "Begin with one small step."}, {"sequenceNo", 2}}}}});
        }
        document["u1"]["conversations"] = std::move(list);
        app.service().setState(QStringLiteral("ai_agents"), std::move(document));
    }

    bench::BenchSignedInApp app;
};

ConversationsBenchEnv& conversationsEnv() {
    static ConversationsBenchEnv instance;
    return instance;
}

void BM_Verdane_ConversationsTabScroll(benchmark::State& state) {
    ConversationsBenchEnv& env = conversationsEnv();
    auto* tab = new ConversationsTab(env.app.container());
    std::unique_ptr<QWidget> window = bench::scrollBenchWindow(tab);
    setAppProviderContainer(window.get(), &env.app.container());
    window->show();
    // Every page loaded first: the list asks for the next one near its end.
    PagedListView* view = tab->list()->view();
    const bool loaded = test::spinUntil(
        [&] {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            const MergedConversations& shown = tab->list()->paging()->view();
            return shown.filtered.size() == kConversations && !shown.hasMore && !shown.loadingMore;
        },
        60000);
    if (!loaded) {
        state.SkipWithError("the conversations did not load");
        return;
    }
    shownCardHeight = view->visualRect(view->model()->index(0, 0)).height();
    bench::ScrollFrames frames;
    for (auto _ : state) {
        frames = bench::scrollToEnd(*view, view->viewport()->height());
    }
    bench::reportScrollFrames(state, frames);
    state.counters["pages"] = tab->list()->paging()->pageCount();
    state.counters["row_height"] = shownCardHeight;
}

// state.range(0): 0 for the list's own rows, 1 for rows as high as the tab's cards.
void BM_Raw_QListViewScroll(benchmark::State& state) {
    const bool cardHeight = state.range(0) == 1;
    if (cardHeight && shownCardHeight <= 0) {
        state.SkipWithError("the tab's case measures the card height first");
        return;
    }
    QStringList rows;
    for (int i = 0; i < kConversations; ++i) {
        rows.push_back(QString::fromStdString(conversationTitle(i)) + QStringLiteral("\nCoach"));
    }
    auto* view = new QListView;
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* model = new QStringListModel(rows, view);
    view->setModel(model);
    if (cardHeight) {
        view->setItemDelegate(new FixedRowHeight(shownCardHeight, view));
    }
    std::unique_ptr<QWidget> window = bench::scrollBenchWindow(view);
    window->show();
    QCoreApplication::processEvents();
    bench::ScrollFrames frames;
    for (auto _ : state) {
        frames = bench::scrollToEnd(*view, view->viewport()->height());
    }
    bench::reportScrollFrames(state, frames);
    state.counters["row_height"] = view->visualRect(model->index(0, 0)).height();
}

}  // namespace

BENCHMARK(BM_Verdane_ConversationsTabScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Raw_QListViewScroll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
