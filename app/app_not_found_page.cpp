/*
 * Shows a centred icon, title and home button when no route fits. The constructor builds the
 * widgets without text, and retranslate fills in the wording, both at the end of construction and
 * whenever the locale changes.
 */
#include "app/app_not_found_page.h"

#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_typography.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {}  // namespace

AppNotFoundPage::AppNotFoundPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("router-error-page"));
    auto* layout = new QVBoxLayout(this);
    // This stretch and the one at the end share the spare height, which keeps the content in the
    // middle.
    layout->addStretch();
    auto* icon = new QLabel(VerdaneIcon{travelExploreCodePoint}.text());
    icon->setFont(verdaneIconFont(48));
    icon->setAlignment(Qt::AlignCenter);
    icon->setProperty("textRole", QStringLiteral("secondary"));
    layout->addWidget(icon);
    title_ = new QLabel;
    title_->setAlignment(Qt::AlignCenter);
    setAppTextStyle(title_, AppTextStyle::titleLarge);
    layout->addWidget(title_);
    layout->addSpacing(16);
    home_ = new QPushButton;
    home_->setObjectName(QStringLiteral("router-error-home"));
    home_->setProperty("buttonRole", QStringLiteral("filled"));
    connect(home_, &QPushButton::clicked, this, [this] {
        // The router is looked up at the click, since the page has no view above it while it is
        // being constructed. Outside a router view the button does nothing.
        if (RouterView* view = RouterView::of(this)) {
            view->router().go(QStringLiteral("/verdane"));
        }
    });
    layout->addWidget(home_, 0, Qt::AlignCenter);
    layout->addStretch();
    // Must come after title_ and home_ are created, because it uses both pointers unchecked.
    retranslate();
}

void AppNotFoundPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        retranslate();
    }
}

void AppNotFoundPage::retranslate() {
    title_->setText(appInlineText(this, "页面不存在", "頁面不存在", "Page not found"));
    home_->setText(appInlineText(this, "返回首页", "返回首頁", "Go to home"));
}

}  // namespace verdane
