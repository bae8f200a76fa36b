#pragma once
// The agent pages in a themed window over the app's container, signed in as
// "u1" against the test service, and their pictures for the gallery.
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_provider_waits.h"
#include "tests/features/agent_center/agent_center_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace verdane::test {

// The preset's part of a picture's name.
inline const char* presetName(AppThemePreset preset) {
    switch (preset) {
        case AppThemePreset::classicDark:
            return "dark";
        case AppThemePreset::liquidGlassLight:
            return "glass-light";
        case AppThemePreset::liquidGlassDark:
            return "glass-dark";
        default:
            return "light";
    }
}

class AgentPagesTest : public AgentCenterTest {
protected:
    void TearDown() override {
        window_.reset();
        AgentCenterTest::TearDown();
    }
    // Shows `page` alone in a window of `size`.
    template <typename Page>
    Page* show(Page* page, QSize size = {720, 900}, AppThemePreset preset = AppThemePreset::classicLight) {
        window_ = std::make_unique<QWidget>();
        window_->setLocale(locale_);
        AppTheme::apply(window_.get(), AppThemeFactory::build(preset));
        publishApp(window_.get());
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(page));
        window_->resize(size);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return page;
    }
    void shoot(const QString& name) {
        runPendingEvents();
        EXPECT_TRUE(viewsSettled());
        QImage composed = window_->grab().toImage();
        if (AppDialogRoute* route = shownRoute()) {
            QPainter painter(&composed);
            painter.drawImage(QPoint(0, 0), route->grab().toImage());
        }
        EXPECT_TRUE(composed.save(galleryFolder() + QStringLiteral("/agent-pages-") + name + QStringLiteral(".png")));
    }
    // Conversations of "coach" kept by the service for u1, each with one exchange.
    void seedConversations(int count, bool archivedFirst = false) {
        // The service makes the account's catalogue on its first request.
        auto balance = readSettled(container(), aiBillingOverviewProvider);
        await(std::move(balance));
        Json document = service().state(QStringLiteral("ai_agents"));
        Json list = Json::array();
        for (int i = 0; i < count; ++i) {
            const std::string id = "c" + std::to_string(i);
            list.push_back(Json{{"conversationId", id},
                                {"agentCode", "coach"},
                                {"title", "Talk " + std::to_string(i)},
                                {"status", archivedFirst && i == 0 ? "ARCHIVED" : "ACTIVE"},
                                {"messages",
                                 {Json{{"messageId", id + "-u"}, {"role", "USER"}, {"content", "How do I start?"}, {"sequenceNo", 1}},
                                  Json{{"messageId", id + "-a"}, {"role", "ASSISTANT"},
                                       {"content", "Begin with **one** small step.\n\n- breathe\n- write it down"},
                                       {"sequenceNo", 2}}}}});
        }
        document["u1"]["conversations"] = std::move(list);
        service().setState(QStringLiteral("ai_agents"), std::move(document));
    }
    QWidget* window() const { return window_.get(); }
    // The language of the windows that show() opens from here on.
    void useLocale(QLocale locale) { locale_ = std::move(locale); }

    std::unique_ptr<QWidget> window_;
    QLocale locale_{QLocale::English};
};

}  // namespace verdane::test
