// The course pages over the seeded course: what the home, term, assignment and
// credits pages show, and what the assignment page sends.
#include "core/database/account_document_store.h"
#include "core/localization/app_localizations.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/desktop_refresh_button.h"
#include "features/courses/application/course_assignment_controller.h"
#include "features/courses/domain/course_rules.h"
#include "features/courses/presentation/pages/course_assignment_page.h"
#include "features/courses/presentation/pages/course_credits_page.h"
#include "features/courses/presentation/pages/course_detail_page.h"
#include "features/courses/presentation/pages/course_term_page.h"
#include "features/courses/presentation/pages/practice_courses_page.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/tavix/presentation/widgets/tavix_dynamic_form.h"
#include "features/tavix/presentation/widgets/tavix_form_readiness.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "tests/features/courses/course_account_documents.h"
#include "tests/features/courses/presentation/course_pages_fixture.h"

#include <QAbstractItemModelTester>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace verdane::test {
namespace {

// Reads the tiles named key in the order findChildren yields them and marks a disabled one, so one
// list comparison covers titles, order and whether a tile can be opened. A tile without a title
// label is skipped, so an empty list can also mean that the tiles have no title yet.
QStringList tileTitles(const QWidget* view, const QString& key) {
    QStringList titles;
    for (const QWidget* tile : view->findChildren<QWidget*>(key)) {
        if (const auto* title = tile->findChild<QLabel*>(QStringLiteral("course-tile-title"))) {
            titles << title->text() + (tile->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        }
    }
    return titles;
}

TEST_F(CoursePagesTest, TheHomeShowsRunningTermsAndWhichCoursesOpen) {
    auto* page = place(new PracticeCoursesPage(container()));
    // In Fatal mode the tester aborts the run at the first inconsistent model signal. It stays
    // attached to the end of the test, so it watches both the first load and the later removal of
    // the ended term.
    QAbstractItemModelTester tester(page->list()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The catalogue and the current terms arrive each in their own time.
    ASSERT_TRUE(spinUntil([&] {
        return !tileTitles(page, QStringLiteral("practice-course")).isEmpty() &&
               !tileTitles(page, QStringLiteral("practice-current-term")).isEmpty();
    }));
    EXPECT_EQ(tileTitles(page, QStringLiteral("practice-current-term")), QStringList{"2026 春季"});
    // A course that cannot be opened is still listed, but as a disabled tile.
    EXPECT_EQ(tileTitles(page, QStringLiteral("practice-course")), (QStringList{"正念入门", "进阶冥想 (disabled)"}));

    // A term that has ended drops out; the line for no running term shows.
    changeCourses([](Json& courses) { courses["terms"][0]["endAt"] = courseNowMs() - 1; });
    // Changing the seeded data does not reach the open page by itself; invalidating the provider
    // makes it read the terms again. The term's end now lies one millisecond in the past.
    container().invalidate(currentCourseTermsProvider);
    ASSERT_TRUE(spinUntil([&] { return !texts(page, QStringLiteral("practice-no-current-term")).isEmpty(); }));
    EXPECT_TRUE(tileTitles(page, QStringLiteral("practice-current-term")).isEmpty());
}

// The running term's card stands out from the page: its own opaque green in
// every theme, not a faint tint of it.
TEST_F(CoursePagesTest, TheRunningTermCardIsFilledWithItsOpaqueGreen) {
    struct Case {
        AppThemePreset preset;
        QColor fill;
    };
    for (const Case& c : {Case{AppThemePreset::classicLight, QColor(0xB8, 0xE3, 0xA7)},
                          Case{AppThemePreset::classicDark, QColor(0x1F, 0x54, 0x2F)},
                          Case{AppThemePreset::liquidGlassLight, QColor(0xB8, 0xE3, 0xA7)}}) {
        window(c.preset);
        auto* page = place(new PracticeCoursesPage(container()));
        PracticeCardSurface* card = nullptr;
        // The condition stores what it finds, so card is set once the wait succeeds. The card
        // arrives with the current terms and cannot be looked up right after the page is placed.
        ASSERT_TRUE(spinUntil([&] {
            return (card = page->findChild<PracticeCardSurface*>(QStringLiteral("practice-current-term"))) != nullptr;
        }));
        // QColor compares alpha as well, and a colour built from three channels has alpha 255, so
        // a translucent tint of the same green fails here too.
        EXPECT_EQ(card->look().fill, c.fill) << c.fill.name().toStdString();
        EXPECT_EQ(card->look().fill.alpha(), 255);
    }
}

TEST_F(CoursePagesTest, TheTermPageTakesItsTitleFromTheOverviewAndCountsOneAttemptWithoutALimit) {
    // Two changes for two checks: without maxSubmissions the tile must word the limit as 1, and
    // the new term name differs from the one handed to the page, which shows where the title comes
    // from.
    changeCourses([](Json& courses) {
        courses["assignments"][0].erase("maxSubmissions");
        courses["terms"][0]["termName"] = "2026 春季（更新）";
    });
    const Json given{{"courseId", 12}, {"courseName", "正念入门"}, {"stageId", 4}, {"stageName", "第一阶"},
                     {"termId", 31}, {"termName", "2026 春季"}};
    auto* page = place(new CourseTermPage(container(), Course::fromJson(given), CourseTerm::fromJson(given)));
    // Read before the wait, so this title is still built from the given course and term. Once the
    // overview has loaded, the name from the server replaces the given one.
    EXPECT_EQ(page->title(), QStringLiteral("正念入门 · 第一阶 · 2026 春季"));
    ASSERT_TRUE(spinUntil([&] { return !tileTitles(page, QStringLiteral("course-term-assignment")).isEmpty(); }));
    EXPECT_EQ(page->title(), QStringLiteral("正念入门 · 第一阶 · 2026 春季（更新）"));
    const QWidget* tile = page->findChild<QWidget*>(QStringLiteral("course-term-assignment"));
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("course-tile-subtitle"))->text(),
              QStringLiteral("满分 10 · 每期最多 1 次主动提交"));
    const auto* history = page->findChild<QPushButton*>(QStringLiteral("course-term-history"));
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isFlat());
    EXPECT_FALSE(history->icon().isNull());
}

// The term page words its assignment limits and its history button in each language as the course pages do.
TEST_F(CoursePagesTest, TheTermPageWordsItsLimitsAndHistoryInEachLanguage) {
    // Each case pairs a locale with the full wording expected for a maximum score of 10 and the
    // seeded limit of 3 attempts.
    struct Case {
        QLocale locale;
        QString limits;
        QString history;
    };
    const Json given{{"courseId", 12}, {"courseName", "正念入门"}, {"stageId", 4}, {"stageName", "第一阶"},
                     {"termId", 31}, {"termName", "2026 春季"}};
    for (const Case& c : {Case{QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("满分 10 · 每期最多 3 次主动提交"),
                               QStringLiteral("本期全部提交与成绩")},
                          Case{QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
                               QStringLiteral("滿分 10 · 每期最多 3 次主動提交"), QStringLiteral("本期全部提交與成績")},
                          Case{QLocale(QLocale::English, QLocale::UnitedStates),
                               QStringLiteral("Maximum score: 10 · voluntary attempts per term: 3"),
                               QStringLiteral("All submissions and grades in this term")}}) {
        // Made inside the window, so that the texts it words at once take the window's language.
        auto* page = place(new CourseTermPage(container(), Course::fromJson(given), CourseTerm::fromJson(given), {},
                                              window(AppThemePreset::classicLight, {900, 900}, c.locale)));
        ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>(QStringLiteral("course-term-assignment")); }));
        const QWidget* tile = page->findChild<QWidget*>(QStringLiteral("course-term-assignment"));
        // Both sides are turned into std::string, which gtest prints as readable text when the
        // wording differs.
        EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("course-tile-subtitle"))->text().toStdString(),
                  c.limits.toStdString());
        EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("course-term-history"))->text().toStdString(),
                  c.history.toStdString());
        // Drops the window together with the page inside it, so the next locale starts from a new
        // window and findChild cannot meet widgets of the last one.
        window_.reset();
    }
}

// The assignment page reloads from its bar and by a pull, and keeps its
// working column at 800 even in a wide window.
TEST_F(CoursePagesTest, TheAssignmentPageReloadsFromItsBarInAColumnOfEightHundred) {
    // The window is much wider than the column, so a width of exactly 800 below can come from the
    // page's own cap and not from the space available.
    window(AppThemePreset::classicLight, {1280, 800});
    auto* page = place(new CourseAssignmentPage(container(), 12, 4, 7, 31));
    QWidget* form = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (form = page->findChild<QWidget*>(QStringLiteral("course-assignment-form"))); }));
    // The column has no name of its own to look up; it is reached as the direct parent of the
    // form. Wrapping the form in another widget would change what is measured here.
    const QWidget* column = form->parentWidget();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->width(), 800);
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("course-page-scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_NE(scroll->findChild<AppPullToRefresh*>(), nullptr) << "pulling the column down reloads it";
    auto* refresh = page->findChild<DesktopRefreshButton*>();
    ASSERT_NE(refresh, nullptr);
    const QString overview = QStringLiteral("/api/courses/12/stages/4/terms/31/overview");
    // Opening the page has already read the overview, so the count is taken just before the press
    // and the check asks for more than that, not for a fixed number.
    const qsizetype reads = service().requests(QStringLiteral("GET"), overview).size();
    await(refresh->press());
    EXPECT_GT(service().requests(QStringLiteral("GET"), overview).size(), reads);
}

TEST_F(CoursePagesTest, AJournaledSubmissionIsResentAsItWasWithoutAsking) {
    const std::shared_ptr<CoursesRepository> repository = container().read(coursesRepositoryProvider);
    const Json body{{"requestId", "77777777-7777-4777-8777-777777777777"}, {"termId", 31}, {"assignmentRevision", 3},
                    {"answers", {{"essay", "上次没送到的心得"}}}};
    // The record is stored before the page is built, as if an earlier session had sent the request
    // once and never learned the result. The key is made of course, assignment and term, and the
    // record belongs to account u1.
    await(courseAccountDocuments(container(), QStringLiteral("u1"))->put(kCoursePendingSubmissions, assignmentKey(12, 7, 31),
                                   Json{{"body", body}, {"formSchema", Json::object()}, {"sends", 1}}));
    auto* page = place(new CourseAssignmentPage(container(), 12, 4, 7, 31));
    // Views placed in a shown page appear an event later: wait for the notice itself.
    ASSERT_TRUE(spinUntil([&] { return !texts(page, QStringLiteral("course-assignment-pending")).isEmpty(); }));
    auto* send = page->findChild<QPushButton*>(QStringLiteral("course-assignment-send"));
    // With a record in the journal the button offers to confirm the earlier submission instead of
    // sending a new one.
    EXPECT_EQ(send->text(), QStringLiteral("确认原提交结果"));
    // Awaited directly, which works because a resend asks nothing. A new attempt opens a question
    // first and has to be started as a task, as in ReviewingAgainSendsNothingAndWritesNoJournal.
    await(page->submit());
    const QList<RecordedRequest> posts =
        service().requests(QStringLiteral("POST"), QStringLiteral("/api/courses/12/assignments/7/submissions"));
    ASSERT_EQ(posts.size(), 1);
    // The body must be the stored one, with its original requestId, so that the server can
    // recognise the repeat. Parsing and dumping it again takes differences in white space out of
    // the comparison.
    EXPECT_EQ(json::parse(QString::fromUtf8(posts[0].body))->dump(), body.dump());
    // Once the request has gone through, its record is gone, so opening the page again would not
    // offer to send it a second time.
    EXPECT_FALSE(await(repository->pendingSubmission(assignmentKey(12, 7, 31))));
}

// A refusal kept in the journal still offers the give-up when the page opens
// again; giving up keeps the answers as the draft and drops the record.
TEST_F(CoursePagesTest, AStoredRefusalOffersTheGiveUpAfterAReload) {
    const std::shared_ptr<CoursesRepository> repository = container().read(coursesRepositoryProvider);
    const QString key = assignmentKey(12, 7, 31);
    // The refused request was written against revision 2 while the assignment is now at 3. The
    // draft checked at the end must carry 3, so the answers are moved to the current revision and
    // not just copied with their old number.
    const Json body{{"requestId", "88888888-8888-4888-8888-888888888888"}, {"termId", 31}, {"assignmentRevision", 2},
                    {"answers", {{"essay", "被拒绝的心得"}}}};
    await(courseAccountDocuments(container(), QStringLiteral("u1"))->put(kCoursePendingSubmissions, key,
                                   Json{{"body", body}, {"formSchema", Json::object()}, {"sends", 1},
                                        {"refusedCode", "COURSE_ASSIGNMENT_REVISION_CHANGED"}}));
    auto* page = place(new CourseAssignmentPage(container(), 12, 4, 7, 31));
    QPushButton* giveUp = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (giveUp = page->findChild<QPushButton*>(QStringLiteral("course-assignment-give-up"))); }));
    // Called on the controller instead of through the button; the wait above has already shown
    // that the button is offered.
    await(page->controller()->giveUp());
    // Both halves matter: the record must be gone so that a new attempt is possible, and the
    // answers must live on as a draft, or the user would lose the text.
    EXPECT_FALSE(await(repository->pendingSubmission(key)));
    const std::optional<Json> draft = await(repository->draft(key));
    ASSERT_TRUE(draft);
    EXPECT_EQ((*draft)["answers"]["essay"], "被拒绝的心得");
    EXPECT_EQ((*draft)["revision"], 3) << "kept for the current revision";
}

TEST_F(CoursePagesTest, ReviewingAgainSendsNothingAndWritesNoJournal) {
    auto* page = place(new CourseAssignmentPage(container(), 12, 4, 7, 31));
    ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>(QStringLiteral("course-assignment-form")); }));
    auto* essay = page->findChild<QPlainTextEdit*>();
    ASSERT_NE(essay, nullptr);
    // The essay has to be filled in first, because a submit with incomplete answers stops at the
    // error banner and never reaches the question.
    QTest::keyClicks(essay, QStringLiteral("a week of practice"));
    // submit stays suspended while its question is open. Awaiting it here would block, since the
    // click that answers the question comes further down.
    auto asking = startTask(page->submit());
    QPushButton* reviewAgain = nullptr;
    // The question may sit in a window of its own, so the button is searched for under all
    // top-level widgets and not just under the page.
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* button = top->findChild<QPushButton*>(QStringLiteral("course-assignment-review-again"))) {
                reviewAgain = button;
            }
        }
        return reviewAgain != nullptr;
    }));
    QTest::mouseClick(reviewAgain, Qt::LeftButton);
    // Lets submit run to its end before the checks; otherwise a request sent just after the click
    // could be missed.
    finish(asking);
    EXPECT_TRUE(service().requests(QStringLiteral("POST"), QStringLiteral("/api/courses/12/assignments/7/submissions")).isEmpty());
    EXPECT_FALSE(await(container().read(coursesRepositoryProvider)->pendingSubmission(assignmentKey(12, 7, 31))));
}

// The banner under the form says what still blocks a new attempt and follows
// the answers; a submit of answers that do not pass names the field, shows it
// and sends nothing.
TEST_F(CoursePagesTest, IncompleteAnswersAreNamedBeforeAnythingIsSent) {
    auto* page = place(new CourseAssignmentPage(container(), 12, 4, 7, 31));
    TavixDynamicForm* form = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (form = page->findChild<TavixDynamicForm*>(QStringLiteral("course-assignment-form"))); }));
    // A lookup instead of a kept pointer, because the page is drawn again during the test and a
    // banner found earlier may have been replaced.
    const auto readiness = [&] { return page->findChild<TavixFormReadiness*>(QStringLiteral("course-assignment-readiness")); };
    ASSERT_NE(readiness(), nullptr);
    EXPECT_TRUE(readiness()->shown());
    auto* send = page->findChild<QPushButton*>(QStringLiteral("course-assignment-send"));
    EXPECT_FALSE(send->isEnabled());

    // Calls the page's method directly, since the disabled button would ignore a click. This
    // covers the check inside submit itself and not just the state of the button.
    await(page->submit());
    DiagnosticErrorMessage* banner = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        return (banner = page->findChild<DiagnosticErrorMessage*>(QStringLiteral("course-assignment-error")));
    }));
    // The message must contain the label that the user sees on the field, not its key essay.
    EXPECT_TRUE(banner->text().contains(QStringLiteral("心得"))) << banner->text().toStdString();
    // The page is drawn again with the banner: the form the user sees is the new one.
    const auto shown = [&]<typename View>(View*) {
        // A form that has been replaced can still be among the children for a while, so the first
        // view visible within the page is taken. The pointer argument is never read; it just tells
        // the template which type to look for.
        for (View* view : page->findChildren<View*>()) {
            if (view->isVisibleTo(page)) {
                return view;
            }
        }
        return static_cast<View*>(nullptr);
    };
    // Reassigns form, because the pointer found at the start may belong to the form that has been
    // replaced.
    ASSERT_TRUE(spinUntil([&] { return (form = shown(static_cast<TavixDynamicForm*>(nullptr))) != nullptr; }));
    EXPECT_TRUE(form->fieldError(QStringLiteral("essay")).has_value());
    EXPECT_TRUE(service().requests(QStringLiteral("POST"), QStringLiteral("/api/courses/12/assignments/7/submissions")).isEmpty());

    // Typed into the editor that is visible now; text entered into a replaced one would not change
    // the answers. The readiness banner should then hide and the button become enabled, without
    // another submit.
    QTest::keyClicks(shown(static_cast<QPlainTextEdit*>(nullptr)), QStringLiteral("a week of practice"));
    ASSERT_TRUE(spinUntil([&] { return readiness() && !readiness()->shown(); }));
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("course-assignment-send"))->isEnabled());
}

TEST_F(CoursePagesTest, ACourseTileOfTheOverviewShowsItsCreditsOnceRead) {
    auto* page = place(new CourseCreditsPage(container()));
    // The tile can appear before its credits have been read, so the wait is for the final text. A
    // missing tile or label counts as not ready yet and is not dereferenced.
    ASSERT_TRUE(spinUntil([&] {
        const QWidget* tile = page->findChild<QWidget*>(QStringLiteral("credits-course"));
        const QLabel* subtitle = tile ? tile->findChild<QLabel*>(QStringLiteral("course-tile-subtitle")) : nullptr;
        return subtitle && subtitle->text() == QStringLiteral("0 学分");
    }));
}

TEST_F(CoursePagesTest, TheCreditsOverviewListsOnlyCoursesThatOpen) {
    // Either flag could keep the course open, so both are cleared. The other seeded course is
    // already closed, as the home test shows, which leaves nothing to list.
    changeCourses([](Json& courses) { courses["courses"][0]["canEnter"] = false; courses["courses"][0]["canReadHistory"] = false; });
    auto* page = place(new CourseCreditsPage(container()));
    ASSERT_TRUE(spinUntil([&] { return !texts(page, QStringLiteral("credits-no-course")).isEmpty(); }));
    EXPECT_TRUE(tileTitles(page, QStringLiteral("credits-course")).isEmpty());
}

TEST_F(CoursePagesTest, TheCourseCreditsWordTheirTotalInEachLanguage) {
    struct Case {
        QLocale locale;
        QString total;
    };
    for (const Case& c : {Case{QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("所有课程总学分 0")},
                          Case{QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
                               QStringLiteral("所有課程總學分 0")},
                          Case{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Total across all courses: 0")}}) {
        // The window is made as an argument of the page, so it already carries the case's language
        // when the page's constructor runs.
        auto* page = place(new CourseCreditsPage(container(), 12, window(AppThemePreset::classicLight, {900, 900}, c.locale)));
        ASSERT_TRUE(spinUntil([&] { return !texts(page, QStringLiteral("course-value-note")).isEmpty(); }));
        // Comparing the whole list also fails if a second note of that name appears on the page.
        EXPECT_EQ(texts(page, QStringLiteral("course-value-note")), QStringList{c.total});
        window_.reset();
    }
}

// The summary cards hold their notes, an empty list says so in a card, and a
// failed read is a card whose retry reads again.
TEST_F(CoursePagesTest, TheCreditPagesKeepTheirMessagesInCards) {
    auto* overview = place(new CourseCreditsPage(container()));
    ASSERT_TRUE(spinUntil([&] { return !tileTitles(overview, QStringLiteral("credits-course")).isEmpty(); }));
    // The search starts at the card and not at the page, so a note that has moved out of its card
    // is not found and the check fails.
    EXPECT_EQ(texts(overview->findChild<QWidget*>(QStringLiteral("credits-total")), QStringLiteral("course-value-note")),
              QStringList{"每一份努力，都在这里积累"});

    // Made inside the window, so that a page drawn at once from the cache reads the window's language.
    auto* course = place(new CourseCreditsPage(container(), 12, window_.get()));
    ASSERT_TRUE(spinUntil([&] { return course->findChild<QWidget*>(QStringLiteral("course-credits-total")); }));
    EXPECT_EQ(texts(course->findChild<QWidget*>(QStringLiteral("course-credits-total")), QStringLiteral("course-value-note")),
              QStringList{"所有课程总学分 0"});

    changeCourses([](Json& courses) { courses["courses"][0]["canEnter"] = false; courses["courses"][0]["canReadHistory"] = false; });
    // The overview opened at the start is still there and follows the provider, so the same page
    // must switch from its course list to the empty card.
    container().invalidate(myCoursesProvider);
    ASSERT_TRUE(spinUntil([&] { return overview->findChild<QWidget*>(QStringLiteral("credits-no-course-card")); }));
    EXPECT_EQ(texts(overview->findChild<QWidget*>(QStringLiteral("credits-no-course-card")), QStringLiteral("credits-no-course")),
              QStringList{"参加课程后，可在这里查看学分"});

    const QString catalog = QStringLiteral("/api/courses/catalog");
    // Refused, not a passing failure: the course list known before does not stand in for it.
    service().script({.path = catalog, .status = 400, .envelope = Envelope{.code = 400, .message = "refused", .errorCode = "COURSE_REFUSED"}});
    auto* failed = place(new CourseCreditsPage(container()));
    // The course list has been read before, so it is invalidated after the page is placed; that
    // makes a new read which meets the scripted refusal.
    container().invalidate(myCoursesProvider);
    QPushButton* retry = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        const QWidget* card = failed->findChild<QWidget*>(QStringLiteral("credits-read-error"));
        // The assignment inside the condition makes the wait last until the card and its button
        // both exist, so retry can be used without another check.
        return card && (retry = card->findChild<QPushButton*>());
    }));
    // Counted after the error is on screen, so the failed read is already included and just a read
    // made by the retry can raise the number. Whether that read succeeds is not checked.
    const qsizetype reads = service().requests(QStringLiteral("GET"), catalog).size();
    retry->click();
    ASSERT_TRUE(spinUntil([&] { return service().requests(QStringLiteral("GET"), catalog).size() > reads; }));
}

// A stage card opens to its assignment bests and stays open when the summary is read again.
TEST_F(CoursePagesTest, AStageCardOpensToItsBestsAndStaysOpenAcrossARefresh) {
    auto* page = place(new CourseCreditsPage(container(), 12));
    QWidget* stage = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (stage = page->findChild<QWidget*>(QStringLiteral("course-credits-stage"))); }));
    EXPECT_TRUE(texts(page, QStringLiteral("course-credits-no-assignment")).isEmpty()) << "closed at first";
    QTest::mouseClick(stage, Qt::LeftButton);
    // Read straight after the click with no wait: the card opens at once, and with no graded
    // submission it shows the line for no credits.
    EXPECT_EQ(texts(page, QStringLiteral("course-credits-no-assignment")), QStringList{"暂未获得作业学分"});

    changeCourses([](Json& courses) {
        courses["submissions"] = Json::array({Json{{"submissionId", "sub-1"}, {"courseId", 12}, {"termId", 31},
                                                   {"currentPublishedGrade", {{"score", 8}}}}});
    });
    // The card is not clicked again after this. The assignment row must therefore be visible
    // because the open state outlived the redraw, not because the test opened it.
    await(page->refresh());
    QWidget* best = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // Looked up afresh on each try, since the refresh replaces the rows. Visibility is part of
        // the condition because a row inside a closed card could exist without being shown.
        best = page->findChild<QWidget*>(QStringLiteral("course-credits-assignment"));
        return best && best->isVisibleTo(page) &&
               best->findChild<QLabel*>(QStringLiteral("course-tile-title"))->text() == QStringLiteral("第一周心得");
    }));
    EXPECT_EQ(best->findChild<QLabel*>(QStringLiteral("course-tile-subtitle"))->text(), QStringLiteral("2026 春季"));
    // The 8 is the score of the published grade added above, shown as credits.
    EXPECT_EQ(best->findChild<QLabel*>(QStringLiteral("course-tile-trailing"))->text(), QStringLiteral("8 学分"));
}

TEST(CreditLogAmountText, SignsGainsAndLosses) {
    struct Case {
        Json entry;
        QString expected;
    };
    // The amount may come under any of three keys. Zero gets a plus sign and a fraction keeps its
    // decimals, while a missing amount or one given as the string "3" gives a dash, not a guess or
    // +0.
    const Case cases[] = {
        {Json{{"changeAmount", 0}}, "+0"},
        {Json{{"delta", -2}}, "-2"},
        {Json{{"changeCredits", 1.5}}, "+1.5"},
        {Json{{"changeAmount", "3"}}, "—"},
        {Json::object(), "—"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CourseCreditLogEntry::fromJson(c.entry).amountText(), c.expected) << c.entry.dump();
    }
}

// Reduces rows to their keys, so that one comparison checks which rows exist and in what order.
QStringList entryKeys(const std::vector<CourseListEntry>& entries) {
    QStringList keys;
    for (const CourseListEntry& entry : entries) {
        keys << entry.key;
    }
    return keys;
}

std::exception_ptr courseReadFailure() { return std::make_exception_ptr(std::runtime_error("down")); }

// The home's rows for each state of its two reads: what shows while they are
// read, after a failure and with their items (running terms only, repeated
// items kept apart).
TEST(PracticeCoursesEntries, ListTheHomeRowsForEachStateOfItsReads) {
    // The time is fixed and passed in with the input, so the edges of a term can be tested to the
    // millisecond without depending on the clock.
    const qint64 now = 1'770'000'000'000;
    const Json running{{"courseId", 12}, {"stageId", 4}, {"termId", 31}, {"status", "ONGOING"}, {"currentParticipant", true},
                       {"canEnter", true}, {"startAt", now - 1000}, {"endAt", now + 1000}};
    Json ended = running;
    ended["termId"] = 32;
    // The end is exclusive: a term whose endAt equals now has already ended, while running, which
    // ends 1000 ms later, still counts.
    ended["endAt"] = now;
    // Course 12 is in the list twice on purpose. Rows need distinct keys, so the second one is
    // expected as course:12#2 and the first keeps the plain key.
    const auto courses = courseEntities<Course>(
        Json::array({Json{{"courseId", 12}}, Json{{"courseId", 13}}, Json{{"courseId", 12}}}));
    const auto terms = [](const Json& list) { return courseEntities<CourseTerm>(list); };
    using Terms = AsyncValue<std::vector<CourseTerm>>;
    using Courses = AsyncValue<std::vector<Course>>;
    const QStringList top{"balances", "checkins", "heading:running"};
    struct Case {
        const char* name;
        Terms terms;
        Courses courses;
        QStringList rows;
    };
    // A first read shows a loading row for the terms but none for the courses. In the last case
    // the reads are loading but still hold earlier values, so the items stay and no loading row
    // appears. An empty course list leaves just its heading.
    const std::vector<Case> cases{
        {"both read", Terms::loading(), Courses::loading(),
         top + QStringList{"practice-terms:loading", "heading:courses"}},
        {"both failed", Terms::error(courseReadFailure()), Courses::error(courseReadFailure()),
         top + QStringList{"practice-terms:error", "heading:courses", "courses-reload"}},
        {"none running", Terms::data(terms(Json::array({ended}))), Courses::data({}),
         top + QStringList{"no-current-term", "heading:courses"}},
        {"items", Terms::data(terms(Json::array({running, ended, running}))), Courses::data(courses),
         top + QStringList{"term:12:4:31", "term:12:4:31#2", "heading:courses", "course:12", "course:13", "course:12#2"}},
        {"refreshed", Terms::loading(terms(Json::array({running}))), Courses::loading(courses),
         top + QStringList{"term:12:4:31", "heading:courses", "course:12", "course:13", "course:12#2"}},
    };
    for (const Case& c : cases) {
        // Wording is handed in as functions. The first returns the name it is asked for, so the
        // rows can be built without any translations.
        const std::vector<CourseListEntry> rows = practiceCoursesEntries(
            {.credits = "3", .points = "1.5", .terms = c.terms, .courses = c.courses, .now = now},
            [](const char* which) { return QString::fromLatin1(which); },
            [](const std::exception_ptr&) { return QStringLiteral("读取失败"); });
        EXPECT_EQ(entryKeys(rows), c.rows) << c.name;
        // The first row is the balances row in all the cases, with credits as its text and points
        // as its detail, whatever state the reads are in.
        EXPECT_EQ(rows.front().text, "3") << c.name;
        EXPECT_EQ(rows.front().detail, "1.5") << c.name;
        for (const CourseListEntry& row : rows) {
            // Applies to the failed case alone; the key comparison above already guarantees that
            // the row is there. Its key has a colon, while the name has a hyphen.
            if (row.key == u"practice-terms:error") {
                EXPECT_EQ(row.text, "读取失败");
                EXPECT_EQ(row.name, "practice-terms-error");
            }
        }
    }
}

TEST(CourseHierarchyEntries, FrameTheItemsWithTheCourseOrStageRows) {
    using Stages = AsyncValue<std::vector<CourseStage>>;
    using Terms = AsyncValue<std::vector<CourseTerm>>;
    // The second stage has no name, yet it still gets a row, because keys are made from the id.
    const std::vector<CourseStage> stages = courseEntities<CourseStage>(
        Json::array({Json{{"stageId", 4}, {"stageName", "第一阶"}}, Json{{"stageId", 5}}}));
    const CourseHierarchyRows course{.description = "课程介绍", .descriptionName = "course-description", .withAgents = true,
                                     .heading = "各阶", .kind = "stage"};
    // Leaves out the description and the agents, so those two rows must disappear and not stay
    // behind empty. The kind is also the prefix of the item, loading and error keys, as in
    // term:loading.
    const CourseHierarchyRows bare{.heading = "学期", .kind = "term"};
    const auto describe = [](const std::exception_ptr&) { return QStringLiteral("读取失败"); };
    EXPECT_EQ(entryKeys(courseHierarchyEntries(course, Stages::data(stages), describe)),
              (QStringList{"balances", "description", "agents", "heading", "stage:4", "stage:5", "checkins"}));
    EXPECT_EQ(entryKeys(courseHierarchyEntries(bare, Terms::loading(), describe)),
              (QStringList{"balances", "heading", "term:loading", "checkins"}));
    const std::vector<CourseListEntry> failed = courseHierarchyEntries(bare, Terms::error(courseReadFailure()), describe);
    EXPECT_EQ(entryKeys(failed), (QStringList{"balances", "heading", "term:error", "checkins"}));
    EXPECT_EQ(failed[2].text, "读取失败");
    const std::vector<CourseListEntry> shown = courseHierarchyEntries(course, Stages::data(stages), describe);
    EXPECT_EQ(shown[1].name, "course-description");
    // Index 4 is the first item, after balances, description, agents and heading. The row carries
    // the whole stage, so the item must hold a CourseStage or std::get throws.
    EXPECT_EQ(std::get<CourseStage>(shown[4].item).name(), "第一阶");
}

}  // namespace
}  // namespace verdane::test
