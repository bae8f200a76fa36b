// The check-in pages in the running app's window over the test service: the
// routes open their pages, and pictures of each page for a reviewer go to
// build/gallery in the light and dark presets.
#include "core/navigation/router_view.h"
#include "core/theme/app_theme.h"
#include "features/checkins/application/checkin_editor_controller.h"
#include "features/checkins/presentation/pages/checkin_editor_page.h"
#include "features/checkins/presentation/pages/checkin_history_pages.h"
#include "features/checkins/presentation/pages/checkin_share_page.h"
#include "features/checkins/presentation/pages/tavix_checkin_record_page.h"
#include "features/checkins/presentation/pages/tavix_checkins_page.h"
#include "features/checkins/presentation/pages/tavix_feedback_tickets_page.h"
#include "core/widgets/paged_list/paged_list.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/share/share_canvas.h"
#include "features/tavix/domain/tavix_texts.h"
#include "tests/features/checkins/presentation/checkin_app_fixture.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <cstdlib>
#include <optional>

namespace verdane::test {
namespace {

// Moves the app's window between the check-in routes and checks what comes up: the page type, its
// controller's state, the text and place of widgets, and the colour of single pixels in grabbed
// images. A test first calls show(), which builds the window, then goes to a route and waits for
// loaded content before it measures or clicks. Some tests also read or change the test service
// behind the pages, through its recorded requests or its stored profile. The gallery tests walk
// the same kind of routes and save pictures.
class CheckinPagesTest : public CheckinAppFixture {};

TEST_F(CheckinPagesTest, RoutesOpenTheirPages) {
    show();
    EXPECT_TRUE(go<TavixCheckinHistoryPage>(QStringLiteral("/practice/checkins/history")));
    CheckinEditorPage* editor = go<CheckinEditorPage>(QStringLiteral("/practice/checkins/abc"));
    ASSERT_TRUE(editor);
    // An id in the address that is no number still opens the editor, with 0 as its check-in id.
    EXPECT_EQ(editor->controller()->checkinId(), 0);
    editor = go<CheckinEditorPage>(QStringLiteral("/practice/checkins/1"));
    ASSERT_TRUE(editor);
    // The page type is the same as for the address before, so the id is what shows that the new
    // address took effect.
    EXPECT_EQ(editor->controller()->checkinId(), 1);
    EXPECT_TRUE(go<TavixCheckinsPage>(QStringLiteral("/practice/checkins")));
    EXPECT_TRUE(go<TavixCheckinRecordPage>(QStringLiteral("/practice/checkin-records/r-1")));
    EXPECT_TRUE(go<TavixFeedbackTicketsPage>(QStringLiteral("/practice/feedback")));
    EXPECT_TRUE(go<TavixCheckinProjectHistoryPage>(QStringLiteral("/practice/checkins/1/history?name=Daily")));
}

TEST_F(CheckinPagesTest, TheEditorFinalizesIntoTheRecordPage) {
    show();
    CheckinEditorPage* editor = go<CheckinEditorPage>(QStringLiteral("/practice/checkins/1"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(spinUntil([&] { return !editor->controller()->state().loading && editor->form(); }));
    // The answers go straight to the controller, past the form's inputs, so this test doesn't
    // depend on how the form lays out its fields.
    editor->controller()->changed(Json{{"mood", "good"}, {"note", "Walked in the park."}});
    ASSERT_TRUE(viewsSettled());
    auto* primary = editor->findChild<QPushButton*>(QStringLiteral("checkin-primary-action"));
    ASSERT_TRUE(primary);
    ASSERT_TRUE(spinUntil([&] {
        // Looked up again on each turn, since the editor may have replaced the button while
        // redrawing; a pointer from before the wait could be stale. The last lookup is the one
        // that gets clicked.
        primary = editor->findChild<QPushButton*>(QStringLiteral("checkin-primary-action"));
        return primary && primary->isEnabled();
    }));
    QTest::mouseClick(primary, Qt::LeftButton);
    // The record page is sought inside the editor and not in the whole window: finalizing shows it
    // within the editor page.
    ASSERT_TRUE(spinUntil([&] { return editor->findChild<TavixCheckinRecordPage*>() != nullptr; }));
}

// The editor is named after its check-in and leads to that check-in's
// records; back on the editor it reads its check-in again.
TEST_F(CheckinPagesTest, TheEditorIsNamedAfterItsCheckinAndOpensItsRecords) {
    show();
    CheckinEditorPage* editor = go<CheckinEditorPage>(QStringLiteral("/practice/checkins/1"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(spinUntil([&] { return !editor->controller()->state().loading && editor->form(); }));
    ASSERT_TRUE(viewsSettled());
    auto* title = shownChild<QLabel>(editor, QStringLiteral("app-refresh-app-bar-title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Daily reflection"));

    auto* history = shownChild<QToolButton>(editor, QStringLiteral("checkin-editor-history"));
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->isEnabled());
    EXPECT_EQ(history->toolTip(), QStringLiteral("提交记录"));
    QTest::mouseClick(history, Qt::LeftButton);
    TavixCheckinProjectHistoryPage* records = nullptr;
    // The click opens the page by itself, without go(), so the test does its own waiting. A page
    // that exists but isn't visible yet doesn't count.
    ASSERT_TRUE(spinUntil([&] { return (records = root->findChild<TavixCheckinProjectHistoryPage*>()) && records->isVisible(); }));
    EXPECT_TRUE(records->title().startsWith(QStringLiteral("Daily reflection"))) << records->title().toStdString();
    ASSERT_TRUE(viewsSettled());

    // Taken before the pop, so that requests from the first loading can't pass for the new
    // reading. With 12 requests recorded so far, mid(12) starts at the thirteenth.
    const qsizetype before = service().requests().size();
    ASSERT_TRUE(container().read(goRouterProvider)->pop());
    // The same editor pointer is used again: the page has to stay alive under the records page
    // while that one is open.
    ASSERT_TRUE(spinUntil([&] { return editor->isVisible(); }));
    EXPECT_TRUE(spinUntil([&] {
        for (const RecordedRequest& request : service().requests().mid(before)) {
            if (request.path.startsWith(QStringLiteral("/api/checkins"))) {
                return true;
            }
        }
        return false;
    })) << "back on the editor, the check-in is read again";
}

// The record list's rows are painted: a tap on one opens that record's page.
TEST_F(CheckinPagesTest, ARecordRowOpensItsRecordPage) {
    show();
    auto* history = go<TavixCheckinProjectHistoryPage>(QStringLiteral("/practice/checkins/1/history?name=Daily"));
    ASSERT_TRUE(history);
    AppPagedListState* list = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        list = history->findChild<AppPagedListState*>(QStringLiteral("checkin-records"));
        // Entries alone are not enough: until the list is laid out the first row has an empty
        // rectangle, and the click below would have no point to aim at.
        return list && list->model()->entries().size() > 0 && !list->itemRect(0).isEmpty();
    }));
    // There is no widget for a row, so the click goes to the viewport at the middle of the row's
    // rectangle.
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, list->itemRect(0).center());
    TavixCheckinRecordPage* record = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (record = root->findChild<TavixCheckinRecordPage*>()) && record->isVisible(); }));
    // The item is held as std::any; the cast must name its exact type and throws if the list holds
    // something else. Comparing ids shows that the tapped row's record opened, not just some
    // record page.
    EXPECT_EQ(record->recordId(), std::any_cast<const TavixCheckinRecord&>(list->itemAt(0)).recordId);
}

// A painted record row is read as what its card shows: its time, its place in
// the period and its feedback state, not its record id.
TEST_F(CheckinPagesTest, ARecordRowIsReadAsItsCard) {
    show();
    auto* history = go<TavixCheckinProjectHistoryPage>(QStringLiteral("/practice/checkins/1/history?name=Daily"));
    ASSERT_TRUE(history);
    AppPagedListState* list = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        list = history->findChild<AppPagedListState*>(QStringLiteral("checkin-records"));
        // Without a first item the loop below would run zero times and the test would pass without
        // checking a row.
        return list && list->model()->itemCount() > 0;
    }));
    const PagedListModel* model = list->model();
    for (int i = 0; i < model->itemCount(); ++i) {
        const auto& record = std::any_cast<const TavixCheckinRecord&>(list->itemAt(i));
        // An item's number need not be its row in the model, so itemRow() translates it before the
        // index is made.
        const QString spoken = model->index(model->itemRow(i)).data(Qt::AccessibleTextRole).toString();
        // The expected details come from the same record and the same list view as the painted
        // row, so the test follows the card's wording instead of repeating it.
        const TavixRecordSummaryFace face = tavixCheckinRecordFace(record, list->listView());
        EXPECT_TRUE(spoken.startsWith(formatTavixDateTime(AppLocalizations::of(list), record.submittedAt)))
            << spoken.toStdString();
        // A face without details would leave the next loop nothing to compare, so it has to fail
        // here.
        ASSERT_FALSE(face.details().isEmpty());
        for (const QString& detail : face.details()) {
            EXPECT_TRUE(spoken.contains(detail)) << spoken.toStdString() << " lacks " << detail.toStdString();
        }
        EXPECT_FALSE(spoken.contains(record.recordId)) << spoken.toStdString();
    }
}

// The main action of the record and share pages is the theme's filled button:
// its face is the primary colour, not the page's.
TEST_F(CheckinPagesTest, TheRecordAndShareActionsAreFilled) {
    show();
    const AppColorScheme& scheme = AppTheme::of(root.get())->scheme;
    TavixCheckinRecordPage* record = go<TavixCheckinRecordPage>(QStringLiteral("/practice/checkin-records/r-1"));
    ASSERT_TRUE(record);
    auto filledFace = [&](QPushButton* button) {
        EXPECT_TRUE(viewsSettled());
        const QImage face = button->grab().toImage();
        // Samples one pixel 8 in from the right edge at half height, clear of the rounded corners
        // and of a centred label: in an image of 200 by 40 that is (192, 20). The comparison is
        // exact, so a blended colour there counts as not filled.
        return face.pixelColor(face.width() - 8, face.height() / 2) == scheme.primary;
    };
    auto* request = shownChild<QPushButton>(record, QStringLiteral("checkin-feedback-request"));
    ASSERT_TRUE(request);
    EXPECT_TRUE(filledFace(request)) << "get feedback";
    // This icon is a child widget of the button, found by name; the save button further down
    // carries its icon as its own property instead.
    EXPECT_TRUE(shownChild(request, QStringLiteral("checkin-feedback-request-icon"))) << "with the feedback agent's icon";

    auto* share = shownChild<QWidget>(record, QStringLiteral("share-checkin-record"));
    ASSERT_TRUE(share);
    QTest::mouseClick(share, Qt::LeftButton);
    CheckinSharePage* page = nullptr;
    // Being found is not enough: the save button is judged once the page reports ready, and the
    // wait for that gets a limit of its own, 15000.
    ASSERT_TRUE(spinUntil([&] { return (page = root->findChild<CheckinSharePage*>()) && page->ready(); }, 15000));
    auto* save = shownChild<QPushButton>(page, QStringLiteral("save-checkin-share"));
    ASSERT_TRUE(save);
    ASSERT_TRUE(save->isEnabled());
    EXPECT_TRUE(filledFace(save)) << "save";
    EXPECT_FALSE(save->icon().isNull()) << "with the save icon";
}

// The paged lists of records and of error reports stand at most 1180 wide,
// centred, in a wide window, and fill a narrow one.
TEST_F(CheckinPagesTest, PagedListsAreCentredAtTheirWidthInAWideWindow) {
    struct Case {
        const char* path;
        // The object name of the list widget on that page.
        const char* list;
    };
    const Case cases[] = {{"/practice/checkins/1/history?name=Daily", "checkin-records"},
                          {"/practice/feedback", "tavix-feedback-tickets"}};
    // One width on each side of 1180, so both the limit and the full width get tested.
    for (const QSize window : {QSize(1600, 900), QSize(700, 800)}) {
        // Builds the window anew at this size; the old window and its pages are gone, so no widget
        // pointer may be carried from one size to the next.
        show(AppThemePreset::classicLight, window);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(window.width()));
            container().read(goRouterProvider)->go(QString::fromLatin1(c.path));
            ASSERT_TRUE(viewsSettled());
            auto* list = shownChild<QWidget>(root.get(), QString::fromLatin1(c.list));
            ASSERT_TRUE(list);
            ASSERT_TRUE(viewsSettled());
            // Counts on the list standing two levels below the widget that spans the page. Another
            // container in between would make this measure against the wrong rectangle.
            QWidget* page = list->parentWidget()->parentWidget();
            const QRect placed(list->mapTo(page, QPoint(0, 0)), list->size());
            if (window.width() > 1180) {
                EXPECT_EQ(placed.width(), 1180);
                // Centres are whole pixels, so an odd remainder may shift them by one. In a page
                // 1600 wide the list starts at 210 and covers 210 to 1389; both centres are 799.
                EXPECT_LE(std::abs(placed.center().x() - page->rect().center().x()), 1) << "centred";
            } else {
                EXPECT_EQ(placed.width(), page->width()) << "a narrow window: the whole width";
            }
        }
    }
}

// The check-ins, history and record pages stand their title in the middle of
// the bar in a wide window, and after the back and refresh buttons in a narrow one.
TEST_F(CheckinPagesTest, TitlesStandInTheMiddleOfTheBarInAWideWindow) {
    for (const char* path : {"/practice/checkins", "/practice/checkins/history", "/practice/checkin-records/r-1"}) {
        // One width on each side of 840, where the expected place of the title changes.
        for (const QSize window : {QSize(1280, 800), QSize(420, 800)}) {
            SCOPED_TRACE(std::string(path) + " at " + std::to_string(window.width()));
            show(AppThemePreset::classicLight, window);
            container().read(goRouterProvider)->go(QString::fromLatin1(path));
            ASSERT_TRUE(viewsSettled());
            QLabel* title = nullptr;
            ASSERT_TRUE(spinUntil([&] {
                // Looked up anew on each turn, and an empty title doesn't count: its width would
                // say nothing about where the final text stands.
                title = shownChild<QLabel>(root.get(), QStringLiteral("app-refresh-app-bar-title"));
                return title && !title->text().isEmpty();
            }));
            ASSERT_TRUE(viewsSettled());
            // The record page adds its share action once the record is read: judge the bar as it then stands.
            const auto offset = [&]() -> std::optional<int> {
                auto* shown = shownChild<QLabel>(root.get(), QStringLiteral("app-refresh-app-bar-title"));
                QWidget* bar = shown ? shown->parentWidget() : nullptr;
                // The title may sit several containers deep, so this climbs until it meets the
                // bar. Both rectangles are then in the bar's own coordinates.
                while (bar && !qobject_cast<AppRefreshAppBar*>(bar)) {
                    bar = bar->parentWidget();
                }
                if (!bar) {
                    // No title or no bar gives no number, so a failed lookup can't pass for an
                    // offset of 0.
                    return std::nullopt;
                }
                const QRect placed(shown->mapTo(bar, QPoint(0, 0)), shown->size());
                // The result has two meanings. In a wide window it is the signed distance between
                // the centres: a title covering 540 to 739 in a bar 1280 wide has centre 639, as
                // the bar has, which gives 0. In a narrow one it is the title's left edge.
                return window.width() >= 840 ? placed.center().x() - bar->rect().center().x() : placed.left();
            };
            if (window.width() >= 840) {
                // Polled rather than read once, because an action added late can move the title; 2
                // pixels either way are accepted.
                EXPECT_TRUE(spinUntil([&] { return offset() && std::abs(*offset()) <= 2; }))
                    << "in the middle, off by " << offset().value_or(-1);
            } else {
                ASSERT_TRUE(offset());
                // An upper bound: the title may start at most 23 pixels past the width kept for
                // the leading buttons.
                EXPECT_LT(*offset(), AppRefreshAppBar::backLeadingWidth + 24) << "after the leading buttons";
            }
        }
    }
}

// Opened without a name in its address, the records page takes the
// check-in's own name once the check-in has been read.
TEST_F(CheckinPagesTest, TheRecordsPageIsNamedAfterItsCheckinOnceKnown) {
    show();
    // Unlike the other tests' address for this page, this one has no name parameter, so the name
    // in the title can't come from the address.
    auto* records = go<TavixCheckinProjectHistoryPage>(QStringLiteral("/practice/checkins/1/history"));
    ASSERT_TRUE(records);
    EXPECT_TRUE(spinUntil([&] {
        auto* title = shownChild<QLabel>(records, QStringLiteral("app-refresh-app-bar-title"));
        return title && title->text() == QStringLiteral("Daily reflection · 提交记录");
    })) << records->title().toStdString();
}

// A suite name of its own lets a test filter separate the tests that write pictures from the ones
// above.
class CheckinPagesGalleryTest : public CheckinPagesTest {};

TEST_F(CheckinPagesGalleryTest, EveryPageLightDarkAndGlass) {
    // The suffix ends up in the file names: page and light become checkins-page-light.png. Two
    // presets with one suffix would overwrite each other's pictures.
    for (const auto& [preset, suffix] : {std::pair{AppThemePreset::classicLight, "light"}, std::pair{AppThemePreset::classicDark, "dark"},
                                         std::pair{AppThemePreset::liquidGlassLight, "glass"}}) {
        SCOPED_TRACE(suffix);
        show(preset);
        const QString tail = QStringLiteral("-") + QLatin1String(suffix);
        TavixCheckinsPage* list = go<TavixCheckinsPage>(QStringLiteral("/practice/checkins"));
        // Waits for a card to exist, so that the picture shows the loaded list and not the page
        // while it is still reading. The editor and record pictures below wait for their content
        // in the same way.
        ASSERT_TRUE(spinUntil([&] { return list->findChild<QWidget*>(QStringLiteral("checkin-card")) != nullptr; }));
        picture(QStringLiteral("page") + tail);
        CheckinEditorPage* editor = go<CheckinEditorPage>(QStringLiteral("/practice/checkins/3"));
        ASSERT_TRUE(spinUntil([&] { return !editor->controller()->state().loading; }));
        picture(QStringLiteral("editor-advice") + tail);
        TavixCheckinRecordPage* record = go<TavixCheckinRecordPage>(QStringLiteral("/practice/checkin-records/r-1"));
        ASSERT_TRUE(spinUntil([&] { return record->findChild<QWidget*>(QStringLiteral("checkin-feedback-card")) != nullptr; }));
        picture(QStringLiteral("record-none") + tail);
        go<TavixCheckinHistoryPage>(QStringLiteral("/practice/checkins/history"));
        picture(QStringLiteral("history") + tail);
        // The address carries the name percent-encoded: %20 stands for the space in "Daily
        // reflection".
        go<TavixCheckinProjectHistoryPage>(QStringLiteral("/practice/checkins/1/history?name=Daily%20reflection"));
        picture(QStringLiteral("project-history") + tail);
        go<TavixFeedbackTicketsPage>(QStringLiteral("/practice/feedback"));
        picture(QStringLiteral("tickets") + tail);
    }
}

TEST_F(CheckinPagesGalleryTest, TheMementoIsSavedAt1080By1620WhateverThePreview) {
    // The window is far smaller than the picture, so an image taken from the preview's size on
    // screen could not come out at 1080 by 1620.
    show(AppThemePreset::classicLight, {520, 760});
    TavixCheckinRecordPage* record = go<TavixCheckinRecordPage>(QStringLiteral("/practice/checkin-records/r-1"));
    QWidget* share = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (share = record->findChild<QWidget*>(QStringLiteral("share-checkin-record"))) && share->isVisible(); }));
    QTest::mouseClick(share, Qt::LeftButton);
    CheckinSharePage* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = root->findChild<CheckinSharePage*>()) && page->ready(); }, 15000));
    ASSERT_TRUE(viewsSettled());
    // Rendered from the canvas at a fixed pixel ratio, which makes the size independent of the
    // window.
    const QImage image = page->canvas()->toImage(kCheckinCardPixelRatio);
    EXPECT_EQ(image.size(), QSize(1080, 1620));
    picture(QStringLiteral("share"));
    const QString folder = galleryFolder();
    // The format is named outright and the picture is written as JPEG, while picture() writes PNG.
    EXPECT_TRUE(image.save(folder + QStringLiteral("/checkins-share-image.jpg"), "JPG"));
}

// The history's category cards are rounded like the app's other cards, with
// the check-in's icon on a disc; the empty reports list shows the support
// glyph of the icon font, not a system icon.
TEST_F(CheckinPagesTest, HistoryCardsAndTheEmptyReportsListTakeTheAppsLook) {
    show();
    const AppColorScheme& scheme = AppTheme::of(root.get())->scheme;
    TavixCheckinHistoryPage* history = go<TavixCheckinHistoryPage>(QStringLiteral("/practice/checkins/history"));
    QWidget* card = shownChild<QWidget>(history, QStringLiteral("checkin-history-category"));
    ASSERT_TRUE(card);
    ASSERT_TRUE(viewsSettled());
    const QImage face = card->grab().toImage();
    // A square frame draws its corner as its edge; a rounded card leaves the corner out.
    EXPECT_NE(face.pixelColor(0, 0), face.pixelColor(0, face.height() / 2)) << "a rounded corner";
    // The disc shows beside the glyph, on the card's starting side.
    bool disc = false;
    // Walks the middle row of pixels through the left third of the card and stops at the first one
    // in the disc's colour. For a card 900 wide that is x from 0 to 299.
    for (int x = 0; x < face.width() / 3 && !disc; ++x) {
        disc = face.pixelColor(x, face.height() / 2) == scheme.primaryContainer;
    }
    EXPECT_TRUE(disc);

    TavixFeedbackTicketsPage* tickets = go<TavixFeedbackTicketsPage>(QStringLiteral("/practice/feedback"));
    auto* icon = shownChild<QLabel>(tickets, QStringLiteral("tavix-empty-icon"));
    ASSERT_TRUE(icon);
    const QImage glyph = icon->pixmap().toImage();
    int outlined = 0;
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            const QColor pixel = glyph.pixelColor(x, y);
            // Adds 1 for a fully opaque pixel in exactly the outline colour. Smoothed edge pixels
            // are partly transparent and don't count; a missing pixmap has no pixels and leaves
            // the sum at 0, which fails below.
            outlined += pixel.alpha() == 255 && pixel.rgb() == scheme.outline.rgb();
        }
    }
    EXPECT_GT(outlined, 50) << "the glyph in the outline colour";
}

// An account registered by SMS has no user name: its share page says what is
// missing and leads to the profile instead of asking for retries; once a name
// is set, the card is made.
TEST_F(CheckinPagesTest, AnAccountWithoutAUserNameIsLedToSetOneBeforeSharing) {
    show();
    auto setUsername = [&](const Json& name) {
        Json profile = service().state(QStringLiteral("profile"));
        // The keyed writes below need an object, so any other kind of value is replaced by an
        // empty one. An existing profile is kept, and just the user name of u1 changes.
        if (!profile.is_object()) {
            profile = Json::object();
        }
        profile["u1"]["fields"]["username"] = name;
        service().setState(QStringLiteral("profile"), profile);
    };
    auto openShare = [&]() -> CheckinSharePage* {
        TavixCheckinRecordPage* record = go<TavixCheckinRecordPage>(QStringLiteral("/practice/checkin-records/r-1"));
        auto* share = shownChild<QWidget>(record, QStringLiteral("share-checkin-record"));
        if (!share) {
            // shownChild() has already reported the failure; the null return lets the caller's
            // assertion stop the test.
            return nullptr;
        }
        QTest::mouseClick(share, Qt::LeftButton);
        CheckinSharePage* page = nullptr;
        // Waits for the page to be visible, not ready: without a user name it stays not ready, and
        // waiting for that would run into the time limit. The result is left to the caller's
        // checks.
        spinUntil([&] { return (page = root->findChild<CheckinSharePage*>()) && page->isVisible(); });
        return page;
    };
    // A JSON null, set before the share page opens, so that the page meets the missing name when
    // it reads the profile.
    setUsername(nullptr);
    // A QPointer turns null when the page is destroyed. The wait after the click needs that, since
    // the page may be deleted by then and a plain pointer would dangle.
    QPointer<CheckinSharePage> page = openShare();
    ASSERT_TRUE(page);
    auto* setName = shownChild<QPushButton>(page, QStringLiteral("checkin-share-set-username"));
    ASSERT_TRUE(setName);
    EXPECT_FALSE(page->ready());
    EXPECT_EQ(shownChild<QLabel>(page, QStringLiteral("checkin-share-unavailable"))->text(),
              QStringLiteral("你的账号还没有用户名。设置用户名后，就能生成打卡纪念卡。"));
    QTest::mouseClick(setName, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return container().read(goRouterProvider)->path() == QStringLiteral("/profile"); }));
    // Either outcome counts as closed: the page is destroyed, or it is still there but hidden.
    ASSERT_TRUE(spinUntil([&] { return !page || !page->isVisible(); })) << "the share page closed over the profile";
    ASSERT_TRUE(viewsSettled());

    setUsername("Lin");
    // Starts again from the record page, so a new share page reads the name just set; this time
    // the wait is for ready().
    page = openShare();
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return page->ready(); }, 15000));
}

}  // namespace
}  // namespace verdane::test
