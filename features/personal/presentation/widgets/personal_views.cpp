/*
 * Gives the personal pages and widgets their shared helpers: localized texts and error messages,
 * page pushing, and small ready-made views. The text helpers resolve the localization from the
 * widget they are given at the time of the call, so a text already set does not follow a later
 * change of language.
 */
#include "features/personal/presentation/widgets/personal_views.h"

#include "core/localization/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/personal/domain/personal_texts.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {

QString personalTextOf(const QWidget* widget, const char* key) {
    return personalText(AppLocalizations::of(widget), QString::fromLatin1(key));
}

QString personalErrorOf(const QWidget* widget, const std::exception_ptr& error) {
    return personalError(AppLocalizations::of(widget), error);
}

QCoro::Task<std::optional<QVariant>> openPersonalPage(QWidget* context, std::function<QWidget*()> page) {
    auto pushing = pushAppPage(context, std::move(page));
    std::optional<QVariant> value = co_await std::move(pushing);
    co_return value;
}

// The default view is an empty square that takes the avatar's room, so layouts keep their size:
// radius 22 gives 44 by 44. The doubled radius is cut to whole pixels.
const Provider<PartnerAvatarView> partnerAvatarViewProvider{
    "partnerAvatarViewProvider", [](Ref&) {
        return std::make_shared<PartnerAvatarView>([](ProviderContainer&, std::optional<QString>, double radius) {
            auto* room = new QWidget;
            room->setFixedSize(int(radius * 2), int(radius * 2));
            return room;
        });
    }};

QLabel* personalErrorLine(QWidget* context, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("personal-error"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(context)->scheme.error.name()));
    return label;
}

// Nests scroll area, holder and column. The holder stretches with the viewport while the column
// stops at `maxWidth`, so a viewport of 1000 with a maximum of 600 leaves about 200 on each side.
// Callers add their content to the returned layout, not to `page`.
QVBoxLayout* personalScrollingColumn(QVBoxLayout* page, int maxWidth) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    auto* column = new QWidget;
    column->setMaximumWidth(maxWidth);
    centre->addWidget(column);
    scroll->setWidget(holder);
    // The stretch of 1 gives the scroll area the page's spare height.
    page->addWidget(scroll, 1);
    return new QVBoxLayout(column);
}

QWidget* personalAppBar(const QString& title, const QString& refreshTooltip, std::function<QCoro::Task<>()> refresh,
                        QList<QWidget*> actions) {
    return new AppRefreshAppBar({.title = title,
                                 .refresh = std::move(refresh),
                                 .refreshTooltip = refreshTooltip,
                                 .actions = std::move(actions)});
}

}  // namespace verdane
