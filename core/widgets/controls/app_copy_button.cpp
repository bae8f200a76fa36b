/*
 * Puts a fixed text on the clipboard and confirms with an icon that cross-fades to a check mark
 * and back. A click runs copy(), which fills the clipboard, calls setCopied(true), restarts the
 * single-shot timer and shows a snack bar; the timer's timeout calls setCopied(false). setCopied()
 * moves checkOpacity_, at once or through the animation, and paintEvent() derives both icons from
 * that value.
 */
#include "core/widgets/controls/app_copy_button.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/widgets/refresh/refresh_snack_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QVariantAnimation>

namespace verdane {
namespace {

using namespace std::chrono_literals;

constexpr VerdaneIcon copyIcon{0xE14D};   // content_copy
constexpr VerdaneIcon checkIcon{0xE5CA};  // check

}  // namespace

AppCopyButton::AppCopyButton(QString text, bool aiGenerated, std::optional<QColor> iconColor, QWidget* parent)
    : QToolButton(parent), text_(std::move(text)), aiGenerated_(aiGenerated), iconColor_(iconColor) {
    setObjectName(QStringLiteral("app-copy-button"));
    setFixedSize(48, 48);
    setAutoRaise(true);
    // An empty text leaves nothing to copy, so the button is disabled and its icon is drawn at 38
    // % opacity.
    setEnabled(!text_.isEmpty());
    setToolTip(appInlineText(this, "复制", "複製", "Copy"));
    resetTimer_.setSingleShot(true);
    resetTimer_.setInterval(std::chrono::seconds(2));
    connect(&resetTimer_, &QTimer::timeout, this, [this] { setCopied(false); });
    fade_ = new QVariantAnimation(this);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        checkOpacity_ = value.toDouble();
        update();
    });
    connect(this, &QToolButton::clicked, this, &AppCopyButton::copy);
}

QString AppCopyButton::aiGeneratedLabel(const QWidget* widget) {
    return appInlineText(widget, "AI 生成内容", "AI 生成內容", "AI-generated content");
}

QString AppCopyButton::clipboardText() const {
    // The label is fetched on each call rather than stored. With the flag set, "abc" becomes the
    // label, an empty line and "abc".
    return aiGenerated_ ? aiGeneratedLabel(this) + QStringLiteral("\n\n") + text_ : text_;
}

void AppCopyButton::copy() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        return;  // no clipboard: no confirmation
    }
    clipboard->setText(clipboardText());
    setCopied(true);
    resetTimer_.start();  // restarts the 2 s after every copy
    RefreshSnackBar::show(this, appInlineText(this, "已复制到剪贴板", "已複製到剪貼簿", "Copied to clipboard"), 2s);
}

void AppCopyButton::setCopied(bool copied) {
    copied_ = copied;
    const double target = copied ? 1.0 : 0.0;
    // A fade still running would go on writing checkOpacity_ and overwrite the value set directly
    // below.
    fade_->stop();
    const auto length = AppMotion::duration(this);
    if (length.count() == 0) {
        checkOpacity_ = target;
        update();
        return;
    }
    // Starts from the opacity now on screen, so a fade reversed at 0.4 goes back from 0.4 without
    // a jump.
    fade_->setStartValue(checkOpacity_);
    fade_->setEndValue(target);
    fade_->setDuration(int(length.count()));
    fade_->start();
}

void AppCopyButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    QPainter p(this);
    const QColor base = iconColor_.value_or(AppTheme::of(this)->scheme.onSurfaceVariant);
    const QColor color = isEnabled() ? base : withAlpha(base, 0.38);
    const QRectF box(rect());
    // Mid-fade both icons are drawn: at 0.25 the copy icon has opacity 0.75 and the check 0.25. At
    // either end one of them is skipped.
    if (checkOpacity_ < 1.0) {
        p.setOpacity(1.0 - checkOpacity_);
        paintVerdaneIcon(p, box, copyIcon, 20, color);
    }
    if (checkOpacity_ > 0.0) {
        p.setOpacity(checkOpacity_);
        paintVerdaneIcon(p, box, checkIcon, 20, color);
    }
}

}  // namespace verdane
