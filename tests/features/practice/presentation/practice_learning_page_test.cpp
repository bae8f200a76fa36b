// The learning page of a seed or an item version: the stored copy at once,
// then the service's document; its title; its failures; and the button that
// opens it.
#include "core/database/account_document_store.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "features/practice/application/practice_learning_controller.h"
#include "features/practice/presentation/pages/practice_learning_page.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/practice_learning_button.h"
#include "tests/features/practice/presentation/practice_views_fixture.h"

namespace verdane::test {
namespace practice_learning_page_test {
namespace {

// Opens learning pages against the scripted service and reads back what they show. Tests prepare
// the service and the stored copy first, because a page begins reading as soon as it is opened.
class PracticeLearningPageTest : public PracticeViewsTest {
protected:
    // Returns only once the controller has stopped reading, so callers see the final state,
    // whether a success or a failure. A test that needs the state during the read has to place the
    // page itself.
    PracticeLearningPage* open(std::optional<qint64> seed, std::optional<QString> item) {
        auto* page = place(new PracticeLearningPage(container(), seed, std::move(item)));
        EXPECT_TRUE(spinUntil([page] { return !page->controller().state().reading; }, 8000));
        runPendingEvents();
        return page;
    }
    // Puts a document where the page looks for its stored copy. The key is "seed-" plus the number
    // for a seed, and the bare id for an item version. Waiting for the write makes sure the copy
    // is there before a page opens.
    void store(const QString& key, Json document) {
        await(container().read(accountDocumentStoreProvider)->put(QStringLiteral("practice_learning"), key, document));
    }
    // Gives the rendered text without markup, so "**要点**" comes back as "要点". A block that is
    // missing or hidden gives an empty string.
    static QString markdownOf(const QWidget* page, const char* key) {
        const auto* block = page->findChild<AppDocumentMarkdown*>(QString::fromLatin1(key));
        // Visibility is asked relative to the page, so a block counts as visible even while the
        // page itself is not on screen.
        return block && block->isVisibleTo(page) ? block->toPlainText().trimmed() : QString();
    }
};

TEST_F(PracticeLearningPageTest, ASeedShowsItsStoredCopyAtOnceThenTheServicesDocument) {
    store(QStringLiteral("seed-3"), Json{{"name", "旧标题"}, {"markdownContent", "旧内容"}});
    servePractice(Json{{"learningDocuments", {{"3", {{"name", "新标题"}, {"summary", "**要点**"}, {"markdownContent", "新内容"}}}}}});
    // The delayed reply leaves a gap in which only the stored copy can be on the page. It carries
    // the same document as the one served above, so the end state is the same whichever of them
    // answers.
    service().script({.path = "/api/practice/learning-documents/3",
                      .times = 1,
                      .envelope = Envelope{.data = Json{{"name", "新标题"}, {"summary", "**要点**"}, {"markdownContent", "新内容"}}},
                      .delayMs = 300});
    // Placed directly, since open() would wait until the read is over and miss the stored copy.
    auto* page = place(new PracticeLearningPage(container(), 3, std::nullopt));
    ASSERT_TRUE(spinUntil([page] { return page->controller().state().cached.has_value(); }));
    runPendingEvents();
    EXPECT_TRUE(shownTexts(page).contains(QStringLiteral("旧标题"))) << "the stored copy while the read runs";
    ASSERT_TRUE(spinUntil([page] { return !page->controller().state().reading; }, 8000));
    runPendingEvents();

    // The page title takes the app's own name for seed 3, while the document's name "新标题" appears
    // inside the page.
    const QString seedName = PredefinedSeedL10n::getSeedName(AppLocalizations::of(page), 3);
    EXPECT_EQ(page->pageTitle(), QStringLiteral("学习-") + seedName);
    EXPECT_TRUE(shownTexts(page).contains(QStringLiteral("新标题")));
    EXPECT_EQ(markdownOf(page, "practice-learning-summary"), QStringLiteral("要点"));
    EXPECT_EQ(markdownOf(page, "practice-learning-body"), QStringLiteral("新内容"));
    EXPECT_EQ(requestCount("GET", QStringLiteral("/api/practice/learning-documents/3")), 1);
}

// When both ids are given the item version decides what is requested: its path gets one GET and
// seed 5 gets none.
TEST_F(PracticeLearningPageTest, AnItemVersionIsReadAndStoredUnderItsIdAndTitledAfterTheSeed) {
    // The space in "iv 1" separates the two uses of the id: the request path needs it encoded as
    // iv%201, while the store key keeps it raw. The body of two spaces counts as blank, so the
    // text comes from "markdown".
    servePractice(Json{{"items", {{"iv 1", {{"title", "晨读说明"}, {"markdownContent", "  "}, {"markdown", "读十页"}}}}}});
    auto* page = open(5, QStringLiteral("iv 1"));
    EXPECT_EQ(requestCount("GET", QStringLiteral("/api/practice/items/iv%201")), 1);
    EXPECT_EQ(requestCount("GET", QStringLiteral("/api/practice/learning-documents/5")), 0);
    EXPECT_TRUE(page->pageTitle().startsWith(QStringLiteral("学习-")));
    EXPECT_TRUE(shownTexts(page).contains(QStringLiteral("晨读说明"))) << "the title when there is no name";
    EXPECT_EQ(markdownOf(page, "practice-learning-body"), QStringLiteral("读十页")) << "blank markdownContent skipped";
    EXPECT_TRUE(await(container().read(accountDocumentStoreProvider)->get(QStringLiteral("practice_learning"),
                                                                           QStringLiteral("iv 1"))));
}

// Each case opens seed 2 and looks for one label by object name. A document that was never
// published and one with a name but no body show the same words under different labels. A dropped
// reply gives the retry text only when no stored copy exists; otherwise the copy's name becomes
// the heading.
TEST_F(PracticeLearningPageTest, FailuresAndMissingBodiesHaveTheirTexts) {
    struct Case {
        const char* name;
        // Unset when the case needs nothing beyond what servePractice() answers.
        std::optional<Script> script;
        std::optional<Json> stored;
        Json served;
        QString shown;
        const char* key;
    };
    const Case cases[] = {
        {"not published", std::nullopt, std::nullopt, Json::object(), QStringLiteral("尚未发布学习内容"),
         "practice-learning-missing"},
        {"offline without a stored copy",
         Script{.path = "/api/practice/learning-documents/2", .dropAfterBytes = 0}, std::nullopt, Json::object(),
         QStringLiteral("学习内容暂不可用\n重试"), "practice-learning-unavailable"},
        {"offline with a stored copy", Script{.path = "/api/practice/learning-documents/2", .dropAfterBytes = 0},
         Json{{"name", "本机副本"}, {"content", "正文"}}, Json::object(), QStringLiteral("本机副本"),
         "practice-learning-heading"},
        {"a document without a body", std::nullopt, std::nullopt,
         Json{{"learningDocuments", {{"2", {{"name", "只有标题"}}}}}}, QStringLiteral("尚未发布学习内容"),
         "practice-learning-body-missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting comes before serving and scripting, so a dropped reply set up for one case
        // does not reach the next.
        service().reset();
        servePractice(c.served);
        if (c.script) {
            service().script(*c.script);
        }
        // The cases share one store and one key. Without this removal "本机副本" from the third case
        // would still be stored when the fourth one opens.
        await(container().read(accountDocumentStoreProvider)->remove(QStringLiteral("practice_learning"),
                                                                      QStringLiteral("seed-2")));
        if (c.stored) {
            store(QStringLiteral("seed-2"), *c.stored);
        }
        auto* page = open(2, std::nullopt);
        const auto* label = page->findChild<QLabel*>(QString::fromLatin1(c.key));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.shown);
        // Lookups start from this case's own page, so a page still waiting for deletion cannot
        // answer for the next one.
        page->deleteLater();
    }
}

// Nothing is stored by hand here: the first, successful read is what leaves a copy to fall back
// on.
TEST_F(PracticeLearningPageTest, ARefreshFailingOfflineShowsTheStoredCopyAgain) {
    servePractice(Json{{"learningDocuments", {{"4", {{"name", "第一版"}, {"content", "A"}}}}}});
    auto* page = open(4, std::nullopt);
    EXPECT_TRUE(shownTexts(page).contains(QStringLiteral("第一版")));
    // Scripted after the first read has finished, so only the refresh meets the dropped reply.
    service().script({.path = "/api/practice/learning-documents/4", .dropAfterBytes = 0});
    await(page->refresh());
    runPendingEvents();
    EXPECT_TRUE(shownTexts(page).contains(QStringLiteral("第一版")));
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("practice-learning-unavailable")));
}

TEST_F(PracticeLearningPageTest, TheButtonOpensThePageOverTheOpenersPage) {
    window();
    // With neither a seed nor an item version there is nothing to open, so the button hides and
    // takes no room in a layout.
    auto* none = place(new PracticeLearningButton(std::nullopt, std::nullopt, openPracticeLearning), 0);
    EXPECT_FALSE(none->isVisible());
    EXPECT_EQ(none->sizeHint(), QSize(0, 0));
    auto* button = place(new PracticeLearningButton(6, std::nullopt, openPracticeLearning), 0);
    EXPECT_EQ(button->sizeHint(), QSize(48, 48));
    EXPECT_EQ(button->toolTip(), QStringLiteral("学习内容"));
    // Served before the click, because opening the page starts the request.
    servePractice(Json{{"learningDocuments", {{"6", {{"name", "第六颗种子"}, {"content", "正文"}}}}}});
    button->click();
    // A page route, as the shell's other secondary pages, so a navigation beside the opener's page stays.
    PracticeLearningPage* page = nullptr;
    // The page is searched for by type in the whole window, and the wait also covers the time
    // until it becomes visible.
    ASSERT_TRUE(spinUntil([&] { return (page = window_->findChild<PracticeLearningPage*>()) && page->isVisible(); }));
    AppPageRoute* route = AppPageRoute::of(page);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(shownRoute(), nullptr) << "no window-wide dialog route";
    ASSERT_TRUE(spinUntil([page] { return !page->controller().state().reading; }, 8000));
    EXPECT_EQ(requestCount("GET", QStringLiteral("/api/practice/learning-documents/6")), 1);
    // Closing may delete the page or only hide it. The QPointer turns null on deletion, and
    // checking that first keeps the wait from touching a destroyed page.
    QPointer<PracticeLearningPage> shown(page);
    route->close();
    EXPECT_TRUE(spinUntil([&] { return shown.isNull() || !shown->isVisible(); }));
}

}  // namespace
}  // namespace practice_learning_page_test
}  // namespace verdane::test
