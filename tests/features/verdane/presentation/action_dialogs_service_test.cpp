// The action dialogs over the real controller, repositories and file
// service against the local test service: record button -> add dialog ->
// saved action -> card; the online edit with two new and one removed image,
// with a refused and an unanswered update; the search dialog's entries.
#include "core/file/dialogs/file_service_providers.h"
#include "core/network/media/image_file_cache_service.h"
#include "core/network/media/media_providers.h"
#include "core/network/upload/file_api_service.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/application/offline_record_overrides.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/verdane/presentation/pages/verdane_page.h"
#include "features/verdane/presentation/widgets/action_card.h"
#include "features/verdane/presentation/widgets/action_form_body.h"
#include "features/verdane/presentation/widgets/action_rank.h"
#include "features/verdane/presentation/widgets/add_action_dialog.h"
#include "features/verdane/presentation/widgets/edit_action_dialog.h"
#include "features/verdane/presentation/widgets/image_edit_widget.h"
#include "features/verdane/presentation/widgets/image_selection_widget.h"
#include "features/verdane/presentation/widgets/record_creation_button.h"
#include "features/verdane/presentation/widgets/search_action_dialog.h"
#include "tests/features/verdane/presentation/action_views_fixture.h"
#include "tests/support/widget_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Drives the add, edit and search dialogs like a user and then compares the screen with what the
// test service has stored. open() seeds user u1's actions, opens the container and settles, and
// only then builds the themed window that the dialogs appear over. The tests reach the dialog on
// top through shown(), which looks inside the current route, and they wait with spinUntil because
// saves, uploads and answers arrive asynchronously. Images come from real files made by picture()
// and handed over through the shared picker. The edit fixture further down builds on this one but
// stores two images first, so that uploads and deletions can be followed by object name.
class ActionDialogsServiceTest : public ActionViewsTest {
protected:
    void open(Json actions = Json::object()) {
        service().setState(QStringLiteral("actions"), Json{{"u1", actions}});
        openContainer();
        settle();
        window = std::make_unique<ThemedWindow>(AppThemePreset::classicLight, QSize{900, 760});
        // The tests compare the banner with literal English text, so the locale must not be left
        // to the machine.
        window->widget.setLocale(QLocale(QLocale::English));
        setAppProviderContainer(&window->widget, container.get());
    }
    // Writes a real, decodable image, as the upload and card paths work on actual files. QImage
    // takes the format from the suffix, so the name needs one such as .png. A repeated name
    // overwrites the earlier file, and every picture looks the same, so tests tell images apart by
    // object name and not by content.
    QString picture(const QString& name) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(0x21, 0x96, 0xF3));
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    Json storedAction(const QString& id) { return service().state("actions")["u1"][json::toStd(id)]; }
    // Falls back to an empty object when the file state has no objects yet, so loops over the
    // result simply find nothing.
    Json storedObjects() { return service().state("files").value("objects", Json::object()); }
    // Returns null both when no route is open and when the open route holds no such widget.
    // Waiting for null is therefore how a test sees that a dialog has closed, and waiting for
    // non-null that it has opened.
    template <typename T>
    T* shown(const QString& name = {}) {
        AppDialogRoute* route = shownRoute();
        // Qt matches any object name only for a null string; an empty but non-null one would find
        // just the unnamed objects. Turning an empty name into QString() gives both the same
        // meaning here.
        return route ? route->findChild<T*>(name.isEmpty() ? QString() : name) : nullptr;
    }

    QTemporaryDir files;
    // This alias and the next are bound to the base fixture's pointers, so whatever the base puts
    // into them later, when the container is opened, is what the tests read.
    std::shared_ptr<ActionViewsPicker>& picker = picker_;
    std::unique_ptr<ProviderContainer>& container = container_;
    // Declared last, so on destruction the window goes before the picture directory and before the
    // base's container, which its widgets work with.
    std::unique_ptr<ThemedWindow> window;
};

TEST_F(ActionDialogsServiceTest, TheHomePagesRecordButtonSavesAnActionThatItsCardShowsAndTheSyncSends) {
    // Has to be set before open(), where the container is opened. With these overrides a save is
    // first queued on the device, which is why the test later runs the sync engine itself.
    extraOverrides_ = offlineRecordOverrides();
    open();
    auto* page = new VerdanePage(*container, &window->widget);
    page->resize(window->widget.size());
    page->show();
    auto* button = page->findChild<RecordCreationButton*>(QStringLiteral("verdane-record-button"));
    ASSERT_TRUE(button);
    // Lets pending show and layout events run, so that the gesture area has its place before the
    // click.
    QTest::qWait(10);
    QTest::mouseClick(button->findChild<QWidget*>(QStringLiteral("record-creation-gesture-area")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return shown<AddActionDialog>() != nullptr; }));
    AddActionDialog* dialog = shown<AddActionDialog>();

    // Not ready: a tap on Create only shows what is missing.
    dialog->submitButton()->click();
    EXPECT_TRUE(shown<AddActionDialog>());
    // The surrounding spaces are deliberate: the card and the service are both expected to hold
    // the trimmed text.
    dialog->body()->contentEdit()->insertPlainText(QStringLiteral("  Helped a neighbour carry boxes  "));
    dialog->body()->setType(domain::ActionType::positive);
    dialog->body()->setSeedIds({1, 4});
    dialog->body()->setRank(1);
    dialog->body()->descriptionEdit()->insertPlainText(QStringLiteral("two floors"));
    picker->picks = {{picture("box.png")}};
    await(dialog->images()->pickMultipleImages());
    ASSERT_EQ(dialog->images()->selectedImages().size(), 1);
    EXPECT_TRUE(dialog->hasUnsavedChanges());
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return shown<AddActionDialog>() == nullptr; }, 10000));

    // Queued on the device, the home list shows its card with the two seed
    // chips, the rank and the device copy of the image.
    ActionCard* card = nullptr;
    // The card is looked up again on each poll, since the list may rebuild while it loads, and the
    // pointer from the last poll is the one used below. Waiting for the cached file as well keeps
    // the image checks from running too early.
    ASSERT_TRUE(spinUntil(
        [&] {
            card = page->findChild<ActionCard*>();
            return card && card->isVisibleTo(&window->widget) && !card->cachedImageFiles().isEmpty();
        },
        10000));
    EXPECT_EQ(card->action().title, QStringLiteral("Helped a neighbour carry boxes"));
    EXPECT_EQ(card->seedChipLabels().size(), 2);
    EXPECT_EQ(card->rankLetter(), ActionRank::letter(1));
    EXPECT_FALSE(card->carouselRunning());  // one image: no carousel
    const QString actionId = card->action().id;
    // QUuid::fromString gives a null id for text that is not a UUID, so this proves the form of
    // the id before it is used as the key in the service.
    EXPECT_FALSE(QUuid::fromString(actionId).isNull());

    // The sync sends it once, under the page's client-made id, with its uploaded image.
    await(container->read(offlineSyncEngineProvider)->synchronize());
    const Json stored = service().state("actions")["u1"];
    // A second entry would mean that the queued action was sent again under another id.
    ASSERT_EQ(stored.size(), 1u);
    const Json& action = stored[json::toStd(actionId)];
    // value() answers its default for a missing key, so a field that was never sent shows up as a
    // plain mismatch.
    EXPECT_EQ(action.value("title", ""), "Helped a neighbour carry boxes");
    EXPECT_EQ(action.value("description", ""), "two floors");
    EXPECT_EQ(action["seedIds"], Json::parse("[1,4]"));
    EXPECT_EQ(action.value("actionRank", 0), 1);
    ASSERT_TRUE(action.contains("imageNames"));
    EXPECT_EQ(action["imageNames"].size(), 1u);
}

TEST_F(ActionDialogsServiceTest, AnOutsideCloseIsRefusedOnceAnythingWasEnteredButCancelCloses) {
    open();
    // Two levels of optional keep two outcomes apart: the outer one is empty until the dialog
    // answers at all, the inner one is empty when it closed without a request.
    std::optional<std::optional<domain::CreateActionRequest>> answered;
    // The save callback refuses straight away and reports no failure of its own, so the dialog has
    // to supply the banner text itself.
    showAddActionDialog(&window->widget, *container, [](domain::CreateActionRequest, QStringList) -> QCoro::Task<bool> {
        co_return false;
    }).then([&](auto request) { answered = request; });
    ASSERT_TRUE(spinUntil([&] { return shown<AddActionDialog>() != nullptr; }));
    AddActionDialog* dialog = shown<AddActionDialog>();
    dialog->body()->contentEdit()->insertPlainText(QStringLiteral("x"));
    QTest::keyClick(shownRoute(), Qt::Key_Escape);
    // The point lies near the route's corner, away from the dialog, so this is a tap on the area
    // behind it.
    QTest::mouseClick(shownRoute(), Qt::LeftButton, {}, QPoint(2, 2));
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a wrong
    // close time to deliver its answer before the check.
    QTest::qWait(30);
    EXPECT_FALSE(answered.has_value());
    ASSERT_EQ(shown<AddActionDialog>(), dialog);

    // A callback that answers false without a reported failure keeps everything.
    dialog->body()->setSeedIds({2});
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !dialog->submitting() && !dialog->bannerText().isEmpty(); }));
    EXPECT_EQ(dialog->bannerText(), QStringLiteral("Could not save. Your entries are still here; please try again."));
    EXPECT_EQ(dialog->body()->contentEdit()->toPlainText(), QStringLiteral("x"));
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return answered.has_value(); }));
    // Cancel does answer, but with no request, even though entries are still in the form.
    EXPECT_FALSE(answered->has_value());
}

class ActionEditServiceTest : public ActionDialogsServiceTest {
protected:
    // An action with two stored images; the edit removes the second and adds two.
    void openWithStoredImages() {
        // Done in two passes, which is why open() is not used: files can only be uploaded through
        // an open container, and the action can only be written once the uploads have given their
        // object names.
        service().setState(QStringLiteral("actions"), Json::object());
        openContainer();
        const auto fileApi = container->read(fileApiServiceProvider);
        kept = await(fileApi->uploadActionImage(picture("kept.png"))).objectName;
        removed = await(fileApi->uploadActionImage(picture("removed.png"))).objectName;
        service().setState(
            QStringLiteral("actions"),
            Json{{"u1", Json{{"a1", wireAction(QStringLiteral("a1"), 10,
                                               Json{{"seedIds", Json::array({3})},
                                                    {"imageNames",
                                                     Json::array({json::toStd(kept), json::toStd(removed)})}})}}}});
        // Must follow the second setState, so that the controller's list holds the action with its
        // images.
        settle();
        window = std::make_unique<ThemedWindow>(AppThemePreset::classicLight, QSize{900, 760});
        window->widget.setLocale(QLocale(QLocale::English));
        setAppProviderContainer(&window->widget, container.get());
        // A fatal assertion leaves this helper at once, which keeps first() below off an empty
        // list.
        ASSERT_FALSE(controller()->state().actions.isEmpty());
        action = controller()->state().actions.first();
    }
    // Brings the dialog to the point just before saving: one stored image marked for removal, two
    // new ones picked. The answer is written through the reference when the dialog closes, long
    // after this returns, so the caller's variable has to outlive the dialog.
    EditActionDialog* openEdit(std::optional<bool>& answer) {
        showEditActionDialog(&window->widget, *container, action).then([&answer](bool saved) { answer = saved; });
        EXPECT_TRUE(spinUntil([&] { return shown<EditActionDialog>() != nullptr; }));
        EditActionDialog* dialog = shown<EditActionDialog>();
        // The stored images load asynchronously. Only after that is it meaningful to check that an
        // untouched dialog has no changes, and to remove one of its images.
        EXPECT_TRUE(spinUntil([&] { return dialog->images()->initialFilesLoaded(); }));
        EXPECT_FALSE(dialog->hasUnsavedChanges());
        picker->picks = {{picture("new1.png"), picture("new2.png")}};
        dialog->images()->removeOldImage(removed);
        await(dialog->images()->pickMultipleImages());
        EXPECT_EQ(dialog->images()->newImages().size(), 2);
        EXPECT_TRUE(dialog->hasUnsavedChanges());
        return dialog;
    }
    QStringList objectNames() {
        QStringList names;
        const Json objects = storedObjects();
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            names.append(QString::fromStdString(it.key()));
        }
        return names;
    }

    // Object names given by the service at upload, not file names. They are the link between an
    // action's imageNames and the file store.
    QString kept, removed;
    domain::ActionEntity action;
};

TEST_F(ActionEditServiceTest, ASavedEditUploadsTwoImagesAndDeletesTheRemovedOneAfterwards) {
    openWithStoredImages();
    std::optional<bool> answer;
    EditActionDialog* dialog = openEdit(answer);
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }, 10000));
    EXPECT_TRUE(*answer);
    const Json names = storedAction(QStringLiteral("a1"))["imageNames"];
    // Two stored images, less the removed one, plus two uploads make three.
    ASSERT_EQ(names.size(), 3u);
    // The kept image stays in front and the uploads follow it.
    EXPECT_EQ(QString::fromStdString(names[0].get<std::string>()), kept);
    // Read straight after the answer with no further wait, so the deletion has to be finished by
    // the time the dialog answers.
    const QStringList objects = objectNames();
    EXPECT_EQ(objects.size(), 3);
    EXPECT_TRUE(objects.contains(kept));
    EXPECT_FALSE(objects.contains(removed));
    for (const auto& name : names) {
        EXPECT_TRUE(objects.contains(QString::fromStdString(name.get<std::string>())));
    }
}

// Whether the uploads may go depends on what is known about the update. After a clear refusal no
// action refers to them, so they are deleted. After a dropped connection the service might have
// applied the update, and deleting them could leave a stored action pointing at missing images.
TEST_F(ActionEditServiceTest, ARefusedUpdateDeletesItsUploadsAndAnUnansweredOneKeepsThem) {
    struct Case {
        const char* name;
        Script script;
        bool uploadsKept;
    };
    const Case cases[] = {
        {"refused by the service",
         Script{.method = "POST",
                .path = "/api/actions/update",
                .times = 1,
                .envelope = Envelope{.code = 400, .message = "行为内容不合法", .errorCode = "ACTION_INVALID"}},
         false},
        {"connection dropped before an answer",
         Script{.method = "POST", .path = "/api/actions/update", .dropAfterBytes = 0}, true},
    };
    for (const Case& c : cases) {
        openWithStoredImages();
        std::optional<bool> answer;
        EditActionDialog* dialog = openEdit(answer);
        // Scripted only after the dialog is prepared, so it is the update sent by the submit that
        // meets it.
        service().script(c.script);
        dialog->submitButton()->click();
        ASSERT_TRUE(spinUntil([&] { return !dialog->submitting() && !dialog->bannerText().isEmpty(); }, 15000))
            << c.name;
        EXPECT_FALSE(answer.has_value()) << c.name;  // the dialog stays open with every entry
        EXPECT_EQ(dialog->images()->newImages().size(), 2) << c.name;
        // The removed image stays either way; the two uploads only when the outcome is unknown.
        const QStringList objects = objectNames();
        EXPECT_TRUE(objects.contains(removed)) << c.name;
        // Two stored images plus two uploads make 4; with the uploads deleted 2 remain.
        EXPECT_EQ(objects.size(), c.uploadsKept ? 4 : 2) << c.name;
        // In both rounds the stored action still lists its two original images.
        const Json names = storedAction(QStringLiteral("a1"))["imageNames"];
        EXPECT_EQ(names.size(), 2u) << c.name;
        // The user should read a sentence, not the text of an internal error.
        EXPECT_FALSE(dialog->bannerText().contains(QStringLiteral("Exception"))) << c.name;
        dialog->cancelButton()->click();
        ASSERT_TRUE(spinUntil([&] { return answer.has_value() || shown<EditActionDialog>() == nullptr; })) << c.name;
        // The object counts assume that each round starts from an empty store and without the last
        // round's script. The window is dropped too, before the next round opens the container
        // again, because its widgets belong to the old one.
        service().reset();
        window.reset();
    }
}

TEST_F(ActionDialogsServiceTest, SearchAnswersItsSevenEntries) {
    open();
    // act works on the open dialog as a user would, and check judges the filters that the Search
    // button answers.
    struct Case {
        const char* name;
        std::function<void(SearchActionDialog*)> act;
        std::function<void(const domain::ActionSearchFilters&)> check;
    };
    const QDate may1(2026, 5, 1), may9(2026, 5, 9);
    const Case cases[] = {
        {"untouched: every entry empty", [](SearchActionDialog*) {},
         [](const domain::ActionSearchFilters& f) {
             // An optional is true here as soon as it holds a value, so an empty keyword or a rank
             // of 0 would fail as well.
             EXPECT_FALSE(f.keyword || f.type || f.seedIds || f.customSeedIds || f.rank || f.startDate || f.endDate);
         }},
        {"keyword trimmed, type, dates at the start of the picked days",
         [&](SearchActionDialog* d) {
             d->keywordField()->setText(QStringLiteral("  boxes "));
             d->tapType(domain::ActionType::negative);
             d->pickDate(true, may1);
             d->pickDate(false, may9);
         },
         [&](const domain::ActionSearchFilters& f) {
             EXPECT_EQ(f.keyword, std::optional<QString>(QStringLiteral("boxes")));
             EXPECT_EQ(f.type, std::optional(domain::ActionType::negative));
             // A picked day becomes its first moment in local time. The same goes for the end
             // date, so 9 May is answered as the start of that day and not its last moment.
             EXPECT_EQ(f.startDate, std::optional(may1.startOfDay()));
             EXPECT_EQ(f.endDate, std::optional(may9.startOfDay()));
         }},
        {"spaces only and a type tapped twice",
         [](SearchActionDialog* d) {
             // Trimming leaves nothing of the three spaces, and an empty keyword is answered as
             // none. The second tap on the same type takes the first one back.
             d->keywordField()->setText(QStringLiteral("   "));
             d->tapType(domain::ActionType::positive);
             d->tapType(domain::ActionType::positive);
         },
         [](const domain::ActionSearchFilters& f) {
             EXPECT_FALSE(f.keyword.has_value());
             EXPECT_FALSE(f.type.has_value());
         }},
        {"a start after the end clears the end; an end before the start clears the start",
         [&](SearchActionDialog* d) {
             // The end, 1 May, is picked first. The start of 9 May then falls after it, so the
             // newer pick stays and the older one is cleared.
             d->pickDate(false, may1);
             d->pickDate(true, may9);
         },
         [&](const domain::ActionSearchFilters& f) {
             EXPECT_EQ(f.startDate, std::optional(may9.startOfDay()));
             EXPECT_FALSE(f.endDate.has_value());
         }},
        {"clear filters empties everything",
         [&](SearchActionDialog* d) {
             d->keywordField()->setText(QStringLiteral("x"));
             d->tapType(domain::ActionType::positive);
             d->pickDate(true, may1);
             d->clearFilters();
         },
         [](const domain::ActionSearchFilters& f) { EXPECT_FALSE(f.keyword || f.type || f.startDate || f.endDate); }},
    };
    for (const Case& c : cases) {
        std::optional<std::optional<domain::ActionSearchFilters>> answered;
        showSearchActionDialog(&window->widget, *container).then([&](auto filters) { answered = filters; });
        ASSERT_TRUE(spinUntil([&] { return shown<SearchActionDialog>() != nullptr; })) << c.name;
        SearchActionDialog* dialog = shown<SearchActionDialog>();
        EXPECT_TRUE(dialog->keywordField()->text().isEmpty()) << c.name;  // opens empty every time
        c.act(dialog);
        // Checked before Search is clicked, while the dialog is still there. isVisibleTo judges
        // the button relative to the dialog, whether or not the window is on screen.
        EXPECT_EQ(dialog->clearDatesButton()->isVisibleTo(dialog),
                  dialog->filters().startDate || dialog->filters().endDate)
            << c.name;
        dialog->findChild<QPushButton*>(QStringLiteral("search-action-search"))->click();
        ASSERT_TRUE(spinUntil([&] { return answered.has_value(); })) << c.name;
        // Even an untouched search answers a filter object; only a dismissal leaves the inner
        // optional empty.
        ASSERT_TRUE(answered->has_value()) << c.name;
        c.check(**answered);
        // Gives the closed route time to go, so that the next round does not find the old dialog.
        QTest::qWait(10);
    }
    std::optional<std::optional<domain::ActionSearchFilters>> dismissed;
    showSearchActionDialog(&window->widget, *container).then([&](auto filters) { dismissed = filters; });
    ASSERT_TRUE(spinUntil([&] { return shown<SearchActionDialog>() != nullptr; }));
    // With nothing entered Escape closes the search dialog, unlike the add dialog above once it
    // holds text.
    QTest::keyClick(shownRoute(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return dismissed.has_value(); }));
    EXPECT_FALSE(dismissed->has_value());
}

}  // namespace
}  // namespace verdane::test
