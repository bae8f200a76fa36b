/*
 * A bordered button that shows a calendar glyph and either a prompt or a prefixed date. text()
 * builds that wording from the start flag and the stored date, and the size hint, the painting and
 * the accessible name all take it from there. setDate() therefore has to renew the accessible name
 * and repaint, while a click only runs the callback and leaves the date alone.
 */
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/controls/search_date_field.h"
#include "core/theme/material_colors.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/date_formatting.h"
#include "core/widgets/ripples/app_ink_ripple.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"

#include <QPainter>

namespace verdane {
namespace {

// Falls back to English when the widget's locale has no translations. Noon keeps the time clear of
// clock changes, which in some time zones skip midnight.
QString localizedDate(const QWidget* widget, const QDate& date) {
    AppLocale locale = AppLocale::fromQLocale(widget->locale());
    if (!AppLocalizations::isSupported(locale)) {
        locale = AppLocale{QStringLiteral("en"), {}, {}};
    }
    return formatLocalizedDate(lookupAppLocalizations(locale), QDateTime(date, QTime(12, 0)));
}

}  // namespace

SearchDateField::SearchDateField(bool start, std::optional<QDate> date, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), start_(start), date_(date), onTap_(std::move(onTap)), ripple_(new AppInkRipple(this)) {
    setAttribute(Qt::WA_Hover);
    setObjectName(start_ ? QStringLiteral("search-date-field-start") : QStringLiteral("search-date-field-end"));
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text());
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a field without a callback ignores the click.
        if (onTap_)
            onTap_();
    });
}

void SearchDateField::setDate(std::optional<QDate> date) {
    date_ = date;
    setAccessibleName(text());
    update();
}

QString SearchDateField::text() const {
    if (!date_) {
        return start_ ? appInlineText(this, "选择开始日期", "選擇開始日期", "Select start date")
                      : appInlineText(this, "选择结束日期", "選擇結束日期", "Select end date");
    }
    const QString prefix =
        start_ ? appInlineText(this, "开始：", "開始：", "Start: ") : appInlineText(this, "结束：", "結束：", "End: ");
    return prefix + localizedDate(this, *date_);
}

QSize SearchDateField::sizeHint() const {
    // Left padding, icon, gap, text, right padding: a text 100 px wide asks for 148. The height
    // grows past 48 only once the font is taller than 24 px. These numbers must match the insets
    // in paintEvent(), or the text is cut short at its own preferred width.
    return {12 + 16 + 8 + fontMetrics().horizontalAdvance(text()) + 12, std::max(48, fontMetrics().height() + 24)};
}

void SearchDateField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    // The half pixel inset puts the centre of the 1 px border on pixel centres, so it stays sharp
    // and inside the widget. The ripple goes first, beneath the border and text.
    const QPainterPath shape =
        circularRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppCornerRadii::all(8));
    ripple_->paint(p, shape, {.focused = hasFocus(), .hovered = underMouse()});
    p.setPen(QPen(appThemeNeutralBorderColor(this, kMaterialGrey300), 1));
    p.drawPath(shape);
    const QRectF inner = QRectF(rect()).adjusted(12, 12, -12, -12);
    paintVerdaneIcon(p, QRectF(inner.left(), inner.center().y() - 8, 16, 16), {calendarTodayCodePoint}, 16,
                     theme->scheme.onSurfaceVariant);
    p.setPen(theme->scheme.onSurface);
    const QRectF textBox = inner.adjusted(16 + 8, 0, 0, 0);
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
}

}  // namespace verdane
