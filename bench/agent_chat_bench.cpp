// The chat page's turn list offscreen: a conversation of 200 markdown turns
// opened at its end (the list built, laid out, scrolled to the last turn and
// painted), beside a bare QListView of the same 200 texts, in the same run;
// then 2,000 "message" events streamed into the last bubble, each one a new
// value of the turn handed to the list as the chat page does, followed by the
// event loop's turn and a paint. The streaming case reports the longest UI
// step ("max_step_ms") and the mean ("mean_step_ms"); the goals are no step
// over 16 ms, and an opening within 1.5x of the bare list.
#include "core/di/provider.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "features/agent_center/presentation/widgets/agent_chat_message_list.h"
#include "features/profile/application/profile_providers.h"
#include "tests/support/async.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace verdane {
namespace {

// The two chat cases build their turns with chatBenchTurns, open them through openChat and paint
// with chatBenchFrame, which brings layout and painting inside the measured time. The bare list
// shares chatBenchWindow and chatBenchFrame but gets no provider container. Each chat case makes
// its own container and disposes of it only after the window using it is gone. No event loop ever
// runs, so each case delivers posted work and deferred deletions itself.
constexpr int kChatTurns = 200;
constexpr int kStreamedEvents = 2000;

// Created on first use and kept until the process exits, so every container in the run works on
// the same directory.
QTemporaryDir& chatBenchScratch() {
    static QTemporaryDir dir;
    return dir;
}

// Even turns are plain questions and odd ones Markdown with emphasis, a numbered list and a quote:
// 4 gives "step 2", 7 gives "Turn 7".
QString chatBenchText(int i) {
    if (i % 2 == 0) {
        return QStringLiteral("How do I keep going with step %1 when the week gets busy?").arg(i / 2);
    }
    return QStringLiteral("Keep it **small**: pick one step for today.\n\n"
                          "1. Write down what you did, in one line.\n"
                          "2. Note *one* thing that went well.\n"
                          "3. Choose tomorrow's step before you sleep.\n\n"
                          "> Turn %1: a little, often, goes further than a lot, rarely.")
        .arg(i);
}

ChatBubbleParams chatBenchTurn(int i, QString content) {
    ChatUiMessage turn;
    // Padded to four digits, so 7 becomes "m0007". The id depends on the index alone, so the
    // streamed turn keeps its id while its content grows.
    turn.id = QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0'));
    // Odd turns are the assistant's, which makes the last one, 199, the answer that the streaming
    // case extends.
    turn.role = i % 2 == 0 ? QStringLiteral("USER") : QStringLiteral("ASSISTANT");
    turn.content = std::move(content);
    turn.createdAt = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000LL + qint64(i) * 60'000, Qt::UTC);
    return {.turn = std::move(turn),
            .agentCode = QStringLiteral("coach"),
            .senderName = i % 2 == 0 ? QStringLiteral("Me") : QStringLiteral("Coach")};
}

std::vector<ChatBubbleParams> chatBenchTurns() {
    std::vector<ChatBubbleParams> turns;
    turns.reserve(kChatTurns);
    for (int i = 0; i < kChatTurns; ++i) {
        turns.push_back(chatBenchTurn(i, chatBenchText(i)));
    }
    return turns;
}

std::unique_ptr<ProviderContainer> chatBenchContainer() {
    // The environment is set before the preferences store opens, and the store is awaited because
    // its override needs a finished value.
    qputenv("VERDANE_HOME", chatBenchScratch().path().toUtf8());
    qputenv("VERDANE_API_ORIGIN", "https://127.0.0.1:9");
    qputenv("VERDANE_MEDIA_ORIGIN", "https://127.0.0.1:9");
    auto prefs = test::await(PreferencesStore::open());
    // The user's avatar in their bubbles shows no picture: nobody signs in here.
    return std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        sharedPreferencesProvider.overrideWithValue(prefs),
        currentUserAvatarUrlProvider.overrideWithValue(
            std::make_shared<StateController<std::optional<QString>>>(std::nullopt))});
}

// The returned window owns content, which the layout reparents to it, so callers' raw pointers die
// with the window. A null container is allowed and skips the provider setup.
std::unique_ptr<QWidget> chatBenchWindow(QWidget* content, ProviderContainer* container) {
    auto window = std::make_unique<QWidget>();
    AppTheme::apply(window.get(), AppThemeFactory::build(AppThemePreset::classicLight));
    window->setLocale(QLocale(QLocale::English));
    if (container) {
        setAppProviderContainer(window.get(), container);
    }
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window->resize(720, 900);
    return window;
}

// Paints the window now, as the next frame would.
void chatBenchFrame(QWidget& window) {
    // Posted layout work has to run before the paint, or the frame would show the old geometry.
    // repaint() paints at once, where update() would only schedule it beyond the caller's timing.
    QCoreApplication::processEvents();
    window.repaint();
}

// list is borrowed from window and must not be used after window is reset.
struct OpenedChat {
    std::unique_ptr<QWidget> window;
    AgentChatMessageList* list = nullptr;
};

// The window is shown before the turns arrive, and the jump comes after them, since an empty list
// has no end to reach. turns is taken by value: one case moves its vector in, the other passes a
// copy and goes on editing its own.
OpenedChat openChat(ProviderContainer& container, std::vector<ChatBubbleParams> turns) {
    OpenedChat opened;
    opened.list = new AgentChatMessageList(container);
    opened.window = chatBenchWindow(opened.list, &container);
    opened.window->show();
    opened.list->setTurns(std::move(turns));
    opened.list->jumpToEnd();
    chatBenchFrame(*opened.window);
    return opened;
}

void BM_AgentChat_Open200MarkdownTurns(benchmark::State& state) {
    auto container = chatBenchContainer();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ChatBubbleParams> turns = chatBenchTurns();
        state.ResumeTiming();
        OpenedChat opened = openChat(*container, std::move(turns));
        // Without a built bubble the timing would describe an empty list, so the case reports an
        // error instead.
        if (opened.list->builtCount() == 0) {
            state.SkipWithError("no bubble was built");
            break;
        }
        state.PauseTiming();
        opened = {};
        // processEvents() does not deliver deferred deletions outside an event loop, so they are
        // flushed here, untimed, before the next opening.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    container->dispose();
}

void BM_QListView_Open200Texts(benchmark::State& state) {
    QStringList texts;
    for (int i = 0; i < kChatTurns; ++i) {
        texts.append(chatBenchText(i));
    }
    for (auto _ : state) {
        auto* view = new QListView;
        view->setWordWrap(true);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // The model is the view's child, so resetting the window frees both.
        auto* model = new QStringListModel(texts, view);
        view->setModel(model);
        std::unique_ptr<QWidget> window = chatBenchWindow(view, nullptr);
        window->show();
        view->scrollToBottom();
        chatBenchFrame(*window);
        state.PauseTiming();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_AgentChat_Stream2000MessageEvents(benchmark::State& state) {
    auto container = chatBenchContainer();
    double longest = 0;
    double total = 0;
    int steps = 0;
    for (auto _ : state) {
        std::vector<ChatBubbleParams> turns = chatBenchTurns();
        // The last bubble starts empty and pending, and the earlier 199 turns never change.
        turns.back().turn.content.clear();
        turns.back().turn.pending = true;
        OpenedChat opened = openChat(*container, turns);
        QString streamed;
        for (int event = 0; event < kStreamedEvents; ++event) {
            QElapsedTimer step;
            step.start();
            // Every 40th event is a paragraph break: events 39, 79 and so on to 1999, making 50
            // breaks and 1,950 words.
            streamed += event % 40 == 39 ? QStringLiteral("\n\n") : QStringLiteral(" word%1").arg(event);
            turns.back().turn.content = streamed;
            // The full list is handed over each time, so a step's time includes whatever setTurns
            // does with the 199 unchanged turns.
            opened.list->setTurns(turns);
            // Jumps only when the grown bubble has pushed the end out of view.
            if (opened.list->distanceToEnd() > 0) {
                opened.list->jumpToEnd();
            }
            chatBenchFrame(*opened.window);
            const double ms = double(step.nsecsElapsed()) / 1e6;
            longest = std::max(longest, ms);
            total += ms;
            ++steps;
        }
        state.PauseTiming();
        opened = {};
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // Both counters cover the steps alone, while the benchmark's own time also includes building
    // the turns and opening the chat.
    state.counters["max_step_ms"] = longest;
    state.counters["mean_step_ms"] = steps ? total / steps : 0;
    container->dispose();
}

}  // namespace
}  // namespace verdane

BENCHMARK(verdane::BM_AgentChat_Open200MarkdownTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(verdane::BM_QListView_Open200Texts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
// One iteration already yields 2,000 measured steps.
BENCHMARK(verdane::BM_AgentChat_Stream2000MessageEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
