// The user preferences: the stored entry's JSON, the per-user array in the
// real key-value store, and the repository's failures.
#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "features/preferences/infrastructure/user_preference_local_datasource.h"
#include "features/preferences/infrastructure/user_preference_repository_impl.h"
#include "tests/support/async.h"
#include "tests/support/qt_printers.h"
#include "tests/support/faulty_storage.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Fixes the JSON form of a single preference, then runs the repository over storage that can hold
// or fail writes to check order, separation by user, overlapping writes and failures. This time is
// the expected stamp in the JSON test and the start of the clock the repositories are given. Its
// 123 milliseconds make the fraction of a second visible in the written text. Where a test needs
// to see or plant the raw text, it goes to the real storage below the faulty one.
const QDateTime at(QDate(2026, 3, 7), QTime(8, 5, 0, 123));

TEST(UserPreferenceTest, WritesItsFourFieldsInOrderAndReadsThemBack) {
    const UserPreference preference{QStringLiteral("verdane_home_show_image_preview"), QStringLiteral("false"), false, at};
    const Json written = preference.toJson();
    // Compared as text, so the order of the fields and the three digits of milliseconds count,
    // which a comparison of JSON values would not fully show.
    EXPECT_EQ(json::dump(written),
              QStringLiteral("{\"key\":\"verdane_home_show_image_preview\",\"value\":\"false\",\"isSystem\":false,"
                             "\"updatedAt\":\"2026-03-07T08:05:00.123\"}"));
    EXPECT_EQ(UserPreference::fromJson(written), preference);
    EXPECT_EQ(preference.toString(),
              QStringLiteral("UserPreference(key: verdane_home_show_image_preview, value: false, isSystem: false, "
                             "updatedAt: 2026-03-07T08:05:00.123)"));
}

TEST(UserPreferenceTest, ReadingAcceptsTheFormsItShouldAndRefusesTheRest) {
    struct Case {
        const char* name;
        const char* text;
        bool accepted;
        // The default stands for entries without the field: a missing isSystem reads as false,
        // while one of the wrong type is refused.
        bool isSystem = false;
    };
    const Case cases[] = {
        {"isSystem missing", R"({"key":"k","value":"v","updatedAt":"2026-03-07T08:05:00"})", true, false},
        {"isSystem true", R"({"key":"k","value":"v","isSystem":true,"updatedAt":"2026-03-07T08:05:00"})", true, true},
        {"a time with an offset", R"({"key":"k","value":"v","updatedAt":"2026-03-07T08:05:00.5+08:00"})", true},
        {"a time in UTC", R"({"key":"k","value":"v","updatedAt":"2026-03-07T00:05:00Z"})", true},
        {"no time", R"({"key":"k","value":"v"})", false},
        {"a time that is no date", R"({"key":"k","value":"v","updatedAt":"soon"})", false},
        {"a time as a number", R"({"key":"k","value":"v","updatedAt":1772841900000})", false},
        {"no key", R"({"value":"v","updatedAt":"2026-03-07T08:05:00"})", false},
        {"a value that is no text", R"({"key":"k","value":1,"updatedAt":"2026-03-07T08:05:00"})", false},
        {"isSystem as text", R"({"key":"k","value":"v","isSystem":"yes","updatedAt":"2026-03-07T08:05:00"})", false},
        {"not an object", R"(["k","v"])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parse result is dereferenced unchecked, so each text in the table has to be valid
        // JSON. The refusals then come from fromJson and not from the parser.
        const Json value = *json::parse(std::string_view(c.text));
        if (c.accepted) {
            EXPECT_EQ(UserPreference::fromJson(value).isSystem, c.isSystem);
        } else {
            EXPECT_THROW(UserPreference::fromJson(value), DataFormatException);
        }
    }
}

class UserPreferenceStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<UserPreferenceRepositoryImpl> repositoryFor(const QString& userId) {
        // The clock looks at `now` on each call, so moving `now` also changes the stamps of
        // repositories made earlier.
        return std::make_shared<UserPreferenceRepositoryImpl>(
            std::make_shared<UserPreferenceLocalDatasourceImpl>(storage, userId), [this] { return now; });
    }
    // Gives "key=value" texts in the order the repository returns them, so one comparison covers
    // keys, values and order.
    QStringList storedKeys(UserPreferenceRepository& repository) {
        QStringList keys;
        for (const UserPreference& preference : await(repository.getAllPreferences())) {
            keys << preference.key + QLatin1Char('=') + preference.value;
        }
        return keys;
    }

    std::shared_ptr<FaultyStorage> storage = std::make_shared<FaultyStorage>();
    QDateTime now = at;
};

TEST_F(UserPreferenceStoreTest, OneEntryPerKeyInTheOrderKeysFirstCame) {
    const auto repository = repositoryFor(QStringLiteral("u1"));
    EXPECT_TRUE(await(repository->getAllPreferences()).isEmpty());
    EXPECT_FALSE(await(repository->getPreference(QStringLiteral("a"))));
    await(repository->setPreference(QStringLiteral("a"), QStringLiteral("1")));
    await(repository->setPreference(QStringLiteral("b"), QStringLiteral("2")));
    // The clock moves on before "a" is written again. The entry must keep its first place, giving
    // a=3 before b=2, but take the new value and a stamp 60 seconds later.
    now = now.addSecs(60);
    await(repository->setPreference(QStringLiteral("a"), QStringLiteral("3")));
    EXPECT_EQ(storedKeys(*repository), (QStringList{"a=3", "b=2"}));
    const std::optional<UserPreference> a = await(repository->getPreference(QStringLiteral("a")));
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, (UserPreference{QStringLiteral("a"), QStringLiteral("3"), false, at.addSecs(60)}));
    // Stored as one array under the user's own key.
    const std::optional<QString> text = await(storage->real().get<QString>(QStringLiteral("user_u1_user_preferences")));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("[{\"key\":\"a\",\"value\":\"3\"")));
}

TEST_F(UserPreferenceStoreTest, EachUserAndTheGuestHaveTheirOwn) {
    await(repositoryFor(QStringLiteral("guest"))->setPreference(QStringLiteral("a"), QStringLiteral("guest")));
    await(repositoryFor(QStringLiteral("u1"))->setPreference(QStringLiteral("a"), QStringLiteral("u1")));
    // Each of these repositories is new, so the values can only come from the storage, where the
    // user id is part of the key.
    EXPECT_EQ(storedKeys(*repositoryFor(QStringLiteral("guest"))), QStringList{"a=guest"});
    EXPECT_EQ(storedKeys(*repositoryFor(QStringLiteral("u1"))), QStringList{"a=u1"});
    EXPECT_TRUE(storedKeys(*repositoryFor(QStringLiteral("u2"))).isEmpty());
}

TEST_F(UserPreferenceStoreTest, OverlappingWritesOfDifferentKeysBothLand) {
    const auto repository = repositoryFor(QStringLiteral("u1"));
    // Both calls change the same stored array. With writes held, the second call starts while the
    // first is still unfinished.
    storage->holdWrites = true;
    int done = 0;
    repository->setPreference(QStringLiteral("verdane_home_show_image_preview"), QStringLiteral("false"))
        .then([&] { ++done; });
    repository->setPreference(QStringLiteral("expanded_feature_menu_visible_items"), QStringLiteral("v2:settings"))
        .then([&] { ++done; });
    // One held write, not two, although both calls were made: the second waits for the first. Had
    // it read the array before the first write landed, it would write back a list without the
    // first key.
    ASSERT_TRUE(spinUntil([&] { return storage->held() == 1; }));
    storage->release();
    ASSERT_TRUE(spinUntil([&] { return done == 2; }));
    // Both keys are present, in the order of the calls.
    EXPECT_EQ(storedKeys(*repository),
              (QStringList{"verdane_home_show_image_preview=false", "expanded_feature_menu_visible_items=v2:settings"}));
}

TEST_F(UserPreferenceStoreTest, FailuresArriveAsFailuresWithTheirMessages) {
    const auto repository = repositoryFor(QStringLiteral("u1"));
    const QString key = QStringLiteral("user_u1_user_preferences");
    // Turns a preference failure into a value and gives nothing when the task succeeds. An
    // exception of another type is not caught and fails the test.
    auto failureOf = [](auto&& task) -> std::optional<Failure> {
        try {
            await(std::move(task));
        } catch (const UserPreferenceFailure& failure) {
            return failure.failure();
        }
        return std::nullopt;
    };

    storage->failingWrites << key;
    const auto writing = failureOf(repository->setPreference(QStringLiteral("a"), QStringLiteral("1")));
    ASSERT_TRUE(writing && writing->is<CacheFailure>());
    // The whole message is compared, so the storage's own error text has to survive inside the
    // repository's.
    EXPECT_EQ(writing->message(), QStringLiteral("Failed to cache preference: AppException: Failed to set value for "
                                                 "key: user_u1_user_preferences. Error: disk full"));

    storage->failingWrites.clear();
    // Written past the repository, which would add a time itself. An entry without updatedAt is
    // one that fromJson refuses, and this single bad entry makes both the whole list and the
    // lookup of its key fail, each with its own message.
    await(storage->real().set(key, QStringLiteral(R"([{"key":"a","value":"1"}])")));
    const auto all = failureOf(repository->getAllPreferences());
    ASSERT_TRUE(all && all->is<CacheFailure>());
    EXPECT_TRUE(all->message().startsWith(QStringLiteral("Failed to get cached preferences: ")));
    const auto one = failureOf(repository->getPreference(QStringLiteral("a")));
    ASSERT_TRUE(one && one->is<CacheFailure>());
    EXPECT_TRUE(one->message().startsWith(QStringLiteral("Failed to get cached preference for key a: ")));

    // This text fails before any entry is looked at, unlike the one above, which is valid JSON
    // with a bad entry.
    await(storage->real().set(key, QStringLiteral("not json")));
    EXPECT_TRUE(failureOf(repository->getAllPreferences()));
    // A write keeps what it could not read: nothing is replaced.
    EXPECT_TRUE(failureOf(repository->setPreference(QStringLiteral("b"), QStringLiteral("2"))));
    // Read from the real storage, because the repository cannot return text it fails to parse.
    EXPECT_EQ(await(storage->real().get<QString>(key)), QStringLiteral("not json"));
}

}  // namespace
}  // namespace verdane::test
