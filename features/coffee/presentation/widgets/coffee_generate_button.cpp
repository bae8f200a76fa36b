/*
 * Keeps a confirm button and the two lines above it in step with a quote controller's view, a
 * label and a busy flag. The constructor builds the widgets once; from then on setLabel, setBusy,
 * showEvent and the controller's changed signal all end in sync(), which works out texts,
 * visibility and colours afresh from the current values. Nothing is patched in between, so a new
 * condition belongs in sync(). The controller is held as a plain pointer that this class does not
 * delete, and it has to outlive the button's last sync().
 */
#include "features/coffee/presentation/widgets/coffee_generate_button.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/feedback/app_progress_ring.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/coffee/application/coffee_quote_controller.h"
#include "features/coffee/domain/coffee_rules.h"
#include "features/coffee/presentation/widgets/coffee_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Formats a colour for a style sheet, with the alpha as a fraction: opaque black becomes
// rgba(0,0,0,1).
QString coffeeCssColor(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

}  // namespace

CoffeeGenerateButton::CoffeeGenerateButton(CoffeeQuoteController* quote, QString label,
                                           std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), quote_(quote), label_(std::move(label)), onPressed_(std::move(onPressed)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    notice_ = new QLabel;
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    column->addWidget(notice_);
    retry_ = new QPushButton;
    retry_->setObjectName(QStringLiteral("coffee-quote-retry"));
    retry_->setFlat(true);
    retry_->setCursor(Qt::PointingHandCursor);
    // Hands the controller its own current ids back, so the retry asks again for the same
    // selection.
    connect(retry_, &QPushButton::clicked, this, [this] { quote_->select(quote_->ids(), true); });
    column->addWidget(retry_, 0, Qt::AlignHCenter);

    button_ = new QPushButton;
    button_->setObjectName(QStringLiteral("coffee-generate"));
    button_->setDefault(true);
    button_->setMinimumHeight(44);
    button_->setCursor(Qt::PointingHandCursor);
    auto* face = new QHBoxLayout(button_);
    face->setContentsMargins(16, 0, 16, 0);
    face->setSpacing(8);
    busyRing_ = new AppProgressRing(18, 2);
    cup_ = coffeeCupIcon(20);
    auto* text = new QLabel;
    text->setObjectName(QStringLiteral("coffee-generate-text"));
    // The label lies on top of the button, so mouse events have to pass through it to the button.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    face->addStretch();
    face->addWidget(busyRing_);
    face->addWidget(cup_);
    face->addWidget(text);
    face->addStretch();
    connect(button_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a button built without a callback ignores the
        // click.
        if (onPressed_) {
            onPressed_();
        }
    });
    column->addWidget(button_);
    connect(quote_, &CoffeeQuoteController::changed, this, &CoffeeGenerateButton::sync);
    // Connecting does not replay earlier signals, so the first state is drawn by hand, after all
    // the widgets sync() touches exist.
    sync();
}

void CoffeeGenerateButton::setLabel(QString label) {
    label_ = std::move(label);
    sync();
}

void CoffeeGenerateButton::setBusy(bool busy) {
    busy_ = busy;
    sync();
}

void CoffeeGenerateButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    sync();  // the theme of the window it is shown in
}

// Asks isHidden(), not isVisible(): the latter is false for a line that is meant to show while its
// window is not on screen yet.
QString CoffeeGenerateButton::notice() const { return notice_->isHidden() ? QString() : notice_->text(); }

void CoffeeGenerateButton::sync() {
    const CoffeeQuoteView view = quote_->view();
    const AppLocalizations texts = AppLocalizations::of(this);
    QString line;
    // The missing actions win over the shortfall: with both true, just the first line appears. A
    // quote that is present but not ready is read as too few points.
    if (view.noActionsToday) {
        line = texts.pick(QStringLiteral("今天还没有行为记录"), QStringLiteral("今天還沒有行為記錄"),
                          QStringLiteral("No actions recorded today"));
    } else if (view.quote && !view.ready) {
        line = featureText(texts, QStringLiteral("点数不足，请先补充点数"));
    }
    notice_->setText(line);
    notice_->setVisible(!line.isEmpty());
    // A failed quote is not offered for retry on a day without actions, so the retry never stands
    // beside that line.
    const bool retry = view.failed && !view.noActionsToday;
    retry_->setVisible(retry);
    if (retry) {
        retry_->setIcon(verdaneGlyphIcon(coffee_icons::refresh, AppTheme::of(this)->scheme.primary, 18));
        retry_->setText(featureText(texts, QStringLiteral("价格暂不可用，点击重试")));
    }
    // The ring and the cup share one place on the face, and exactly one of them is shown.
    const bool spinning = busy_ || view.loading;
    busyRing_->setVisible(spinning);
    cup_->setVisible(!spinning);
    const QString text = coffeeGenerateButtonText(texts, label_, view);
    // The label is found by its object name, which must stay the same as in the constructor;
    // otherwise the result is null and the next line dereferences it.
    auto* face = button_->findChild<QLabel*>(QStringLiteral("coffee-generate-text"));
    face->setText(text);
    button_->setAccessibleName(text);
    const bool enabled = !busy_ && view.ready;
    button_->setEnabled(enabled);
    // Filled while it can be pressed, a quiet tint while it cannot.
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    const QColor fill = enabled ? scheme.primary : withAlpha(scheme.onSurface, 0.12);
    const QColor ink = enabled ? scheme.onPrimary : withAlpha(scheme.onSurface, 0.38);
    // The radius is half the minimum height of 44, which gives fully rounded ends, and the name in
    // the selector keeps the rule to this button.
    button_->setStyleSheet(QStringLiteral("QPushButton#coffee-generate { background: %1; border-radius: 22px; }")
                               .arg(coffeeCssColor(fill)));
    face->setStyleSheet(QStringLiteral("color: %1;").arg(coffeeCssColor(ink)));
    // The member is declared as a plain QWidget; the cast holds because the constructor stores an
    // AppProgressRing in it.
    static_cast<AppProgressRing*>(busyRing_)->setColor(ink);
}

}  // namespace verdane
