/*
 * Paints a pill-shaped button with the current language's name and opens a menu of the languages
 * under it. A chosen entry only asks LocaleNotifier for the change; the notifier's callback then
 * runs sync(), which refreshes the tooltip, the check marks and the face. The button keeps no
 * language of its own, so a change made elsewhere shows here too.
 */
#include "features/auth/presentation/auth_language_button.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/locale_notifier.h"
#include "core/localization/localization_service.h"
#include "core/theme/app_theme.h"
#include "features/auth/presentation/auth_icons.h"

#include <QMenu>
#include <QPainter>

namespace verdane {
namespace {

// The order matters: the menu's actions are added in it, and sync() matches action i with locale
// i. An extra action in the menu would break that match.
const QList<AppLocale>& choices() {
    static const QList<AppLocale> locales{supported_locales::simplifiedChinese, supported_locales::traditionalChinese,
                                          supported_locales::english};
    return locales;
}

}  // namespace

AuthLanguageButton::AuthLanguageButton(std::shared_ptr<LocaleNotifier> locale, QWidget* parent)
    : QAbstractButton(parent), locale_(std::move(locale)), menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("auth-language-menu-button"));
    setFixedSize(144, 44);
    setCursor(Qt::PointingHandCursor);
    // Opens at the button's lower left corner; popup() returns at once and the choice arrives
    // through the action's signal.
    connect(this, &QAbstractButton::clicked, this, [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
    menu_->setObjectName(QStringLiteral("auth-language-menu"));
    menu_->setMinimumWidth(144);
    for (const AppLocale& choice : choices()) {
        QAction* action = menu_->addAction(LocalizationService::getLanguageDisplayName(choice));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, choice] {
            // The change is started but not awaited; the listener below updates the button when
            // the locale changes.
            auto changing = locale_->changeLocale(choice);
            Q_UNUSED(changing);
        });
    }
    locale_->listen(this, [this](const AppLocale&) { sync(); });
    sync();
}

QString AuthLanguageButton::currentName() const {
    return LocalizationService::getLanguageDisplayName(locale_->state());
}

void AuthLanguageButton::sync() {
    const QString title = appInlineText(this, "选择语言", "選擇語言", "Select Language");
    setToolTip(title);
    menu_->setTitle(title);
    const QList<QAction*> actions = menu_->actions();
    for (int i = 0; i < actions.size(); ++i) {
        // Checks are set from the notifier's state, because a click on a checkable action flips
        // its own mark.
        actions[i]->setChecked(choices()[i] == locale_->state());
    }
    update();
}

void AuthLanguageButton::paintEvent(QPaintEvent*) {
    const auto theme = AppTheme::of(this);
    const QColor primary = theme->scheme.primary;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The face is 43 high after the inset, so its radius is 21.5 and the ends are half circles.
    const double radius = theme->liquid() ? 22 : face.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(face, radius, radius);
    if (theme->liquid()) {
        painter.fillPath(shape, theme->visuals->glassFill);
        painter.setPen(QPen(theme->visuals->glassBorder, 1));
    } else {
        painter.fillPath(shape, withAlpha(primary, 0.06));
        painter.setPen(QPen(withAlpha(primary, 0.24), 1));
    }
    painter.drawPath(shape);
    const VerdaneIcon globe{auth_icons::language};
    paintVerdaneIcon(painter, QRectF(12, 12, 20, 20), globe, 20, primary);
    const VerdaneIcon arrow{auth_icons::arrowDropDown};
    paintVerdaneIcon(painter, QRectF(width() - 30, 12, 20, 20), arrow, 20, theme->scheme.onSurfaceVariant);
    painter.setPen(theme->scheme.onSurface);
    // At 144 wide the text runs from 38 to 110, between the globe that ends at 32 and the arrow
    // that starts at 114. A longer name is cut with an ellipsis.
    const QRect textBox(38, 0, width() - 72, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(currentName(), Qt::ElideRight, textBox.width()));
}

}  // namespace verdane
