#include "core/di/provider.h"
#include "core/error/platform_errors.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace verdane {
namespace {

struct Counter {
    int value;
};

int builds = 0;

const Provider<Counter> baseProvider{"baseProvider", [](Ref&) {
                                         ++builds;
                                         return std::make_shared<Counter>(Counter{10});
                                     }};
const Provider<Counter> doubledProvider{"doubledProvider", [](Ref& ref) {
                                            return std::make_shared<Counter>(Counter{ref.watch(baseProvider)->value * 2});
                                        }};
const Provider<Counter> unsetProvider{"unsetProvider", [](Ref&) -> std::shared_ptr<Counter> {
                                          throw UnimplementedError(QStringLiteral("SharedPreferences must be overridden in main()"));
                                      }};
const ProviderFamily<Counter, QString> lengthFamily{
    "lengthFamily", [](Ref&, const QString& key) { return std::make_shared<Counter>(Counter{int(key.size())}); }};
const Provider<StateController<int>> countProvider = makeStateProvider<int>("countProvider", [](Ref&) { return 1; });
const Provider<Counter> countTimesTenProvider{"countTimesTenProvider", [](Ref& ref) {
                                                  return std::make_shared<Counter>(Counter{ref.watch(countProvider)->state() * 10});
                                              }};
std::vector<QString> disposed;
const Provider<Counter> autoProvider{"autoProvider",
                                     [](Ref& ref) {
                                         ref.onDispose([] { disposed.push_back(QStringLiteral("auto")); });
                                         return std::make_shared<Counter>(Counter{7});
                                     },
                                     Lifetime::autoDispose};

void drainEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(ProviderContainer, BuildsOnceAndKeepsAlive) {
    builds = 0;
    ProviderContainer container;
    auto first = container.read(baseProvider);
    auto second = container.read(baseProvider);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(container.read(doubledProvider)->value, 20);
}

TEST(ProviderContainer, StartValueOverridesTheBuilder) {
    auto given = std::make_shared<Counter>(Counter{3});
    ProviderContainer container({unsetProvider.overrideWithValue(given)});
    EXPECT_EQ(container.read(unsetProvider).get(), given.get());
}

TEST(ProviderContainer, MissingStartValueFailsWithItsMessageOnEveryRead) {
    ProviderContainer container;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            container.read(unsetProvider);
            FAIL() << "expected UnimplementedError";
        } catch (const UnimplementedError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("SharedPreferences must be overridden in main()"));
        }
    }
}

TEST(ProviderContainer, InvalidateRebuildsDependantsAndTellsListeners) {
    builds = 0;
    ProviderContainer container;
    auto doubled = container.read(doubledProvider);
    int heard = 0;
    auto subscription = container.listen(doubledProvider, [&] { ++heard; });
    container.invalidate(baseProvider);
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(container.exists(doubledProvider));
    auto rebuilt = container.read(doubledProvider);
    EXPECT_NE(doubled.get(), rebuilt.get());
    EXPECT_EQ(builds, 2);
    subscription.close();
    container.invalidate(baseProvider);
    EXPECT_EQ(heard, 1);
}

TEST(ProviderContainer, NotifierChangeRebuildsWatchers) {
    ProviderContainer container;
    EXPECT_EQ(container.read(countTimesTenProvider)->value, 10);
    container.read(countProvider)->setState(4);
    EXPECT_EQ(container.read(countTimesTenProvider)->value, 40);
}

TEST(ProviderContainer, FamiliesKeepOneEntryPerKey) {
    ProviderContainer container;
    auto a = container.read(lengthFamily(QStringLiteral("abc")));
    auto b = container.read(lengthFamily(QStringLiteral("abcde")));
    EXPECT_EQ(a->value, 3);
    EXPECT_EQ(b->value, 5);
    EXPECT_EQ(container.read(lengthFamily(QStringLiteral("abc"))).get(), a.get());
    container.invalidate(lengthFamily(QStringLiteral("abc")));
    EXPECT_FALSE(container.exists(lengthFamily(QStringLiteral("abc"))));
    EXPECT_TRUE(container.exists(lengthFamily(QStringLiteral("abcde"))));
}

TEST(ProviderContainer, AutoDisposeDropsUnlistenedEntries) {
    disposed.clear();
    ProviderContainer container;
    {
        auto subscription = container.listen(autoProvider, [] {});
        container.read(autoProvider);
        drainEvents();
        EXPECT_TRUE(container.exists(autoProvider));
    }
    drainEvents();
    EXPECT_FALSE(container.exists(autoProvider));
    EXPECT_EQ(disposed, std::vector<QString>{QStringLiteral("auto")});
}

TEST(ProviderContainer, DisposeRunsDisposersAndDisposesNotifiers) {
    disposed.clear();
    std::shared_ptr<StateController<int>> notifier;
    {
        ProviderContainer container;
        auto subscription = container.listen(autoProvider, [] {});
        container.read(autoProvider);
        notifier = container.read(countProvider);
        container.dispose();
        EXPECT_THROW(container.read(baseProvider), StateError);
    }
    EXPECT_EQ(disposed.size(), 1u);
    EXPECT_FALSE(notifier->mounted());
}

}  // namespace
}  // namespace verdane
