// Renders the agents' dialogs and shared views to <build>/gallery/agents-*.png
// for a reviewer: the two access dialogs, the error view, avatars, icons and
// chips, in the light, dark and liquid-glass presets and the three languages.
#include "core/error/app_exceptions.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/agent_center/presentation/agent_plugin.h"
#include "features/agent_center/presentation/widgets/agent_requirement_chips.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_error_view.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_source.h"
#include "features/agent_center/presentation/widgets/ai_agent_info_chip.h"
#include "features/agent_center/presentation/widgets/ai_price_texts.h"
#include "tests/support/async.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::spinUntil;

// Returns normally even when views have not settled, so the picture is still written while the
// test is marked failed. The dialog route is grabbed on its own and painted over the window's
// picture at the origin, which puts both in one image; with no route shown the picture is the
// window alone.
void shoot(QWidget& window, const QString& name) {
    EXPECT_TRUE(test::viewsSettled());
    QImage composed = window.grab().toImage();
    QPainter painter(&composed);
    if (AppDialogRoute* route = test::shownRoute()) {
        painter.drawImage(QPoint(0, 0), route->grab().toImage());
    }
    // Painting has to finish before the image is read; otherwise the painter would stay active on
    // it until the function returns.
    painter.end();
    // The name goes between a fixed prefix and the extension, so "views-light-zh" is written as
    // agents-views-light-zh.png. save() reports a failed write only through its result, hence the
    // check.
    EXPECT_TRUE(composed.save(test::galleryFolder() + QStringLiteral("/agents-") + name + QStringLiteral(".png")));
}

// Needs a shown route, since the result of shownRoute() is used without a null check. It waits
// until the route is gone; otherwise the wait for the next dialog could be satisfied by the old
// one, and the next picture would include it.
void closeShownDialog() {
    dismissAppDialog(test::shownRoute()->page());
    EXPECT_TRUE(spinUntil([] { return test::shownRoute() == nullptr; }));
}

// Each of the nine preset and language pairs gives three pictures: the shared views, the points
// dialog and the membership dialog, 27 in all. The dialogs open over the window that still holds
// the views, so their order inside a pass matters.
TEST(AgentVisualsGallery, RendersTheDialogsAndSharedViews) {
    // Stops before anything is drawn, because an empty folder would turn each path into one at the
    // file system's root.
    ASSERT_FALSE(test::galleryFolder().isEmpty());
    const std::pair<AppThemePreset, const char*> presets[] = {{AppThemePreset::classicLight, "light"},
                                                              {AppThemePreset::classicDark, "dark"},
                                                              {AppThemePreset::liquidGlassLight, "glass"}};
    // The first string selects the locale, the second is only the short form used in file names.
    const std::pair<const char*, const char*> locales[] = {{"zh_CN", "zh"}, {"zh_TW", "tw"}, {"en_US", "en"}};
    for (const auto& [preset, suffix] : presets) {
        for (const auto& [locale, language] : locales) {
            // The glass preset with zh_TW, for example, gives "-glass-tw", which keeps pictures of
            // different passes from overwriting each other.
            const QString tail = QLatin1Char('-') + QLatin1String(suffix) + QLatin1Char('-') + QLatin1String(language);
            // Built anew in each pass and destroyed at its end, so no theme, locale or widget
            // carries over to the next combination.
            test::ThemedWindow window(preset, QSize(720, 520));
            // Set before the content is built and before the texts are looked up from this same
            // widget.
            window.widget.setLocale(QLocale(QString::fromLatin1(locale)));
            auto* layout = new QVBoxLayout(&window.widget);
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            auto* avatars = new QHBoxLayout;
            avatars->addWidget(new AiAgentAvatar({.iconKey = QStringLiteral("material-symbols:smart_toy")}, false, 48));
            avatars->addWidget(new AiAgentAvatar({.emoji = QStringLiteral("🧭")}, false, 48));
            avatars->addWidget(new AiAgentAvatar({.iconKey = QStringLiteral("material-symbols:smart_toy")}, true, 48));
            avatars->addWidget(new AiAgentIcon({.iconKey = QStringLiteral("material-symbols:smart_toy"),
                                                .iconColor = QStringLiteral("#2E7D32")},
                                               32));
            avatars->addStretch();
            column->addLayout(avatars);
            const AppLocalizations texts = AppLocalizations::of(&window.widget);
            // Holds both a unit price and a minimum charge, so the details chip has more than one
            // part to show.
            const AiBillingPolicy policy = AiBillingPolicy::fromJson(
                Json{{"components", {Json{{"type", "CALL"}, {"unitPrice", 1.5}}}}, {"minimumCharge", 1}});
            column->addWidget(new AgentRequirementChips(2, {aiPriceSummary(texts, policy)}));
            column->addWidget(new AiAgentInfoChip(0xE263, aiBillingDetails(texts, policy)));
            // The message is fixed and stays the same in the three languages; the callback is
            // empty because nothing here triggers it.
            column->addWidget(new AiAgentErrorView(
                std::make_exception_ptr(NetworkException(QStringLiteral("智能体连接中断，请检查网络后重试"))), [] {}));
            layout->addWidget(new AppThemeBackdrop(content));
            shoot(window.widget, QStringLiteral("views") + tail);

            // Both amounts must appear with two decimals, 1.0 as "1.00" and 2.5 as "2.50".
            AgentPlugin::showInsufficientPointsDialog(&window.widget, 1.0, 2.5);
            // A fatal check, because the next line dereferences the route.
            ASSERT_TRUE(spinUntil([] { return test::shownRoute() != nullptr; }));
            const auto* text = test::shownRoute()->findChild<QLabel*>(QStringLiteral("insufficient-points-dialog-text"));
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(text->text().contains(QStringLiteral("2.50")) && text->text().contains(QStringLiteral("1.00")));
            shoot(window.widget, QStringLiteral("points-dialog") + tail);
            closeShownDialog();

            // Level 5 has no name of its own and falls back to "Free", while 2 is "Pro"; the
            // picture thus covers the fallback as well as a named level.
            AgentPlugin::showInsufficientSubscriptionLevelDialog(&window.widget, 5, 2);
            ASSERT_TRUE(spinUntil([] { return test::shownRoute() != nullptr; }));
            const auto* level =
                test::shownRoute()->findChild<QLabel*>(QStringLiteral("insufficient-membership-dialog-text"));
            ASSERT_NE(level, nullptr);
            EXPECT_TRUE(level->text().contains(QStringLiteral("Free")) && level->text().contains(QStringLiteral("Pro")));
            shoot(window.widget, QStringLiteral("membership-dialog") + tail);
            closeShownDialog();
        }
    }
}

TEST(AgentVisuals, EmojiIsOneGraphemeOfAtMost32Units) {
    EXPECT_TRUE(isAiAgentEmoji(QStringLiteral("🧭")));
    // Three code points, two symbols with a joiner between them, make five UTF-16 units but a
    // single grapheme, so counting code points would wrongly reject it.
    EXPECT_TRUE(isAiAgentEmoji(QStringLiteral("👩‍💻")));
    EXPECT_FALSE(isAiAgentEmoji(QStringLiteral("🧭🧭")));
    EXPECT_FALSE(isAiAgentEmoji(QString()));
    // One letter with 32 combining accents is still one grapheme but 33 units long, so only the
    // length limit can reject it.
    EXPECT_FALSE(isAiAgentEmoji(QStringLiteral("a") + QString(32, QChar(0x0301))));
    // "ab" is two graphemes and therefore no emoji; with no icon key given either, the default
    // symbol is expected.
    const AiAgentIcon fallback({.emoji = QStringLiteral("ab")}, 24);
    EXPECT_TRUE(fallback.shownEmoji().isEmpty());
    EXPECT_EQ(fallback.shownIcon(), resolveVerdaneIcon(QStringLiteral("material-symbols:smart_toy")));
}

// An emoji the installed fonts cannot draw would be an empty box: the icon is drawn instead.
TEST(AgentVisuals, AnEmojiNoFontHoldsIsDrawnAsTheIcon) {
    const struct {
        QString emoji;
        bool drawn;
    } cases[] = {
        {QStringLiteral("A"), true},
        {QStringLiteral("🧭"), true},   // the colour-emoji font scripts/bootstrap installs
        {QString::fromUcs4(U"\U000F0001"), false},   // private use, in no font
        {QString::fromUcs4(U"\U000F0001\uFE0F"), false},
        {QString::fromUcs4(U"\U0010FFFD"), false},
    };
    for (const auto& c : cases) {
        // Each case must pass the grapheme rule first, so that a missing emoji below can only come
        // from the font check.
        ASSERT_TRUE(isAiAgentEmoji(c.emoji)) << c.emoji.toStdString();
        const AiAgentIcon icon({.iconKey = QStringLiteral("material-symbols:school"), .emoji = c.emoji}, 24);
        EXPECT_EQ(icon.shownEmoji(), c.drawn ? c.emoji : QString()) << c.emoji.toStdString();
        // Paints once with the emoji and once with the icon key alone, on equal transparent images
        // with the same colour and font, so that any difference in pixels comes from the emoji.
        QImage drawn(24, 24, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        paintAiAgentIcon(painter, QRectF(0, 0, 24, 24), {.iconKey = QStringLiteral("material-symbols:school"),
                                                          .emoji = c.emoji}, 24, Qt::black, QFont());
        painter.end();
        QImage glyph(24, 24, QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        QPainter glyphPainter(&glyph);
        paintAiAgentIcon(glyphPainter, QRectF(0, 0, 24, 24), {.iconKey = QStringLiteral("material-symbols:school")},
                         24, Qt::black, QFont());
        glyphPainter.end();
        // Identical pixels mean the icon was drawn, which must hold exactly for the cases marked
        // as not drawn.
        EXPECT_EQ(drawn == glyph, !c.drawn) << c.emoji.toStdString();
    }
}

}  // namespace
}  // namespace verdane
