/*
 * Builds the clickable rows that lead from the profile page to a personal feature's page, and
 * pushes that page as a route. A click reads the row's hook provider, binds the container to the
 * builder found there and hands the push to the container's task runner instead of keeping the
 * task in the row. The container is held by reference along this path, so it must outlive the rows
 * and the call of the builder.
 */
#include "features/profile/presentation/personal_page.h"

#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/platform/container_tasks.h"
#include "features/personal/domain/personal_texts.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/profile/presentation/profile_page_hooks.h"
#include "features/profile/presentation/widgets/profile_icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace verdane {
namespace {

void openPersonalHook(QWidget* from, ProviderContainer& container, const Provider<PersonalPageBuilder>& hook) {
    // Copied out of the provider's value, so the route's lambda owns its builder whatever the
    // provider holds later.
    const PersonalPageBuilder build = *container.read(hook);
    container.read(containerTasksProvider)->start(pushPersonalRoute(from, [build, &container] {
        return build(container);
    }));
}

}  // namespace

QCoro::Task<> pushPersonalRoute(QWidget* context, RouteViewBuilder page) {
    // Checked before page() runs, so no page is built without a context to show it on.
    if (!context || !page) {
        co_return;
    }
    // The page is built before the first suspension, and this coroutine does not touch context
    // after the wait.
    auto shown = pushAppPage(context, page());
    co_await std::move(shown);
}

PersonalListEntry::PersonalListEntry(char32_t icon, const QString& title, const QString& key, QWidget* parent)
    : QPushButton(parent) {
    const auto theme = AppTheme::of(parent);
    setObjectName(key);
    setFlat(true);
    setMinimumHeight(56);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(16);
    auto* leading = new QLabel;
    leading->setPixmap(verdaneGlyphIcon(icon, theme->scheme.primary, 24).pixmap(24, 24));
    auto* text = new QLabel(title);
    // The title's name derives from the row's key: "seed-partners-entry" gives
    // "seed-partners-entry-title".
    text->setObjectName(key + QStringLiteral("-title"));
    setAppTextStyle(text, AppTextStyle::bodyLarge);
    auto* chevron = new QLabel;
    chevron->setPixmap(verdaneGlyphIcon(chevronRightCodePoint, theme->scheme.onSurfaceVariant, 24).pixmap(24, 24));
    // Mouse events pass through the labels to the button beneath, so a press on the icon, title or
    // chevron counts as a press on the row.
    for (QLabel* label : {leading, text, chevron}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    layout->addWidget(leading);
    // The stretch gives the title the spare width, which keeps the chevron at the far edge.
    layout->addWidget(text, 1);
    layout->addWidget(chevron);
}

SeedPartnersEntry::SeedPartnersEntry(ProviderContainer& container, QWidget* parent)
    : PersonalListEntry(profile_icons::group, personalText(AppLocalizations::of(parent), QStringLiteral("partners")),
                        QStringLiteral("seed-partners-entry"), parent) {
    connect(this, &QPushButton::clicked, this,
            [this, &container] { openPersonalHook(this, container, seedPartnersPageProvider); });
}

UserMemoryEntry::UserMemoryEntry(ProviderContainer& container, QWidget* parent)
    : PersonalListEntry(profile_icons::psychology, personalText(AppLocalizations::of(parent), QStringLiteral("memory")),
                        QStringLiteral("user-memory-entry"), parent) {
    connect(this, &QPushButton::clicked, this,
            [this, &container] { openPersonalHook(this, container, userMemoryPageProvider); });
}

}  // namespace verdane
