/*
 * Checks how a ProviderContainer builds, shares, drops and rebuilds the entries that file-wide
 * Provider constants describe. A container builds a value when it is read, and a ref.watch inside
 * a builder ties the new entry to the one it read, so dropping a base entry takes its watchers
 * along. Builders report through file-wide counters and lists that outlive a container, so a test
 * that checks them has to reset them first. Auto-disposal and invalidateSelf act after the current
 * turn, which is why those tests drain the event loop before they look.
 */
#include "core/di/provider.h"
#include "core/error/platform_errors.h"
#include "tests/support/qt_printers.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace verdane {
namespace {

struct Counter {
    int value;
};

// Counts builds of the base entry across containers, so it means something just in tests that set
// it to 0 at their start.
int builds = 0;

const Provider<Counter> baseProvider{"baseProvider", [](Ref&) {
                                         ++builds;
                                         return std::make_shared<Counter>(Counter{10});
                                     }};
// Gives 20 from the base value of 10, and is dropped whenever the base is, because it watches it.
const Provider<Counter> doubledProvider{
    "doubledProvider", [](Ref& ref) { return std::make_shared<Counter>(Counter{ref.watch(baseProvider)->value * 2}); }};
// The return type is spelled out because the body has no return statement; it would otherwise be
// deduced as void, which doesn't fit a builder.
const Provider<Counter> unsetProvider{
    "unsetProvider", [](Ref&) -> std::shared_ptr<Counter> {
        throw UnimplementedError(QStringLiteral("SharedPreferences must be overridden in main()"));
    }};
// The value is the key's length, so "abc" gives 3 and "abcde" gives 5, and a mix-up of keys shows
// in the result.
const ProviderFamily<Counter, QString> lengthFamily{
    "lengthFamily", [](Ref&, const QString& key) { return std::make_shared<Counter>(Counter{int(key.size())}); }};
const Provider<StateController<int>> countProvider = makeStateProvider<int>("countProvider", [](Ref&) { return 1; });
// Watches the controller's entry, so a setState there renews this value as well: state 1 gives 10,
// state 4 gives 40.
const Provider<Counter> countTimesTenProvider{
    "countTimesTenProvider",
    [](Ref& ref) { return std::make_shared<Counter>(Counter{ref.watch(countProvider)->state() * 10}); }};
std::vector<QString> disposed;
const Provider<Counter> autoProvider{"autoProvider",
                                     [](Ref& ref) {
                                         // Leaves a mark outside the container, so a test can
                                         // still see after the container's end that the disposer
                                         // ran, and how often.
                                         ref.onDispose([] { disposed.push_back(QStringLiteral("auto")); });
                                         return std::make_shared<Counter>(Counter{7});
                                     },
                                     Lifetime::autoDispose};

// Lets work that was put off to a later turn happen now. The second pass gives events queued
// during the first a chance to run too.
void drainEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(ProviderContainer, BuildsOnceAndKeepsAlive) {
    builds = 0;
    ProviderContainer container;
    auto first = container.read(baseProvider);
    auto second = container.read(baseProvider);
    // Same pointer, not merely an equal value: both reads must hand out the one object the
    // container keeps.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(container.read(doubledProvider)->value, 20);
}

TEST(ProviderContainer, StartValueOverridesTheBuilder) {
    auto given = std::make_shared<Counter>(Counter{3});
    // The builder of this provider throws, so the read can succeed just because the given value
    // takes the builder's place.
    ProviderContainer container({unsetProvider.overrideWithValue(given)});
    EXPECT_EQ(container.read(unsetProvider).get(), given.get());
}

TEST(ProviderContainer, MissingStartValueFailsWithItsMessageOnEveryRead) {
    ProviderContainer container;
    // The second attempt shows that a failed build leaves nothing behind that would change the
    // outcome: same exception type, same message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            container.read(unsetProvider);
            // Returns from the test at once, so a first read that wrongly succeeds ends the loop
            // as well.
            FAIL() << "expected UnimplementedError";
        } catch (const UnimplementedError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("SharedPreferences must be overridden in main()"));
        }
    }
}

TEST(ProviderContainer, InvalidateRebuildsDependantsAndTellsListeners) {
    builds = 0;
    ProviderContainer container;
    // Holding the old value keeps its address in use, so the pointer comparison after the rebuild
    // can't be fooled by a reused address.
    auto doubled = container.read(doubledProvider);
    int heard = 0;
    auto subscription = container.listen(doubledProvider, [&] { ++heard; });
    container.invalidate(baseProvider);
    // Heard at once, before any read: the drop of the base reaches the listener of the doubled
    // entry inside the invalidate call.
    EXPECT_EQ(heard, 1);
    // Invalidation just drops the entry, even with a listener attached; the next read builds it
    // again.
    EXPECT_FALSE(container.exists(doubledProvider));
    auto rebuilt = container.read(doubledProvider);
    EXPECT_NE(doubled.get(), rebuilt.get());
    // One build for the first read and one for the read after the invalidation.
    EXPECT_EQ(builds, 2);
    subscription.close();
    // The read above has built both entries again, so there is something to drop here, and the
    // unchanged count is due to the closed subscription.
    container.invalidate(baseProvider);
    EXPECT_EQ(heard, 1);
}

// A listener may end the container it listens to (dispose it, or delete it as
// the owner of a window would); the notification stops there instead of going
// on into entries that the end has freed.
TEST(ProviderContainer, AListenerThatEndsTheContainerStopsTheNotification) {
    enum class Trigger { invalidate, notifierChange };
    enum class End { dispose, destroy };
    for (const Trigger trigger : {Trigger::invalidate, Trigger::notifierChange}) {
        for (const End end : {End::dispose, End::destroy}) {
            SCOPED_TRACE(testing::Message() << "trigger " << int(trigger) << ", end " << int(end));
            // A plain pointer, because in the destroy case the listener deletes the container
            // while a call that leads through it is still running.
            auto* container = new ProviderContainer;
            // Turns null when the container is deleted, so the checks at the end can tell both
            // outcomes apart without touching freed memory.
            const QPointer<ProviderContainer> remaining(container);
            QStringList heard;
            // Lives until the end of the round, by when the container has been deleted, so the
            // subscriptions are also destroyed after the container they came from.
            std::vector<ProviderSubscription> subscriptions;
            const auto endContainer = [&] {
                if (end == End::dispose) {
                    container->dispose();
                } else {
                    delete container;
                }
            };
            // Declared outside the branch and filled by a read, so the controller stays alive
            // while its own setState is running, even if the listener deletes the container.
            std::shared_ptr<StateController<int>> count;
            if (trigger == Trigger::invalidate) {
                container->read(doubledProvider);
                // The base entry is dropped first, then the doubled one that watches it.
                subscriptions.push_back(container->listen(baseProvider, [&] {
                    heard.push_back(QStringLiteral("base"));
                    endContainer();
                }));
                subscriptions.push_back(
                    container->listen(doubledProvider, [&] { heard.push_back(QStringLiteral("doubled")); }));
                container->invalidate(baseProvider);
            } else {
                count = container->read(countProvider);
                // Builds the watcher's entry first; without it the change of state would have
                // nothing to rebuild and the first listener would stay silent.
                container->read(countTimesTenProvider);
                // Watchers are rebuilt before the changed entry's own listeners hear of it.
                subscriptions.push_back(container->listen(countTimesTenProvider, [&] {
                    heard.push_back(QStringLiteral("watcher"));
                    endContainer();
                }));
                subscriptions.push_back(
                    container->listen(countProvider, [&] { heard.push_back(QStringLiteral("count")); }));
                count->setState(2);
            }
            // One name in the list means that the second listener was not reached: "doubled" or
            // "count" would show that the notification went on after the end.
            EXPECT_EQ(heard,
                      QStringList{trigger == Trigger::invalidate ? QStringLiteral("base") : QStringLiteral("watcher")});
            EXPECT_EQ(remaining.isNull(), end == End::destroy);
            // After dispose the object still exists, refuses reads and has to be deleted here;
            // after destroy the pointer is null, and a second delete must not happen.
            if (remaining) {
                EXPECT_THROW(remaining->read(baseProvider), StateError);
                delete remaining.data();
            }
        }
    }
}

TEST(ProviderContainer, ListenersCancelledDuringANotificationAreNotCalled) {
    ProviderContainer container;
    container.read(doubledProvider);
    int laterCalls = 0;
    // Declared before the first listener, which captures it by reference, and assigned after it,
    // because the listener on the base entry has to close it before its turn comes.
    ProviderSubscription later;
    auto first = container.listen(baseProvider, [&] { later.close(); });
    later = container.listen(doubledProvider, [&] { ++laterCalls; });
    container.invalidate(baseProvider);
    EXPECT_EQ(laterCalls, 0);
}

TEST(ProviderContainer, NotifierChangeRebuildsWatchers) {
    ProviderContainer container;
    EXPECT_EQ(container.read(countTimesTenProvider)->value, 10);
    // Changes the state through the controller the container holds; no invalidate call is needed
    // for the watcher to go from 10 to 40.
    container.read(countProvider)->setState(4);
    EXPECT_EQ(container.read(countTimesTenProvider)->value, 40);
}

TEST(ProviderContainer, FamiliesKeepOneEntryPerKey) {
    ProviderContainer container;
    auto a = container.read(lengthFamily(QStringLiteral("abc")));
    auto b = container.read(lengthFamily(QStringLiteral("abcde")));
    EXPECT_EQ(a->value, 3);
    EXPECT_EQ(b->value, 5);
    // A second call of the family with an equal key finds the same entry, so identity follows the
    // key and not the provider object the call returns.
    EXPECT_EQ(container.read(lengthFamily(QStringLiteral("abc"))).get(), a.get());
    // Drops one key; the entry for "abcde" has to survive, as the two share a family but no
    // dependency.
    container.invalidate(lengthFamily(QStringLiteral("abc")));
    EXPECT_FALSE(container.exists(lengthFamily(QStringLiteral("abc"))));
    EXPECT_TRUE(container.exists(lengthFamily(QStringLiteral("abcde"))));
}

TEST(ProviderContainer, AutoDisposeDropsUnlistenedEntries) {
    disposed.clear();
    ProviderContainer container;
    {
        // The subscription is what keeps the entry through the drained events; it closes at the
        // end of this block.
        auto subscription = container.listen(autoProvider, [] {});
        container.read(autoProvider);
        drainEvents();
        EXPECT_TRUE(container.exists(autoProvider));
    }
    // The drop happens after the turn in which the last listener left, so the entry can be checked
    // for absence after this call.
    drainEvents();
    EXPECT_FALSE(container.exists(autoProvider));
    EXPECT_EQ(disposed, std::vector<QString>{QStringLiteral("auto")});
}

TEST(ProviderContainer, DisposeRunsDisposersAndDisposesNotifiers) {
    disposed.clear();
    // Held outside the block, so the controller can be asked whether it is mounted after the
    // container has gone.
    std::shared_ptr<StateController<int>> notifier;
    {
        ProviderContainer container;
        auto subscription = container.listen(autoProvider, [] {});
        container.read(autoProvider);
        notifier = container.read(countProvider);
        // The destructor still follows at the end of the block; the single "auto" below shows that
        // the disposer ran once in spite of both.
        container.dispose();
        EXPECT_THROW(container.read(baseProvider), StateError);
    }
    EXPECT_EQ(disposed.size(), 1u);
    EXPECT_FALSE(notifier->mounted());
}

// What one scenario of the table did, step by step.
std::vector<QString> trace;
void note(QString step) { trace.push_back(std::move(step)); }

// A cycle: each watches the other.
extern const Provider<Counter> cycleA;
// A const object can be named before its definition through extern, and the builder of cycleA
// needs that for cycleB. The builders run at the first read, when both objects exist.
extern const Provider<Counter> cycleB;
const Provider<Counter> cycleA{"cycleA", [](Ref& ref) { return std::make_shared<Counter>(*ref.watch(cycleB)); }};
const Provider<Counter> cycleB{"cycleB", [](Ref& ref) { return std::make_shared<Counter>(*ref.watch(cycleA)); }};

// Fails on its first build, after it has watched the base; builds on the next.
int flakyBuilds = 0;
const Provider<Counter> flakyProvider{"flakyProvider", [](Ref& ref) {
                                          const int base = ref.watch(baseProvider)->value;
                                          // The build count goes into the value, so the number
                                          // tells which build made it: 10 + 2 = 12 on the second,
                                          // 10 + 3 = 13 on the third.
                                          if (++flakyBuilds == 1) {
                                              throw StateError(QStringLiteral("offline"));
                                          }
                                          return std::make_shared<Counter>(Counter{base + flakyBuilds});
                                      }};

// Asks to be built again once, the first time it is built.
int selfInvalidatingBuilds = 0;
const Provider<Counter> selfInvalidatingProvider{"selfInvalidatingProvider", [](Ref& ref) {
                                                     if (++selfInvalidatingBuilds == 1) {
                                                         // Asked for while the build is still under way, so
                                                         // this build has to finish and deliver its value
                                                         // before the entry is dropped.
                                                         ref.invalidateSelf();
                                                     }
                                                     note(QStringLiteral("build %1").arg(selfInvalidatingBuilds));
                                                     return std::make_shared<Counter>(Counter{selfInvalidatingBuilds});
                                                 }};

const ProviderFamily<Counter, QString> autoFamily{"autoFamily",
                                                  [](Ref& ref, const QString& key) {
                                                      note(QStringLiteral("build ") + key);
                                                      // Captures the key by copy, since the disposer runs
                                                      // long after the reference passed to the builder has
                                                      // ended.
                                                      ref.onDispose([key] { note(QStringLiteral("dispose ") + key); });
                                                      return std::make_shared<Counter>(Counter{int(key.size())});
                                                  },
                                                  Lifetime::autoDispose};

// Each case writes its steps to the trace and gets a container of its own; the whole sequence is
// compared, so a step too many fails just like a missing one.
TEST(ProviderContainer, TheCasesEverySubsystemMeets) {
    struct Case {
        const char* name;
        std::function<void(ProviderContainer&)> run;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases = {
        {"a circular dependency fails with its name on every read, never hangs",
         [](ProviderContainer& c) {
             // Building A watches B, which watches A while A is still being built, so the message
             // names cycleA. The second read must fail alike, which it would not if a mark of the
             // first build were left over.
             for (int attempt = 0; attempt < 2; ++attempt) {
                 try {
                     c.read(cycleA);
                     note(QStringLiteral("built"));
                 } catch (const StateError& e) {
                     note(e.message());
                 }
             }
             note(c.exists(cycleA) || c.exists(cycleB) ? QStringLiteral("kept") : QStringLiteral("nothing kept"));
         },
         {"Circular dependency while building cycleA", "Circular dependency while building cycleA", "nothing kept"}},
        {"a builder that failed builds again on the next read, and follows what it watched",
         [](ProviderContainer& c) {
             flakyBuilds = 0;
             try {
                 c.read(flakyProvider);
             } catch (const StateError& e) {
                 note(e.message());
             }
             note(QString::number(c.read(flakyProvider)->value));
             // Reaches the flaky entry just if its successful build is tied to the base; a stale
             // entry would give 12 again instead of 13.
             c.invalidate(baseProvider);
             note(QString::number(c.read(flakyProvider)->value));
         },
         {"offline", "12", "13"}},
        {"invalidateSelf rebuilds once the current turn is over and tells the listeners",
         [](ProviderContainer& c) {
             selfInvalidatingBuilds = 0;
             auto subscription = c.listen(selfInvalidatingProvider, [] { note(QStringLiteral("told")); });
             note(QString::number(c.read(selfInvalidatingProvider)->value));
             note(c.exists(selfInvalidatingProvider) ? QStringLiteral("kept this turn") : QStringLiteral("dropped"));
             // The drop and the call to the listener happen in here. Being listened to doesn't
             // rebuild the entry; "build 2" comes with the read that follows.
             drainEvents();
             note(c.exists(selfInvalidatingProvider) ? QStringLiteral("kept") : QStringLiteral("dropped"));
             note(QString::number(c.read(selfInvalidatingProvider)->value));
         },
         {"build 1", "1", "kept this turn", "told", "dropped", "build 2", "2"}},
        {"an auto-dispose family drops each key once nothing listens to it",
         [](ProviderContainer& c) {
             // Held by pointer so that this one subscription can be ended midway with reset(),
             // while the one for "bb" lasts until the case returns.
             auto a = std::make_unique<ProviderSubscription>(c.listen(autoFamily(QStringLiteral("a")), [] {}));
             auto bb = c.listen(autoFamily(QStringLiteral("bb")), [] {});
             c.read(autoFamily(QStringLiteral("a")));
             c.read(autoFamily(QStringLiteral("bb")));
             a.reset();
             drainEvents();
             note(c.exists(autoFamily(QStringLiteral("bb"))) ? QStringLiteral("bb kept") : QStringLiteral("bb lost"));
             // Builds the key anew, and as nothing listens this time, the next drain disposes it
             // again. That is where the second "build a" and "dispose a" come from.
             note(QString::number(c.read(autoFamily(QStringLiteral("a")))->value));
             drainEvents();
         },
         {"build a", "build bb", "dispose a", "bb kept", "build a", "1", "dispose a"}},
        {"an invalidation started from inside a listener runs once and leaves a readable entry",
         [](ProviderContainer& c) {
             auto subscription = c.listen(doubledProvider, [&c] {
                 note(QStringLiteral("told"));
                 c.invalidate(doubledProvider);  // already dropped: nothing more happens
                 c.invalidate(baseProvider);     // its dependency, from inside the notification
                 // Reading inside the notification rebuilds the entry at once, 10 * 2 = 20, and
                 // the outer invalidate must not drop this new entry when it goes on.
                 note(QString::number(c.read(doubledProvider)->value));
             });
             c.read(doubledProvider);
             c.invalidate(doubledProvider);
             // The base was dropped by the listener and built again by the listener's read, so it
             // exists here before anything else reads it.
             note(c.exists(baseProvider) ? QStringLiteral("base kept") : QStringLiteral("base rebuilt on read"));
             note(QString::number(c.read(doubledProvider)->value));
         },
         {"told", "20", "base kept", "20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to precede the run, as the list still holds the steps of the previous case.
        trace.clear();
        ProviderContainer container;
        c.run(container);
        // Compared while the container still lives, so disposers that run at its end, such as the
        // one for "bb", don't add to the steps checked.
        EXPECT_EQ(trace, c.expected);
    }
}

}  // namespace
}  // namespace verdane
