// The seed partner picker filling the action form's partner field, the
// partner page in pick mode, and the memory page's switch and field rules.
#include "core/localization/date_formatting.h"
#include "features/personal/presentation/pages/seed_partners_page.h"
#include "features/personal/presentation/pages/shared_seed_action_page.h"
#include "features/personal/presentation/pages/user_memory_page.h"
#include "features/personal/presentation/widgets/partner_permission_choices.h"
#include "features/personal/presentation/widgets/seed_partner_picker.h"
#include "features/verdane/presentation/widgets/action_form_body.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Runs the personal widgets and pages inside a themed window, against the container and scripted
// service of the signed-in fixture. Tests that load data write the service's "personal" state
// first, since a page reads it after it is built; show() then places the page in window_, and the
// test spins the event loop until the load has arrived. The picker and the partner page are tied
// together by one JSON text, which the page emits as picked and the picker takes in choose().
class PersonalPagesTest : public test::SignedInAppTest {
protected:
    // The base set-up comes first because openApp() builds on it. The user "u1" is the key under
    // which the tests write the "personal" state, so the two have to match.
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
    }
    // Order matters: the window goes first and takes its page along, then dialogs left open as
    // windows of their own are closed, then pending view work runs out. Only after that does the
    // base fixture tear down what those widgets were using.
    void TearDown() override {
        window_.reset();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<AppDialogRoute*>(top)) {
                top->close();
            }
        }
        test::viewsSettled();
        SignedInAppTest::TearDown();
    }
    // The layout hands the page to the window, which owns it from then on, so a test must not
    // delete it. A later call replaces window_ and destroys the earlier page, leaving pointers
    // from the earlier call dangling. The returned pointer is the argument itself, so a test can
    // build and place a page in one expression.
    template <typename Page>
    Page* show(Page* page) {
        window_ = std::make_unique<test::ThemedWindow>(AppThemePreset::classicLight, QSize(900, 800));
        publishApp(&window_->widget);
        (new QVBoxLayout(&window_->widget))->addWidget(page);
        return page;
    }
    // Takes the memory by value because it completes it before storing. It writes the whole "u1"
    // entry anew, with no partners and no shared records, so anything else a test wants under "u1"
    // has to be added after this call. Entries of other users stay.
    void memoryState(Json memory) {
        Json personal = service().state(QStringLiteral("personal"));
        // Indexing a JSON text or array with a string key throws, so anything but an object is
        // replaced before "u1" is set.
        if (!personal.is_object()) {
            personal = Json::object();
        }
        memory["version"] = 1;
        // Unlike the assignment of the version above, emplace only fills a gap: facts given by the
        // caller are kept, and a missing list becomes an empty one.
        memory.emplace("facts", Json::array());
        personal["u1"] = Json{{"partners", Json::array()},
                              {"settings", {{"version", 1}}},
                              {"memory", memory},
                              {"shared", Json::object()},
                              {"preference", Json::object()},
                              {"next", 1}};
        service().setState(QStringLiteral("personal"), personal);
    }
    std::unique_ptr<test::ThemedWindow> window_;
};

TEST_F(PersonalPagesTest, ThePickerFillsTheActionFormsPartnerField) {
    auto* form = show(new ActionFormBody(container(), {}));
    auto* picker = form->findChild<SeedPartnerPicker*>("seed-partner-picker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(form->findChild<PartnerPermissionChoices*>(), nullptr) << "no partner chosen: only the button";
    // With no permission chosen yet, the partner's own default, SHARE, becomes the form's choice,
    // and the choices widget is made only now.
    picker->choose(QStringLiteral(R"({"userId":"u2","username":"Bob","defaultSendPermission":"SHARE"})"));
    EXPECT_EQ(form->partnerEdit()->text(), QStringLiteral("Bob"));
    EXPECT_TRUE(form->partnerEdit()->isReadOnly());
    EXPECT_EQ(form->values().partnerUserId, QStringLiteral("u2"));
    EXPECT_EQ(form->values().partnerPermission, QStringLiteral("SHARE"));
    auto* choices = form->findChild<PartnerPermissionChoices*>();
    ASSERT_NE(choices, nullptr);
    EXPECT_EQ(choices->selected(), QStringLiteral("SHARE"));
    // A second partner keeps the permission already chosen.
    choices->row(QStringLiteral("NONE"))->click();
    test::runPendingEvents();
    EXPECT_EQ(form->values().partnerPermission, QStringLiteral("NONE"));
    // The partner changes from u2 to u3, but neither u3's default SHARE nor the missing name
    // overwrites anything: NONE was picked by hand and stays.
    picker->choose(QStringLiteral(R"({"userId":"u3","defaultSendPermission":"SHARE"})"));
    EXPECT_EQ(form->values().partnerUserId, QStringLiteral("u3"));
    EXPECT_EQ(form->values().partnerPermission, QStringLiteral("NONE"));
    EXPECT_EQ(form->partnerEdit()->text(), QStringLiteral("Bob")) << "no name handed over: the field keeps its text";
    test::runPendingEvents();
    // Going back to typing a name by hand drops the partner's id and unlocks the field. The
    // permission returns to NOTICE and does not keep the NONE chosen for the earlier partner.
    form->findChild<QPushButton*>("seed-partner-manual")->click();
    test::runPendingEvents();
    EXPECT_EQ(form->values().partnerUserId, QString());
    EXPECT_EQ(form->values().partnerPermission, QStringLiteral("NOTICE"));
    EXPECT_FALSE(form->partnerEdit()->isReadOnly());
    // Passes whether the choices were removed or merely hidden.
    EXPECT_FALSE(form->findChild<PartnerPermissionChoices*>() && form->findChild<PartnerPermissionChoices*>()->isVisible());
}

// Made before it is placed in a form, the picker still speaks the window's language, not the process's.
TEST_F(PersonalPagesTest, ThePickerSpeaksTheWindowsLanguageOnceItIsPlacedInIt) {
    // A default-constructed QLocale copies the current process default, which is put back at the
    // end so that later tests are not affected.
    const QLocale process;
    // With English as the process default, a picker that took its language from there would show
    // English text and miss both expected Chinese ones.
    QLocale::setDefault(QLocale(QLocale::English));
    const struct {
        const char* name;
        QLocale window;
        QString text;
    } cases[] = {
        {"Simplified Chinese", QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("选择种子伙伴")},
        {"Traditional Chinese", QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
         QStringLiteral("選擇種子夥伴")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The picker has no window yet when its button text is first made. The window's locale is
        // set before the picker is added, so the text has to be renewed when the widget is placed.
        auto* picker = new SeedPartnerPicker(container(), {});
        window_ = std::make_unique<test::ThemedWindow>(AppThemePreset::classicLight, QSize(900, 800));
        window_->widget.setLocale(c.window);
        (new QVBoxLayout(&window_->widget))->addWidget(picker);
        auto* select = picker->findChild<QPushButton*>(QStringLiteral("seed-partner-select"));
        ASSERT_NE(select, nullptr);
        EXPECT_EQ(select->text(), c.text);
    }
    QLocale::setDefault(process);
}

TEST_F(PersonalPagesTest, PickModeListsPartnersWithTheDefaultPermission) {
    // The settings hold no default permission, which is what makes the page fall back to NOTICE.
    // The partner is stored by id alone, so the name "Bob" checked below has to come from
    // elsewhere in the service.
    Json personal{{"u1", {{"partners", Json::array({"u2"})}, {"settings", {{"version", 1}}}, {"memory", Json::object()},
                          {"shared", Json::object()}, {"preference", Json::object()}, {"next", 1}}}};
    service().setState(QStringLiteral("personal"), personal);
    auto* page = show(new SeedPartnersPage(container(), true));
    // Not being busy is no proof of a finished load, as it could also hold before the load begins;
    // the partner count settles it.
    ASSERT_TRUE(test::spinUntil([&] { return !page->busy() && page->partners().size() == 1; }));
    EXPECT_EQ(page->searchField(), nullptr) << "no search in pick mode";
    EXPECT_EQ(page->defaultSendPermission(), QStringLiteral("NOTICE")) << "a missing default reads NOTICE";
    QSignalSpy picked(page, &SeedPartnersPage::picked);
    QTest::mouseClick(page->findChild<QPushButton*>("seed-partner-choose"), Qt::LeftButton);
    ASSERT_EQ(picked.count(), 1);
    // The signal's one argument is a JSON text. The NOTICE in it is the page's fallback, so the
    // receiver gets a permission even when none was stored.
    const Json chosen = *json::parse(picked.at(0).at(0).toString());
    EXPECT_EQ(chosen["userId"], "u2");
    EXPECT_EQ(chosen["username"], "Bob");
    EXPECT_EQ(chosen["defaultSendPermission"], "NOTICE");
}

TEST_F(PersonalPagesTest, TheMemorySwitchCanAlwaysTurnOffButOnlyOnWhileAvailable) {
    struct Case {
        const char* name;
        Json memory;
        bool switchEnabled;
        bool fieldEnabled;
        const char* note;
    };
    // The switch is usable when the memory is available or already on; the text field needs it
    // available. In vipBeforeUnavailable both reasons apply, and the VIP note takes the place of
    // the unavailable one and has to name level 3.
    const std::vector<Case> cases{
        {"unavailableButOn", Json{{"enabled", true}, {"available", false}}, true, false, "memory-unavailable"},
        {"unavailableAndOff", Json{{"enabled", false}, {"available", false}}, false, false, "memory-unavailable"},
        {"vipBeforeUnavailable", Json{{"enabled", true}, {"available", false}, {"vipEligible", false}, {"requiredVipLevel", 3}},
         true, false, "memory-vip"},
        {"availableAndOn", Json{{"enabled", true}, {"available", true}}, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memoryState(c.memory);
        auto* page = show(new UserMemoryPage(container()));
        // The state is empty until the first load has arrived, so both conditions are needed
        // before the widgets are inspected.
        ASSERT_TRUE(test::spinUntil([&] { return !page->busy() && page->memoryState(); }));
        test::runPendingEvents();
        EXPECT_EQ(page->findChild<QCheckBox*>("memory-enable")->isEnabled(), c.switchEnabled);
        EXPECT_EQ(page->input()->isEnabled(), c.fieldEnabled);
        // Checked in both directions: the label must be there when it is the expected note and
        // absent otherwise. A null note becomes an empty QString and so equals neither name.
        EXPECT_EQ(page->findChild<QLabel*>("memory-unavailable") != nullptr, QString(c.note) == "memory-unavailable");
        if (QString(c.note) == "memory-vip") {
            ASSERT_NE(page->findChild<QLabel*>("memory-vip"), nullptr);
            EXPECT_TRUE(page->findChild<QLabel*>("memory-vip")->text().contains(QStringLiteral("3")));
        }
    }
}

TEST_F(PersonalPagesTest, TheMemorySwitchKeepsTheKeyboardFocusThroughItsSave) {
    memoryState(Json{{"enabled", false}, {"available", true}});
    auto* page = show(new UserMemoryPage(container()));
    // A widget in a hidden window cannot hold the keyboard focus, so the window is shown here,
    // before the focus is set.
    window_->widget.show();
    ASSERT_TRUE(test::spinUntil([&] { return !page->busy() && page->memoryState(); }));
    test::runPendingEvents();
    // A QPointer turns null when its widget is deleted, which lets the check after the save tell
    // an updated switch from a rebuilt one.
    QPointer<QCheckBox> toggle = page->findChild<QCheckBox*>("memory-enable");
    ASSERT_TRUE(toggle);
    toggle->setFocus();
    // On the box itself, at the start of the row.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(8, toggle->height() / 2));
    // Waiting for the new value, and not just for an idle page, makes sure the save has come back
    // and not merely that it has not started.
    ASSERT_TRUE(test::spinUntil([&] { return !page->busy() && page->memoryState()->toJson().value("enabled", false) == true; }));
    test::viewsSettled();
    ASSERT_TRUE(toggle) << "the switch is updated, not made anew";
    EXPECT_TRUE(toggle->isChecked());
    // Qt takes the focus from a widget that is disabled or deleted, so this fails if the save does
    // either and does not give the focus back.
    EXPECT_TRUE(toggle->hasFocus());
    EXPECT_EQ(page->findChildren<QCheckBox*>("memory-enable").size(), 1);
}

TEST_F(PersonalPagesTest, ASharedRecordShowsItsTimeInTheAppsFormatAndABrokenImageAsAnIcon) {
    // Has to run before the record is added, since it resets "shared" to an empty object.
    memoryState(Json{{"enabled", false}, {"available", true}});
    Json personal = service().state(QStringLiteral("personal"));
    const qint64 at = 1'765'000'000'000;
    personal["u1"]["shared"]["rec1"] = Json{{"title", "Helped a neighbour"}, {"description", "With the shopping"},
                                           {"timestamp", at}, {"imageCount", 1}};
    service().setState(QStringLiteral("personal"), personal);
    auto* page = show(new SharedSeedActionPage(container(), QStringLiteral("rec1")));
    page->setLocale(QLocale(QLocale::English));
    QLabel* time = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (time = page->findChild<QLabel*>("shared-record-time")) != nullptr; }));
    // The expected text is made with the page's own localizations and the same local-time
    // conversion, so the result does not depend on the time zone of the machine.
    EXPECT_EQ(time->text(), formatLocalizedDateTime(AppLocalizations::of(page), QDateTime::fromMSecsSinceEpoch(at)));
    QLabel* broken = nullptr;
    // The record announces one image, but the test stores no image data, so the page has to end up
    // with its placeholder.
    ASSERT_TRUE(test::spinUntil([&] { return (broken = page->findChild<QLabel*>("shared-image-broken")) != nullptr; }));
    EXPECT_TRUE(broken->text().isEmpty()) << broken->text().toStdString();
    EXPECT_FALSE(broken->pixmap().isNull()) << "the broken-image icon";
}

TEST_F(PersonalPagesTest, ABlankCorrectionKeepsUpdateDisabledAndAFailedEditKeepsTheText) {
    memoryState(Json{{"enabled", true}, {"available", true}});
    auto* page = show(new UserMemoryPage(container()));
    ASSERT_TRUE(test::spinUntil([&] { return !page->busy() && page->memoryState(); }));
    // Three spaces count as no text, so the button stays off.
    page->input()->setPlainText(QStringLiteral("   "));
    test::runPendingEvents();
    EXPECT_FALSE(page->findChild<QPushButton*>("memory-send")->isEnabled());
    page->input()->setPlainText(QStringLiteral("I moved to Lisbon"));
    test::runPendingEvents();
    EXPECT_TRUE(page->findChild<QPushButton*>("memory-send")->isEnabled());
    // The conflict is answered once only (times = 1). The first edit() meets the 409, and the
    // second, with the same text, reaches the service's ordinary answer.
    service().script({.method = "POST", .path = "/api/me/memory/edits", .times = 1, .status = 409,
                      .envelope = test::Envelope{.code = 409, .message = "stale", .errorCode = "MEMORY_VERSION_CONFLICT"}});
    test::await(page->edit());
    // The refused edit completes without throwing and leaves the text in place, which is why the
    // second edit() can send it without typing it again.
    EXPECT_EQ(page->input()->toPlainText(), QStringLiteral("I moved to Lisbon"));
    test::await(page->edit());
    EXPECT_TRUE(page->input()->toPlainText().isEmpty());
    // memoryState() started with an empty list, so a size of 1 shows that the refused edit added
    // nothing and the accepted one added a single fact.
    EXPECT_EQ(page->memoryState()->toJson().at("facts").size(), 1u);
}

}  // namespace
}  // namespace verdane
