// The tag manager and the filter dialog in a themed window over the test
// service: searching, the limits, pending tag writes, names and deletions;
// the days, the tags a manager deleted, clearing and submitting the filters.
#include "features/inspirations/presentation/pages/inspiration_dialogs.h"
#include "features/inspirations/presentation/pages/inspiration_tags_view.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"
#include "tests/features/inspirations/inspiration_fixture.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace verdane::test {
namespace {

// Drives tag and filter dialogs through real widgets and checks what they show, what they return
// and what reaches the test service. A test first seeds tags or scripts a reply, then opens a
// view, waits with spinUntil and finds child widgets by object name. The current window lives in
// host_, and every call to host() or manager() replaces it, so a test works with one window at a
// time. Service state has to be in place before a view is opened, because the helper waits for the
// view's first load.
class InspirationTagDialogsTest : public InspirationTest {
protected:
    // Dialog routes are top-level widgets, so they are closed by hand while the window they were
    // shown over still exists. Only then does the window go, and the base fixture is torn down
    // last because the widgets use its container and service.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<AppDialogRoute*>(top)) {
                top->close();
            }
        }
        host_.reset();
        InspirationTest::TearDown();
    }

    // Assigning to host_ builds the new window before it destroys the old one, so a pointer
    // returned by an earlier call dangles afterwards.
    QWidget* host(QLocale locale = QLocale(QLocale::English)) {
        host_ = std::make_unique<ThemedWindow>(AppThemePreset::classicLight, QSize(700, 800));
        host_->widget.setLocale(locale);
        publishApp(&host_->widget);
        return &host_->widget;
    }

    // Returns once the first load is over. A timeout is recorded as a failure but the view is
    // still returned, so the caller runs on. As host() swaps the window, treat a view from an
    // earlier call as gone.
    InspirationTagsView* manager(QLocale locale = QLocale(QLocale::English)) {
        auto* view = new InspirationTagsView(container(), host(locale));
        view->show();
        EXPECT_TRUE(spinUntil([&] { return !view->busy(); }));
        return view;
    }

    // The save's result is not used: the tag is looked up by name in a fresh list, which is how
    // the test learns the id the service gave it. Names must therefore be unique within a test.
    InspirationTag customTag(const QString& name) {
        await(writes()->saveTag(name, std::nullopt));
        for (const InspirationTag& tag : await(reads()->tags(false))) {
            if (tag.name() == name) {
                return tag;
            }
        }
        // A value has to be returned even when the tag is missing, so the failure is recorded and
        // the first tag stands in. Later checks in that test then mean little; read this failure
        // first.
        ADD_FAILURE() << "no tag " << name.toStdString();
        return await(reads()->tags(false)).front();
    }

    // Reads the whole state, changes one key and writes everything back, so the tags already saved
    // survive. Call it before opening the view that should see the new value.
    void setServiceMetadata(const char* key, Json value) {
        Json state = service().state(QStringLiteral("inspirations"));
        state["u1"]["metadata"][key] = std::move(value);
        service().setState(QStringLiteral("inspirations"), state);
    }

    // The confirmation or name dialog shown over the window, once it holds `child`.
    template <typename T = QPushButton>
    T* dialogChild(const QString& name) {
        // The route is looked up again on each pass, since the dialog may not be open yet or may
        // still be filling. After a timeout the result is null, so check it before use.
        T* found = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            AppDialogRoute* route = shownRoute();
            found = route ? route->findChild<T*>(name) : nullptr;
            return found != nullptr;
        }));
        return found;
    }

    std::unique_ptr<ThemedWindow> host_;
};

// Returns the ids of the rows, taken from their object names. findChildren also finds hidden
// widgets, so a row that was merely hidden by a search would still be listed here.
QStringList managerRows(InspirationTagsView* view) {
    QStringList ids;
    for (QWidget* row : view->findChildren<QWidget*>()) {
        if (row->objectName().startsWith(QStringLiteral("inspiration-tag-row:"))) {
            ids << row->objectName().mid(int(qstrlen("inspiration-tag-row:")));
        }
    }
    // Sorting makes the result independent of the order on screen; anything compared with it must
    // be sorted too.
    ids.sort();
    return ids;
}

QString managerText(InspirationTagsView* view, const char* name) {
    auto* label = view->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

TEST_F(InspirationTagDialogsTest, TheManagerSearchesShownNamesAndCountsEveryCustomTag) {
    const InspirationTag imports = customTag(QStringLiteral("Imports"));
    const InspirationTag reading = customTag(QStringLiteral("Reading"));
    struct Case {
        QLocale locale;
        QString query;
        QStringList rows;
        QString empty;  // the text where no custom tag is shown
    };
    const QLocale english(QLocale::English);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // The search runs on the name as shown in the view's language, so the Chinese query finds a
    // built-in tag whose id is English. The empty text depends on custom tags alone: "casual"
    // still shows a built-in row and yet reports no match, while "imp" also finds the custom
    // "Imports" and shows no such text.
    const Case cases[] = {
        {english, QStringLiteral("imp"), {"builtin-important", imports.id()}, "<none>"},
        {english, QStringLiteral("casual"), {"builtin-casual"}, "No matching tags"},
        {chinese, QStringLiteral("重"), {"builtin-important"}, QStringLiteral("没有匹配的标签")},
        {english, QString(), {"builtin-casual", "builtin-important", imports.id(), reading.id()}, "<none>"},
    };
    for (const Case& c : cases) {
        InspirationTagsView* view = manager(c.locale);
        view->findChild<QLineEdit*>(QStringLiteral("inspiration-manage-tag-search"))->setText(c.query);
        QStringList expected = c.rows;
        // The ids of custom tags come from the service, so their place among the built-in ids is
        // not known in advance.
        expected.sort();
        EXPECT_EQ(managerRows(view), expected) << c.query.toStdString();
        EXPECT_EQ(managerText(view, "inspiration-tags-empty"), c.empty) << c.query.toStdString();
        // Hidden tags are still counted.
        EXPECT_EQ(managerText(view, "inspiration-tag-capacity"),
                  c.locale == chinese ? QStringLiteral("2 / 20 个自定义标签") : QStringLiteral("2 / 20 custom tags"));
    }

    // Built-in tags are locked and have no menu; the user's own have one.
    InspirationTagsView* view = manager();
    QWidget* builtin = view->findChild<QWidget*>(QStringLiteral("inspiration-tag-row:builtin-important"));
    ASSERT_NE(builtin, nullptr);
    EXPECT_NE(builtin->findChild<QLabel*>(QStringLiteral("inspiration-tag-lock")), nullptr);
    EXPECT_TRUE(builtin->findChildren<QToolButton*>().isEmpty());
    QWidget* own = view->findChild<QWidget*>(QStringLiteral("inspiration-tag-row:") + reading.id());
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->findChild<QToolButton*>(QStringLiteral("inspiration-tag-menu:") + reading.id()), nullptr);
}

TEST_F(InspirationTagDialogsTest, ANewTagNeedsTheLimitsAndRoomForIt) {
    // Without the limits (the live read fails) the cached tags show, with no capacity and no changes.
    await(reads()->tags(false));
    // This read has to come after the tags were cached above, or the view would have nothing to
    // show. With times at 1 only the next metadata request fails, and the managers opened further
    // down load their limits normally.
    service().script({.method = QStringLiteral("GET"),
                      .path = QStringLiteral("/api/inspirations/metadata"),
                      .times = 1,
                      .body = QByteArray("x"),
                      .dropAfterBytes = 0});
    InspirationTagsView* offline = manager();
    EXPECT_FALSE(offline->findChild<QPushButton*>(QStringLiteral("inspiration-add-tag"))->isEnabled());
    EXPECT_EQ(offline->findChild<QLabel*>(QStringLiteral("inspiration-tag-capacity")), nullptr);
    EXPECT_NE(offline->findChild<QWidget*>(QStringLiteral("inspiration-tags-error")), nullptr);
    EXPECT_EQ(managerRows(offline), (QStringList{"builtin-casual", "builtin-important"}));

    customTag(QStringLiteral("One"));
    customTag(QStringLiteral("Two"));
    struct Case {
        int maxCustomTags;
        bool canAdd;
    };
    // Two custom tags exist by now. A limit of 2 leaves no room, as 2 is not below 2; a limit of 3
    // leaves room for one more.
    for (const Case& c : {Case{2, false}, Case{3, true}}) {
        setServiceMetadata("maxCustomTags", c.maxCustomTags);
        InspirationTagsView* view = manager();
        EXPECT_EQ(view->findChild<QPushButton*>(QStringLiteral("inspiration-add-tag"))->isEnabled(), c.canAdd)
            << c.maxCustomTags;
        EXPECT_EQ(view->canAdd(), c.canAdd);
    }
}

TEST_F(InspirationTagDialogsTest, APendingTagWriteBlocksEveryChangeUntilItIsRecovered) {
    const InspirationTag reading = customTag(QStringLiteral("Reading"));
    // Breaks one reply to a tag creation, so the client cannot tell how the write ended and keeps
    // it in the journal under "tag:new". The retry made by the recovery gets a normal reply.
    service().script({.method = QStringLiteral("POST"),
                      .path = QStringLiteral("/api/inspirations/tags"),
                      .times = 1,
                      .body = QByteArray("x"),
                      .dropAfterBytes = 0});
    EXPECT_FALSE(failureMessage([&] { await(writes()->saveTag(QStringLiteral("Lost"), std::nullopt)); }).isEmpty());
    ASSERT_TRUE(entry(QStringLiteral("tag:new")));

    InspirationTagsView* view = manager();
    // The button's name ends in the journal key, so it belongs to this one pending write.
    auto* recover = view->findChild<QPushButton*>(QStringLiteral("inspiration-tag-recovery:tag:new"));
    ASSERT_NE(recover, nullptr);
    EXPECT_EQ(recover->text(), QStringLiteral("Recover last operation"));
    EXPECT_FALSE(view->findChild<QPushButton*>(QStringLiteral("inspiration-add-tag"))->isEnabled());
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("inspiration-tag-row:") + reading.id())->isEnabled())
        << "the row's tap and its menu wait";

    recover->click();
    // Being idle is not enough, as the view may also be idle before the recovery has started. The
    // vanished button shows that the entry was dealt with.
    ASSERT_TRUE(spinUntil([&] {
        return !view->busy() && !view->findChild<QPushButton*>(QStringLiteral("inspiration-tag-recovery:tag:new"));
    }));
    EXPECT_FALSE(entry(QStringLiteral("tag:new")));
    // begin and end come from two separate calls, so this relies on tags() returning a reference
    // to one container.
    EXPECT_TRUE(std::any_of(view->tags().begin(), view->tags().end(),
                            [](const InspirationTag& tag) { return tag.name() == QLatin1String("Lost"); }));
    EXPECT_TRUE(view->findChild<QPushButton*>(QStringLiteral("inspiration-add-tag"))->isEnabled());
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("inspiration-tag-row:") + reading.id())->isEnabled());
}

TEST_F(InspirationTagDialogsTest, ANameIsCheckedAndSavedTrimmed) {
    InspirationTagsView* view = manager();
    view->findChild<QPushButton*>(QStringLiteral("inspiration-add-tag"))->click();
    auto* name = dialogChild<QLineEdit>(QStringLiteral("inspiration-tag-name"));
    ASSERT_NE(name, nullptr);
    // The cast expects the field to sit directly in the form; putting a wrapper widget between
    // them would make it null.
    auto* form = qobject_cast<InspirationTagNameForm*>(name->parentWidget());
    ASSERT_NE(form, nullptr);
    auto* counter = form->findChild<QLabel*>(QStringLiteral("inspiration-tag-name-counter"));
    auto* check = form->findChild<QLabel*>(QStringLiteral("inspiration-tag-name-check"));
    struct Case {
        QString typed;
        QString counter;
        std::optional<QString> problem;
    };
    // Length is counted after trimming and in whole characters: "  Focus  " is 9 long but counts
    // 5, and twelve emoji count 12 although QString holds them as 24 UTF-16 units. The 13-letter
    // case must stay last, because the refused save below uses the text it leaves in the field.
    const Case cases[] = {
        {QStringLiteral("   "), QStringLiteral("0/12"), QStringLiteral("Enter a tag name")},
        {QStringLiteral("  Focus  "), QStringLiteral("5/12"), std::nullopt},
        {QStringLiteral("🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂"), QStringLiteral("12/12"), std::nullopt},
        {QStringLiteral("abcdefghijklm"), QStringLiteral("13/12"),
         QStringLiteral("Use no more than 12 characters for the tag name")},
    };
    for (const Case& c : cases) {
        name->setText(c.typed);
        EXPECT_EQ(counter->text(), c.counter) << c.typed.toStdString();
        EXPECT_EQ(form->problem(), c.problem) << c.typed.toStdString();
    }
    // A refused save shows why and stays open; the check then follows every change.
    form->save();
    EXPECT_EQ(check->text(), QStringLiteral("Use no more than 12 characters for the tag name"));
    name->setText(QStringLiteral("  Focus  "));
    EXPECT_TRUE(check->text().isEmpty());
    form->findChild<QPushButton*>(QStringLiteral("inspiration-tag-name-save"))->click();
    ASSERT_TRUE(spinUntil([&] {
        return std::any_of(view->tags().begin(), view->tags().end(),
                           [](const InspirationTag& tag) { return tag.name() == QLatin1String("Focus"); });
    }));
    // The view could show a trimmed name even if the raw text had been sent, so the request itself
    // is checked too.
    EXPECT_EQ(service().requests(QStringLiteral("POST"), QStringLiteral("/api/inspirations/tags")).last().json()["name"],
              "Focus");
}

TEST_F(InspirationTagDialogsTest, AFailedDeletionIsShownAndKeepsTheTag) {
    const InspirationTag reading = customTag(QStringLiteral("Reading"));
    InspirationTagsView* view = manager();
    auto* more = view->findChild<QToolButton*>(QStringLiteral("inspiration-tag-menu:") + reading.id());
    ASSERT_NE(more, nullptr);
    QAction* remove = more->menu()->findChild<QAction*>(QStringLiteral("inspiration-tag-delete"));
    ASSERT_NE(remove, nullptr);

    // Cancelled: nothing is sent.
    remove->trigger();
    dialogChild(QStringLiteral("inspiration-confirm-no"))->click();
    // Without this wait the check for no request could pass simply because a late one had not gone
    // out yet.
    ASSERT_TRUE(viewsSettled());
    EXPECT_TRUE(service().requests(QStringLiteral("DELETE"), QStringLiteral("/api/inspirations/tags/") + reading.id())
                    .isEmpty());

    service().script({.method = QStringLiteral("DELETE"),
                      .path = QStringLiteral("/api/inspirations/tags/") + reading.id(),
                      .times = 1,
                      .body = QByteArray("x"),
                      .dropAfterBytes = 0});
    // The same action is triggered again, which works because cancelling left the row and its menu
    // in place.
    remove->trigger();
    dialogChild(QStringLiteral("inspiration-confirm-yes"))->click();
    // Waits for the error as well as for idle, since the view may be idle for a moment before the
    // deletion begins.
    ASSERT_TRUE(spinUntil([&] {
        return !view->busy() && view->findChild<QWidget*>(QStringLiteral("inspiration-tags-error")) != nullptr;
    }));
    EXPECT_TRUE(managerRows(view).contains(reading.id()));
    // The journal keeps the deletion for its recovery.
    EXPECT_NE(view->findChild<QPushButton*>(QStringLiteral("inspiration-tag-recovery:tag:") + reading.id()), nullptr);
}

class InspirationFilterDialogTest : public InspirationTagDialogsTest {};

// The day picked last wins. If it crosses the other end, that end is cleared rather than moved:
// with May 5 as the last day, picking May 10 as the first leaves May 10 and no last day. Equal
// days do not cross, so a range of one day is kept.
TEST_F(InspirationFilterDialogTest, DaysThatCrossClearTheOtherEnd) {
    struct Case {
        const char* name;
        std::optional<QDate> start, end;
        bool pickStart;
        QDate picked;
        std::optional<QDate> wantStart, wantEnd;
    };
    const QDate may5(2026, 5, 5), may10(2026, 5, 10), may1(2026, 5, 1);
    const Case cases[] = {
        {"a first day after the last clears the last", std::nullopt, may5, true, may10, may10, std::nullopt},
        {"a last day before the first clears the first", may10, std::nullopt, false, may5, std::nullopt, may5},
        {"a last day before the first, with both set", may10, QDate(2026, 5, 20), false, may5, std::nullopt, may5},
        {"days in order stay", may1, may10, true, may5, may5, may10},
        {"one day for both", may5, may10, false, may5, may5, may5},
    };
    for (const Case& c : cases) {
        // The dialog is never shown and gets no tags; the callback for managing tags only fills
        // the parameter and returns an empty list.
        InspirationFilterDialog dialog({.start = c.start, .end = c.end}, {}, [] {
            return []() -> QCoro::Task<std::vector<InspirationTag>> { co_return std::vector<InspirationTag>{}; }();
        });
        if (c.pickStart) {
            dialog.setStart(c.picked);
        } else {
            dialog.setEnd(c.picked);
        }
        EXPECT_EQ(dialog.chosen().start, c.wantStart) << c.name;
        EXPECT_EQ(dialog.chosen().end, c.wantEnd) << c.name;
    }
}

TEST_F(InspirationFilterDialogTest, TagsTheManagerDeletedLeaveTheSelection) {
    const InspirationTag reading = customTag(QStringLiteral("Reading"));
    const std::vector<InspirationTag> tags = await(reads()->tags(false));
    QWidget* window = host();
    // The callback takes the place of the tag manager: it deletes one of the two selected tags and
    // hands back the list read afterwards, from which the dialog works out what is left of the
    // selection.
    auto* dialog = new InspirationFilterDialog(
        {.tagIds = {reading.id(), QStringLiteral("builtin-important")}}, tags,
        [tagWrites = writes(), tagReads = reads(), reading] {
            // The inner lambda is a coroutine and captures nothing on purpose: its arguments are
            // copied into the coroutine frame and outlive each suspension. Captures would live in
            // the temporary lambda object, which is gone once this statement ends.
            return [](std::shared_ptr<InspirationSimpleWrites> writing, std::shared_ptr<InspirationReads> rereads,
                      InspirationTag deleted) -> QCoro::Task<std::vector<InspirationTag>> {
                // The deletion must finish before the list is read again, or the result could
                // still hold the deleted tag.
                auto deleting = writing->deleteTag(deleted);
                co_await std::move(deleting);
                auto rereading = rereads->tags(false);
                co_return co_await std::move(rereading);
            }(tagWrites, tagReads, reading);
        },
        window);
    dialog->show();
    dialog->findChild<QPushButton*>(QStringLiteral("inspiration-manage-tags"))->click();
    // The click only starts the callback's task, so the selection drops from two tags to one some
    // time later.
    ASSERT_TRUE(spinUntil([&] { return dialog->chosen().tagIds.size() == 1; }));
    EXPECT_EQ(dialog->chosen().tagIds, QSet<QString>{QStringLiteral("builtin-important")});
    // The picker holds a selection of its own, which has to follow the dialog's filters.
    EXPECT_EQ(dialog->findChild<InspirationTagPicker*>()->selection(), QStringList{QStringLiteral("builtin-important")});
}

TEST_F(InspirationFilterDialogTest, ClearingKeepsItOpenAndOnlySearchingChangesTheFilters) {
    QWidget* window = host();
    const InspirationFilters earlier{.keyword = QStringLiteral("walk"),
                                     .tagIds = {QStringLiteral("builtin-casual")},
                                     .start = QDate(2026, 5, 1),
                                     .end = QDate(2026, 5, 31)};
    const std::vector<InspirationTag> tags = await(reads()->tags(false));

    // "Clear filters" empties everything and stays open; "Cancel" then closes with nothing.
    const std::optional<InspirationFilters> cancelled =
        runDialog(showInspirationFilterDialog(window, container(), earlier, tags), [](AppDialogRoute* route) {
            auto* dialog = route->findChild<InspirationFilterDialog*>();
            ASSERT_NE(dialog, nullptr);
            route->findChild<QPushButton*>(QStringLiteral("inspiration-filter-clear"))->click();
            EXPECT_FALSE(dialog->chosen().isActive());
            EXPECT_EQ(shownRoute(), route) << "still open";
            route->findChild<QPushButton*>(QStringLiteral("inspiration-filter-cancel"))->click();
        });
    // No value means nothing was submitted, even though the dialog had been cleared; an empty set
    // of filters would be a different answer.
    EXPECT_FALSE(cancelled.has_value());
    // Lets the first dialog finish closing before a second one is opened over the same window.
    ASSERT_TRUE(viewsSettled());

    // Enter in the keyword field searches, with the keyword trimmed.
    const std::optional<InspirationFilters> submitted =
        runDialog(showInspirationFilterDialog(window, container(), earlier, tags), [](AppDialogRoute* route) {
            auto* query = route->findChild<QLineEdit*>(QStringLiteral("inspiration-filter-query"));
            ASSERT_NE(query, nullptr);
            query->setText(QStringLiteral("  morning run  "));
            QTest::keyClick(query, Qt::Key_Return);
        });
    // Reading through an empty optional is undefined, so the test stops here if nothing was
    // submitted. Tags and days were not touched in the dialog and must come back as they went in.
    ASSERT_TRUE(submitted.has_value());
    EXPECT_EQ(submitted->keyword, QStringLiteral("morning run"));
    EXPECT_EQ(submitted->tagIds, earlier.tagIds);
    EXPECT_EQ(submitted->start, earlier.start);
    EXPECT_EQ(submitted->end, earlier.end);
}

}  // namespace
}  // namespace verdane::test
