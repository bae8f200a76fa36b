/*
 * Carries out what the sign-in pages have in common, from moving between pages to telling the user
 * how a request went. The navigation helpers look up the RouterView from the widget on each call
 * and do nothing when there is none. Failures go to the diagnostic snack bar and plain texts to
 * RefreshSnackBar, with one red shared by both. The question is a coroutine that suspends until
 * its dialog closes. The button keeps its label apart from the text on display, so that the
 * spinner can take the label's place and give it back.
 */
#include "features/auth/presentation/auth_page_support.h"

#include "core/di/guard.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/auth/application/session_cleanup_routines.h"
#include "features/main_scaffold/application/main_scaffold_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>

namespace verdane {
namespace {

const QColor kErrorBackground(0xD3, 0x2F, 0x2F);
const QColor kSuccessBackground(0x2E, 0x7D, 0x32);

}  // namespace

void authGo(QWidget* from, const QString& location) {
    if (RouterView* view = RouterView::of(from)) {
        view->router().go(location);
    }
}

// The cleanup runs before the navigation, so the home section opens over the renewed entries and
// with the first section already selected.
void openHomeAfterSignIn(QWidget* from, ProviderContainer& container) {
    performLoginSuccessCleanup(container);
    container.read(selectedIndexProvider)->setState(0);
    authGo(from, QStringLiteral("/verdane"));
}

// Unlike authGo, this leaves the current page underneath, which is what lets authPop come back to
// it.
void authPush(QWidget* from, const QString& location) {
    if (RouterView* view = RouterView::of(from)) {
        view->router().push(location);
    }
}

bool authPop(QWidget* from) {
    RouterView* view = RouterView::of(from);
    // A false result leaves the router untouched, so the caller can choose another way out, such
    // as authGo to a fixed location.
    if (!view || !view->router().canPop()) {
        return false;
    }
    view->router().pop();
    return true;
}

QString authNoticeText(const QWidget* context, const QString& key) {
    if (key == QLatin1String("auth_verification_code_sent")) {
        return appInlineText(context, "验证码已发送", "驗證碼已發送", "Verification code sent");
    }
    if (key == QLatin1String("auth_reset_password_success")) {
        return appInlineText(context, "密码重置成功", "密碼重設成功", "Password reset successful");
    }
    // An unknown key comes back unchanged, so showOneShotMessages shows the key itself rather than
    // an empty bar.
    return key;
}

void showAuthFailure(QWidget* context, const Failure& failure) {
    diagnosticErrorSnackBar(context, ErrorObject(failure), {.backgroundColor = kErrorBackground});
}

void showAuthMessage(QWidget* context, const QString& text, bool error, std::chrono::milliseconds duration) {
    RefreshSnackBar::show(
        context, text,
        RefreshSnackBarOptions{.duration = duration, .backgroundColor = error ? kErrorBackground : kSuccessBackground});
}

void showConsentRequired(QWidget* context) {
    showAuthMessage(context,
                    appInlineText(context, "请先阅读并同意《用户协议》和《隐私政策》",
                                  "請先閱讀並同意《用戶協議》和《隱私政策》",
                                  "Please read and agree to the User Agreement and Privacy Policy first."),
                    true);
}

// The texts are taken by value because they must live in the coroutine's frame while it is
// suspended; references could outlive the caller's strings.
QCoro::Task<bool> askAuthQuestion(QWidget* context, QString title, QString message, QString cancel, QString confirm) {
    // Taken before the first suspension: the opener may be destroyed while the dialog is open, and
    // the raw pointer could not tell.
    const auto shown = guardOf(context);
    // Built in the opener's theme: the dialog's look is chosen when it is made.
    auto showing = showAppAnchoredDialog(context, [context, title, message, cancel, confirm] {
        auto* text = new QLabel(message);
        text->setWordWrap(true);
        auto* no = new QPushButton(cancel);
        no->setObjectName(QStringLiteral("auth-question-cancel"));
        auto* yes = new QPushButton(confirm);
        yes->setObjectName(QStringLiteral("auth-question-confirm"));
        auto* dialog = new AppAdaptiveAlertDialog(
            {.title = title, .content = text, .actions = {no, yes}, .maxWidth = 560, .scrollable = true}, context);
        // The dialog is the connection's context object, so the handler cannot run once the dialog
        // is gone. The value given on closing is the answer awaited below.
        QObject::connect(no, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(yes, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    // No answer at all, a false one, or an opener that has gone all count as "no", so a caller
    // acts only on an explicit confirmation.
    co_return shown&& answer && answer->toBool();
}

// The base class is initialised first and copies the label; only then is the parameter moved into
// label_.
AuthPrimaryButton::AuthPrimaryButton(QString key, QString label, QWidget* parent)
    : QPushButton(label, parent), label_(std::move(label)) {
    setObjectName(key);
    setMinimumHeight(48);
    setDefault(true);
    setCursor(Qt::PointingHandCursor);
    const auto theme = AppTheme::of(parent);
    const QColor primary = theme->scheme.primary;
    // The disabled colours need HexArgb, because a plain name() drops the alpha and would paint
    // them at full strength.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                                 " font-size: 16px; font-weight: 600; }"
                                 "QPushButton:disabled { background: %3; color: %4; }")
                      .arg(primary.name(), theme->scheme.onPrimary.name(),
                           withAlpha(primary, 0.18).name(QColor::HexArgb),
                           withAlpha(theme->scheme.onSurface, 0.45).name(QColor::HexArgb)));
}

// While busy the new label is only stored; setBusy(false) puts it on the button later.
void AuthPrimaryButton::setLabel(QString label) {
    label_ = std::move(label);
    if (!busy_) {
        setText(label_);
    }
}

void AuthPrimaryButton::setBusy(bool busy) {
    // Without this check a second setBusy(true) would start another timer and overwrite the id of
    // the first, which could then no longer be stopped. Busy does not disable the button, so
    // blocking presses is up to the caller.
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    setText(busy ? QString() : label_);
    if (busy) {
        timer_ = startTimer(50);
    } else if (timer_) {
        killTimer(timer_);
        timer_ = 0;
    }
    update();
}

void AuthPrimaryButton::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_) {
        // Twelve ticks of 30 degrees make a full turn, which at 50 ms a tick takes about 600 ms.
        // The remainder keeps the angle in 0 to 359.
        angle_ = (angle_ + 30) % 360;
        update();
    }
}

void AuthPrimaryButton::paintEvent(QPaintEvent* event) {
    // The base class draws the background first, with no text while busy, so the arc lies on top.
    QPushButton::paintEvent(event);
    if (!busy_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::of(this)->scheme.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
    const QRectF box(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negative start makes the
    // gap run clockwise. At angle 30 the arc starts at -480 and spans 4320, three quarters of the
    // circle.
    painter.drawArc(box, -angle_ * 16, 270 * 16);
}

QPushButton* authLink(const QString& key, const QString& text) {
    auto* link = new QPushButton(text);
    link->setObjectName(key);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 4px;"
                       " color: palette(highlight); text-decoration: underline; }"));
    return link;
}

// Equal stretches on both sides keep the row centred at any width. Adding the link to the layout
// makes the footer its parent, so the footer deletes it.
QWidget* authFooter(const QString& question, QPushButton* link) {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 8, 16, 16);
    row->addStretch(1);
    if (!question.isEmpty()) {
        row->addWidget(new QLabel(question));
    }
    row->addWidget(link);
    row->addStretch(1);
    return footer;
}

}  // namespace verdane
