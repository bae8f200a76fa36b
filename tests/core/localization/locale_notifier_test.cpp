/*
 * Follows a language choice from the settings file to the screen and back. The fixture stacks a
 * preferences store, a storage service and a localization service on a temporary file, and the
 * tests drive LocaleNotifier on top of them. They cover how a saved language and country resolve,
 * how a change is stored and published, what happens when the write fails, and how ProcessLanguage
 * carries the choice to Qt's own texts. Asynchronous calls are waited for with await, so each
 * check sees a finished step.
 */
#include "core/error/app_exceptions.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/locale_providers.h"
#include "core/localization/process_language.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "tests/support/async.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

class LocaleStorageTest : public testing::Test {
protected:
    void SetUp() override { open(QDir(dir_.path()).filePath(QStringLiteral("prefs.json"))); }

    // Rebuilds all three layers together, since each holds the one below it. A test can call it
    // again to move to another path.
    void open(const QString& path) {
        preferences_ = await(PreferencesStore::open(path));
        storage_ = std::make_shared<SharedPreferencesStorageService>(preferences_);
        service_ = std::make_shared<LocalizationService>(storage_);
    }

    std::optional<QString> stored(const QString& key) { return await(storage_->get<QString>(key)); }

    // Declared first and so destroyed last, after the objects that use the file inside it.
    QTemporaryDir dir_;
    std::shared_ptr<PreferencesStore> preferences_;
    std::shared_ptr<StorageService> storage_;
    std::shared_ptr<LocalizationService> service_;
};

TEST_F(LocaleStorageTest, SavedChoicesResolveToTheSupportedLocales) {
    struct Case {
        std::optional<QString> language;
        std::optional<QString> country;
        QString expected;
    };
    const Case cases[] = {
        {QString("zh"), std::nullopt, "zh_CN"},
        {QString("zh"), QString("TW"), "zh_TW"},
        {QString("en"), QString("TW"), "en"},
        {QString(""), std::nullopt, "zh_CN"},
    };
    for (const auto& c : cases) {
        // Both keys are cleared so that a country from the previous case cannot leak in: TW left
        // over would turn a bare zh into zh_TW.
        await(storage_->remove("language_code"));
        await(storage_->remove("country_code"));
        if (c.language) {
            await(storage_->set("language_code", *c.language));
        }
        if (c.country) {
            await(storage_->set("country_code", *c.country));
        }
        EXPECT_EQ(await(service_->getSavedLocale()).toString(), c.expected);
    }
}

// Qt's own dialogs and views not yet placed in a window speak the chosen
// language; the process's own default returns when the notifier goes.
TEST_F(LocaleStorageTest, TheProcessFollowsTheChosenLanguage) {
    const QLocale before = QLocale();
    auto notifier = LocaleNotifier::start(service_, supported_locales::english);
    // A plain pointer lets the test choose when the object goes, which must be before the notifier
    // it was given.
    auto* process = new ProcessLanguage(notifier.get());
    // With no matching translator installed, translate returns the source text, so "Look in:" also
    // stands for no catalogue.
    const auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    const auto looseText = [] {
        QWidget loose;
        return appInlineText(&loose, "加载中", "載入中", "Loading");
    };

    const struct {
        AppLocale chosen;
        QString catalogue;
        QString qtText;
        QString ownText;
    } cases[] = {
        {AppLocale{"zh", "", "CN"}, "qtbase_zh_CN", QStringLiteral("查找范围："), QStringLiteral("加载中")},
        {AppLocale{"zh", "Hant", "TW"}, "qtbase_zh_TW", QStringLiteral("尋找於："), QStringLiteral("載入中")},
        {AppLocale{"en", "", ""}, "", QStringLiteral("Look in:"), QStringLiteral("Loading")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toString().toStdString());
        await(notifier->changeLocale(c.chosen));
        EXPECT_EQ(process->installedCatalogue(), c.catalogue);
        EXPECT_EQ(lookIn(), c.qtText);
        EXPECT_EQ(looseText(), c.ownText);
    }
    // The loop ends in English, where "Look in:" is expected anyway. Going back to Chinese first
    // makes the check after the delete prove that the translator was removed.
    await(notifier->changeLocale(AppLocale{"zh", "", "CN"}));
    delete process;
    EXPECT_EQ(lookIn(), QStringLiteral("Look in:"));
    EXPECT_EQ(QLocale(), before);
}

TEST_F(LocaleStorageTest, ChangeLocaleStoresTheResolvedPairThenPublishes) {
    auto notifier = LocaleNotifier::start(service_, supported_locales::english);
    // Lets work queued by start run before the listener is attached, so it is not counted as a
    // change.
    QTest::qWait(0);
    int published = 0;
    notifier->listen(notifier.get(), [&](const AppLocale&) { ++published; });

    await(notifier->changeLocale(AppLocale{"zh", "", ""}));
    EXPECT_EQ(notifier->state().toString(), "zh_CN");
    EXPECT_EQ(stored("language_code"), QString("zh"));
    EXPECT_EQ(stored("country_code"), QString("CN"));

    // Hong Kong resolves to the Traditional locale, and the resolved TW is stored, not the HK that
    // was asked for.
    await(notifier->changeLocale(AppLocale{"zh", "Hant", "HK"}));
    EXPECT_EQ(notifier->state().toString(), "zh_TW");
    EXPECT_EQ(stored("country_code"), QString("TW"));

    await(notifier->changeLocale(AppLocale{"en", "", "GB"}));
    EXPECT_EQ(notifier->state().toString(), "en");
    EXPECT_EQ(stored("language_code"), QString("en"));
    // English has no country, so the TW stored by the previous step must be gone.
    EXPECT_EQ(stored("country_code"), std::nullopt);
    EXPECT_EQ(published, 3);
}

TEST_F(LocaleStorageTest, AFailedWriteLeavesTheLocaleOnScreen) {
    // A settings file below a regular file can be read as empty but never written.
    QFile blocker(QDir(dir_.path()).filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    open(blocker.fileName() + QStringLiteral("/prefs.json"));
    auto notifier = LocaleNotifier::start(service_, supported_locales::english);
    QTest::qWait(0);
    const AppLocale before = notifier->state();
    // The target must differ from the starting locale, or the final comparison would pass even if
    // the change had gone through.
    ASSERT_NE(before, supported_locales::traditionalChinese);
    EXPECT_THROW(await(notifier->changeLocale(supported_locales::traditionalChinese)), CacheException);
    EXPECT_EQ(notifier->state(), before);
}

TEST_F(LocaleStorageTest, LocaleProviderStartsAtTheInitialLocaleThenReadsTheStore) {
    await(storage_->set("language_code", QString("zh")));
    await(storage_->set("country_code", QString("TW")));
    ProviderContainer container(
        {localizationServiceProvider.overrideWithValue(service_),
         initialLocaleProvider.overrideWithValue(std::make_shared<AppLocale>(supported_locales::english))});
    auto notifier = container.read(localeProvider);
    // The stored locale arrives later than the initial one, so the test waits up to two seconds
    // for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notifier->state().toString() == u"zh_TW"; }, 2000));
}

}  // namespace
}  // namespace verdane
