#pragma once
// The pages of one paged walk, read a few ahead of the page being checked:
// while the walk checks page n, the reads of the next pages are already under
// way, so a long list costs about one round trip per `depth` pages instead of
// one per page. Pages come out in order, each exactly as its read ended (a
// failure included), and only pages the walk allowed are asked for. A walk
// that stops early drains the reads still under way before it ends, so no read
// outlives it and none of their answers is used.
#include <QCoroTask>
#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>

namespace verdane {

template <typename Page>
class PageReadAhead {
public:
    using Read = std::function<QCoro::Task<Page>(qint64 page)>;

    // `read` starts the read of one page (numbered from 1); at most `depth` reads run at once.
    PageReadAhead(Read read, int depth) : read_(std::move(read)), depth_(std::max(1, depth)) {}
    PageReadAhead(const PageReadAhead&) = delete;
    PageReadAhead& operator=(const PageReadAhead&) = delete;

    // The walk may go on to page `last`: the pages after those asked for so
    // far start, up to it, while fewer than `depth` reads are under way.
    void allowThrough(qint64 last) {
        allowed_ = std::max(allowed_, last);
        topUp();
    }

    // The read of the next page in order, started now when it had not been yet.
    QCoro::Task<Page> next() {
        allowed_ = std::max(allowed_, handedOut_ + 1);
        topUp();
        ++handedOut_;
        QCoro::Task<Page> reading = std::move(under_.front());
        under_.pop_front();
        return reading;
    }

    // Waits for the reads still under way and drops what they give.
    QCoro::Task<> drain() {
        while (!under_.empty()) {
            QCoro::Task<Page> reading = std::move(under_.front());
            under_.pop_front();
            try {
                co_await std::move(reading);
            } catch (...) {
            }
        }
    }

private:
    void topUp() {
        while (asked_ < allowed_ && qsizetype(under_.size()) < depth_) {
            ++asked_;
            under_.push_back(read_(asked_));
        }
    }

    Read read_;
    int depth_;
    qint64 asked_ = 0;
    qint64 allowed_ = 0;
    qint64 handedOut_ = 0;
    std::deque<QCoro::Task<Page>> under_;
};

}  // namespace verdane
