/*
 * Places AI answer notices on a page and checks the read-aloud button each one gets through the
 * app's hook. The button's visibility follows whether read-aloud is ready, and its enabled state
 * follows the request's text and disabled flag. The second test turns on automatic reading and
 * checks which answers start by themselves. What was spoken is read from the scripted speech
 * client.
 */
#include "core/widgets/controls/ai_read_aloud_button_hook.h"
#include "features/read_aloud/presentation/widgets/ai_read_aloud_button.h"
#include "tests/features/read_aloud/presentation/read_aloud_fixture.h"

namespace verdane::test {
namespace {

class AiReadAloudButtonTest : public ReadAloudFixture {
protected:
    // Uses the factory from the container, as the app does, so openReadAloud and show must come
    // first. The page is the notice's parent and owns it. The result is null if the notice has no
    // button of this type.
    AiReadAloudButton* place(AiReadAloudRequest request) {
        auto* notice = new AiGeneratedNotice(std::move(request), *container->read(aiReadAloudButtonFactoryProvider),
                                             view->currentPage());
        notice->show();
        settle();
        return qobject_cast<AiReadAloudButton*>(notice->readAloudButton());
    }
};

TEST_F(AiReadAloudButtonTest, HiddenUntilReadAloudIsReadyAndDisabledForBlankOrStreamingText) {
    openReadAloud();
    show(QStringLiteral("/verdane"));
    AiReadAloudButton* button = place({.text = QStringLiteral("An answer.")});
    ASSERT_TRUE(button) << "the notice takes its button from the hook";
    EXPECT_FALSE(button->isVisible());
    enableReadAloud();
    ASSERT_TRUE(spinUntil([&] { return button->isVisible(); }));
    EXPECT_TRUE(button->isEnabled());
    // Text of spaces alone counts as nothing to read.
    EXPECT_FALSE(place({.text = QStringLiteral("  ")})->isEnabled());
    EXPECT_FALSE(place({.text = QStringLiteral("partial"), .disabled = true})->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    EXPECT_EQ(button->toolTip(), text("stop"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !client->speaking(); }));
    // The tip is waited for on its own, as it may follow a little after the speech has ended.
    EXPECT_TRUE(spinUntil([&] { return button->toolTip() == text("read"); }));
}

TEST_F(AiReadAloudButtonTest, ReadsAFinishedAnswerByItselfOncePerKey) {
    // The preference is put in place before the container opens, so automatic reading is on from
    // the start.
    ReadAloudPreferences start;
    start.automatic = true;
    openReadAloud({initialReadAloudPreferencesProvider.overrideWithValue(std::make_shared<ReadAloudPreferences>(start))});
    enableReadAloud();
    show(QStringLiteral("/verdane"));
    auto controller = container->read(readAloudControllerProvider);

    // A streaming answer is read when it finishes, and only then.
    AiReadAloudButton* streaming = place({.text = QStringLiteral("Half an"), .disabled = true});
    ASSERT_TRUE(streaming);
    ASSERT_TRUE(spinUntil([&] { return streaming->isVisible(); }));
    settle();
    EXPECT_TRUE(client->spoken.isEmpty());
    // The window's activation has had its turn: now the app is in the foreground.
    foreground();
    // The same button goes from disabled to enabled, and that change starts the reading. The
    // request has no key, so it is not the key that does it.
    streaming->setRequest({.text = QStringLiteral("Half an answer, now whole.")});
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    EXPECT_EQ(client->spoken, (QStringList{QStringLiteral("Half an answer, now whole.")}));
    await(controller->stop());

    // A new answer with a key is read once shown; the same answer shown again is not.
    place({.text = QStringLiteral("A new answer."), .readAloudKey = QStringLiteral("answer:7")});
    // Speaking alone would not tell which answer is being read; the count of 2 shows that a new
    // one was started.
    ASSERT_TRUE(spinUntil([&] { return client->speaking() && client->spoken.size() == 2; }));
    EXPECT_EQ(client->spoken.last(), "A new answer.");
    await(controller->stop());
    // This is a new button with the old key, so the record of keys already read must outlive a
    // single button.
    place({.text = QStringLiteral("A new answer."), .readAloudKey = QStringLiteral("answer:7")});
    settle();
    EXPECT_EQ(client->spoken.size(), 2) << "each key is read automatically at most once";
    EXPECT_FALSE(client->speaking());

    // An old answer without a key is never read by itself.
    place({.text = QStringLiteral("An old answer.")});
    // There is no event to wait for when nothing should happen, so the test lets the app settle
    // and then checks that the count is unchanged.
    settle();
    EXPECT_EQ(client->spoken.size(), 2);
}

}  // namespace
}  // namespace verdane::test
