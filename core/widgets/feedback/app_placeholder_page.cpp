/*
 * Shows a centred icon with a localized notice below it, and optionally a back button above them.
 * The texts are filled in by retranslate(), which runs once at the end of construction and again
 * on a locale change. A click on the button runs leave(), which tries the enclosing page route
 * first and the router second.
 */
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/feedback/app_placeholder_page.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {}  // namespace

AppPlaceholderPage::AppPlaceholderPage(bool canLeave, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("app-placeholder-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // Without the button back_ stays null, which the spacing and retranslate() test for.
    if (canLeave) {
        back_ = new QToolButton;
        back_->setObjectName(QStringLiteral("app-placeholder-back"));
        back_->setText(VerdaneIcon{arrowBackCodePoint}.text());
        back_->setFont(verdaneIconFont(24));
        connect(back_, &QToolButton::clicked, this, &AppPlaceholderPage::leave);
        layout->addWidget(back_, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    layout->addStretch();
    auto* icon = new QLabel(VerdaneIcon{constructionCodePoint}.text());
    icon->setFont(verdaneIconFont(48));
    icon->setAlignment(Qt::AlignCenter);
    icon->setProperty("textRole", QStringLiteral("secondary"));
    layout->addWidget(icon);
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("app-placeholder-message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    setAppTextStyle(message_, AppTextStyle::titleMedium);
    layout->addWidget(message_);
    layout->addStretch();
    // Repeats the button's height at the bottom, so that the two stretches centre the notice in
    // the whole page: a 40 px button gets 40 px below.
    layout->addSpacing(back_ ? back_->sizeHint().height() : 0);
    // Comes last because it writes to the labels and buttons created above.
    retranslate();
}

QString AppPlaceholderPage::message() const { return message_->text(); }

void AppPlaceholderPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        retranslate();
    }
}

void AppPlaceholderPage::retranslate() {
    message_->setText(appInlineText(this, "Verdane 的这部分功能暂未开放", "Verdane 的這部分功能暫未開放",
                                    "This part of Verdane is not available yet"));
    if (back_) {
        back_->setToolTip(appInlineText(this, "返回", "返回", "Back"));
        back_->setAccessibleName(back_->toolTip());
    }
}

// Back to the page below, or to the home section when there is none.
void AppPlaceholderPage::leave() {
    // A page inside a route closes that route and stops here, so that one click never goes back
    // twice.
    if (AppPageRoute* route = AppPageRoute::of(this)) {
        route->close();
        return;
    }
    RouterView* view = RouterView::of(this);
    // With neither a route nor a router view around the page, the click does nothing.
    if (!view) {
        return;
    }
    AppRouter& router = view->router();
    if (router.canPop()) {
        router.pop();
    } else {
        router.go(QStringLiteral("/verdane"));
    }
}

}  // namespace verdane
