#include "core/widgets/controls/ai_read_aloud_button_hook.h"
#include "features/read_aloud/presentation/widgets/ai_read_aloud_button.h"
#include "tests/features/read_aloud/presentation/read_aloud_fixture.h"

namespace verdane::test {
namespace {

class AiReadAloudButtonTest : public ReadAloudFixture {
protected:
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
    EXPECT_FALSE(place({.text = QStringLiteral("  ")})->isEnabled());
    EXPECT_FALSE(place({.text = QStringLiteral("partial"), .disabled = true})->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    EXPECT_EQ(button->toolTip(), text("stop"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !client->speaking(); }));
    EXPECT_TRUE(spinUntil([&] { return button->toolTip() == text("read"); }));
}

}  // namespace
}  // namespace verdane::test
