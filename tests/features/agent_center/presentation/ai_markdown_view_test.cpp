// AI-written markdown is untrusted: a link other than http(s) never leaves
// the app, and a web link only after the user confirmed it.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/agent_center/presentation/widgets/ai_markdown_view.h"
#include "tests/support/async.h"
#include "tests/support/widget_fixture.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(AiMarkdownView, OpensOnlyConfirmedWebLinks) {
    struct Case {
        const char* address;
        const char* answer;  // the dialog button pressed, or null when no dialog may show
        bool opened;
    };
    const Case cases[] = {
        {"file:///etc/passwd", nullptr, false},
        {"javascript:alert(1)", nullptr, false},
        {"https:///no-host", nullptr, false},
        {"https://example.com/a", "markdown-link-cancel", false},
        {"http://example.com/b", "markdown-link-open", true},
    };
    for (const Case& c : cases) {
        test::ThemedWindow window(AppThemePreset::classicLight, QSize(600, 400));
        auto* view = new AiMarkdownView(QStringLiteral("[x](") + QString::fromLatin1(c.address) + u')', &window.widget);
        QList<QUrl> launched;
        view->setUrlLauncher([&launched](const QUrl& url) { launched.append(url); });
        auto opening = view->openLink(QString::fromLatin1(c.address));
        if (c.answer) {
            ASSERT_TRUE(test::spinUntil([] { return test::shownRoute() != nullptr; })) << c.address;
            auto* button = test::shownRoute()->findChild<QPushButton*>(QString::fromLatin1(c.answer));
            ASSERT_TRUE(button) << c.address;
            button->click();
        }
        test::await(std::move(opening));
        EXPECT_FALSE(test::shownRoute()) << c.address;
        EXPECT_EQ(launched.size(), c.opened ? 1 : 0) << c.address;
    }
}

}  // namespace
}  // namespace verdane
