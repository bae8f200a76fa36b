#pragma once
// The pages of one paged walk, read a few ahead of the page being checked:
// while the walk checks page n, the reads of the next pages are already under
// way, so a long list costs about one round trip per `depth` pages instead of
// one per page. A read that ends starts the next page at once, so `depth`
// reads stay under way however the answers arrive, and a slow page does not
// hold back the ones after it. Pages come out in order, each exactly as its
// read ended (a failure included), and only pages the walk allowed are asked
// for. A walk that stops early drains the reads still under way before it
// ends, so no read outlives it and none of their answers is used.
#include <QCoroTask>
#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace verdane {

template <typename Page>
class PageReadAhead {
public:
    using Read = std::function<QCoro::Task<Page>(qint64 page)>;

    // `read` starts the read of one page (numbered from 1). At most `depth`
    // reads run at once, and the pages asked for span at most `window` pages
    // (`depth` when not given) from the last one the walk took, that one
    // included: a window wider than the depth lets the reads go on past a
    // slow page.
    PageReadAhead(Read read, int depth, int window = 0)
        : state_(std::make_shared<State>(std::move(read), std::max(1, depth),
                                         std::max(std::max(1, depth), window))) {}
    PageReadAhead(const PageReadAhead&) = delete;
    PageReadAhead& operator=(const PageReadAhead&) = delete;

    // The walk may go on to page `last`: the pages after those asked for so
    // far start, up to it, as the limits allow.
    void allowThrough(qint64 last) {
        state_->allowed = std::max(state_->allowed, last);
        state_->topUp();
    }

    // The read of the next page in order, started now when it had not been yet.
    QCoro::Task<Page> next() {
        State& state = *state_;
        state.allowed = std::max(state.allowed, state.handedOut + 1);
        if (state.under.empty()) {
            // The page the walk waits for starts whatever the limits say.
            state.start();
        }
        ++state.handedOut;
        QCoro::Task<Page> reading = std::move(state.under.front());
        state.under.pop_front();
        state.topUp();
        return reading;
    }

    // No page starts from now on; the reads under way go on to their end.
    void stop() { state_->allowed = state_->asked; }

    // Stops, then waits for the reads still under way and drops what they give.
    QCoro::Task<> drain() {
        const std::shared_ptr<State> state = state_;
        stop();
        while (!state->under.empty()) {
            QCoro::Task<Page> reading = std::move(state->under.front());
            state->under.pop_front();
            try {
                co_await std::move(reading);
            } catch (...) {
            }
        }
    }

private:
    // Shared with the reads under way, which start the next ones as they end.
    struct State : std::enable_shared_from_this<State> {
        State(Read r, int d, int w) : read(std::move(r)), depth(d), window(w) {}

        void topUp() {
            if (toppingUp) {
                return;  // a read that ended at once, inside start(): the loop below goes on
            }
            toppingUp = true;
            while (asked < allowed && running < depth && asked - handedOut < window - 1) {
                start();
            }
            toppingUp = false;
        }

        // The slot is in place before the read starts, so that a read ending
        // at once, which starts the pages after it, leaves them behind it.
        void start() {
            ++asked;
            ++running;
            under.emplace_back();
            QCoro::Task<Page>& slot = under.back();
            slot = tracked(this->weak_from_this(), read(asked));
        }

        Read read;
        int depth;
        int window;
        qint64 asked = 0;
        qint64 allowed = 0;
        qint64 handedOut = 0;
        int running = 0;
        bool toppingUp = false;
        // Started and not yet taken by the walk, in page order.
        std::deque<QCoro::Task<Page>> under;
    };

    // One read; its end lets the next page start before the walk sees this one.
    static QCoro::Task<Page> tracked(std::weak_ptr<State> watched, QCoro::Task<Page> reading) {
        try {
            Page page = co_await std::move(reading);
            ended(watched);
            co_return page;
        } catch (...) {
            ended(watched);
            throw;
        }
    }

    static void ended(const std::weak_ptr<State>& watched) {
        if (const std::shared_ptr<State> state = watched.lock()) {
            --state->running;
            state->topUp();
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace verdane
