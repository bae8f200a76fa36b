// The paged read-ahead over reads the test ends by hand: a slow page does not
// hold back the reads after it, pages come out in order with their failures,
// nothing past what the walk allowed is asked for, and a drain waits for the
// reads under way without starting new ones.
#include "core/utils/page_read_ahead.h"
#include "tests/support/async.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <vector>

namespace verdane::test {
namespace {

// The pages' reads: each ends once the test answers its page (at once when
// `answerAtOnce`), failing when its page is in `failing`.
class PageSource : public QObject {
    Q_OBJECT
public:
    // Lets the page's read end, and the reads it starts begin, before it returns.
    void answer(qint64 page) {
        answered.insert(page);
        Q_EMIT changed();
        QCoreApplication::processEvents();
    }

    bool answerAtOnce = false;
    std::set<qint64> answered;
    std::set<qint64> failing;
    std::vector<qint64> started;
    int running = 0;
    int mostRunning = 0;

Q_SIGNALS:
    void changed();
};

QCoro::Task<qint64> readPage(QPointer<PageSource> source, qint64 page) {
    source->started.push_back(page);
    source->mostRunning = std::max(source->mostRunning, ++source->running);
    while (source && !source->answerAtOnce && !source->answered.contains(page)) {
        auto changing = qCoro(source.data(), &PageSource::changed);
        co_await std::move(changing);
    }
    if (!source) {
        throw std::runtime_error("source gone");
    }
    --source->running;
    if (source->failing.contains(page)) {
        throw std::runtime_error("page " + std::to_string(page) + " failed");
    }
    co_return page * 10;
}

PageReadAhead<qint64>::Read readsOf(PageSource& source) {
    QPointer<PageSource> watched = &source;
    return [watched](qint64 page) { return readPage(watched, page); };
}

TEST(PageReadAheadTest, ReadsStayUnderWayPastASlowPage) {
    PageSource source;
    PageReadAhead<qint64> ahead(readsOf(source), 2, 4);
    ahead.allowThrough(8);
    EXPECT_EQ(source.started, (std::vector<qint64>{1, 2}));

    // Page 1 is slow: page 2's end starts page 3 while page 1 is still read.
    source.answer(2);
    EXPECT_EQ(source.started, (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(source.running, 2);
    // The window ends three pages past the last one taken (none yet).
    source.answer(3);
    EXPECT_EQ(source.started, (std::vector<qint64>{1, 2, 3}));

    auto first = ahead.next();
    EXPECT_EQ(source.started, (std::vector<qint64>{1, 2, 3, 4}));
    source.answer(1);
    EXPECT_EQ(await(std::move(first)), 10);
    for (qint64 page = 2; page <= 8; ++page) {
        auto reading = ahead.next();
        source.answer(page);
        EXPECT_EQ(await(std::move(reading)), page * 10);
    }
    EXPECT_EQ(source.started, (std::vector<qint64>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_LE(source.mostRunning, 2);
}

TEST(PageReadAheadTest, PagesComeOutInOrderWithTheirFailuresAndNothingPastWhatWasAllowed) {
    const struct {
        const char* name;
        int depth;
        int window;
        bool answerAtOnce;
    } cases[] = {
        {"one at a time", 1, 1, false},
        {"depth only", 3, 0, false},
        {"window past the depth", 2, 5, false},
        {"reads that end as they start", 3, 6, true},
    };
    for (const auto& c : cases) {
        PageSource source;
        source.answerAtOnce = c.answerAtOnce;
        source.failing = {3};
        PageReadAhead<qint64> ahead(readsOf(source), c.depth, c.window);
        std::vector<qint64> values;
        std::vector<qint64> failed;
        for (qint64 page = 1; page <= 5; ++page) {
            if (page == 2) {
                ahead.allowThrough(5);
            }
            auto reading = ahead.next();
            // Answered last first, so that pages end out of order.
            for (qint64 later = 5; later >= page; --later) {
                source.answer(later);
            }
            try {
                values.push_back(await(std::move(reading)));
            } catch (const std::runtime_error&) {
                failed.push_back(page);
            }
        }
        EXPECT_EQ(values, (std::vector<qint64>{10, 20, 40, 50})) << c.name;
        EXPECT_EQ(failed, std::vector<qint64>{3}) << c.name;
        std::vector<qint64> asked = source.started;
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, (std::vector<qint64>{1, 2, 3, 4, 5})) << c.name << ": each page once, none past 5";
        EXPECT_LE(source.mostRunning, std::max(c.depth, 1)) << c.name;
    }
}

TEST(PageReadAheadTest, ADrainStartsNothingAndWaitsForTheReadsUnderWay) {
    PageSource source;
    PageReadAhead<qint64> ahead(readsOf(source), 2, 6);
    ahead.allowThrough(20);
    auto first = ahead.next();
    source.answer(1);
    EXPECT_EQ(await(std::move(first)), 10);
    const std::vector<qint64> before = source.started;
    ASSERT_EQ(source.running, 2);

    auto draining = startTask(ahead.drain());
    source.answer(before.back());
    EXPECT_FALSE(draining.done());
    EXPECT_EQ(source.started, before) << "a read that ends during a drain starts no other";
    for (const qint64 page : before) {
        source.answer(page);
    }
    finish(draining);
    EXPECT_FALSE(draining.error());
    EXPECT_EQ(source.started, before);
    EXPECT_EQ(source.running, 0);
}

}  // namespace
}  // namespace verdane::test

#include "page_read_ahead_test.moc"
