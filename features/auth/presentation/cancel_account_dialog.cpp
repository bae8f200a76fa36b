/*
 * Runs the confirmation content for deleting an account and wraps it in an alert dialog that it
 * builds itself. Ticking the checkbox starts a ten-second countdown, and confirming starts a
 * coroutine that sends the request through the controller. The members acknowledged_, secondsLeft_
 * and submitting_ hold the whole state; handlers change them and then call sync(), which derives
 * every control's text, visibility and enabled state from them. The coroutine may outlive the
 * widget, so it works on local copies until it has checked that the dialog still exists.
 */
#include "features/auth/presentation/cancel_account_dialog.h"

#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/platform/settled.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/utils/one_shot_timers.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/auth_page_support.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace verdane {
namespace {

using namespace std::chrono_literals;

// The filled red confirm button; a small white ring turns in place of its text while busy.
class ConfirmButton : public QPushButton {
public:
    ConfirmButton() {
        // The style sheet below selects by this name, so renaming the button means changing both
        // selectors too.
        setObjectName(QStringLiteral("cancel-account-confirm"));
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(40);
        setStyleSheet(QStringLiteral("QPushButton#cancel-account-confirm { background: %1; color: white; border: none;"
                                     " border-radius: 20px; padding: 8px 20px; font-weight: 600; }"
                                     "QPushButton#cancel-account-confirm:disabled { background: %2; color: %3; }")
                          .arg(kAccountCancellationRed.name(), withAlpha(kAccountCancellationRed, 0.38).name(QColor::HexArgb),
                               QColor(255, 255, 255, 200).name(QColor::HexArgb)));
    }
    void setBusy(bool busy) {
        // sync() passes the current value on each countdown tick. Without this check a repeated
        // true would start a second timer and lose the first one's id, leaving it running.
        if (busy == busy_) {
            return;
        }
        busy_ = busy;
        if (busy) {
            timer_ = startTimer(50);
        } else {
            killTimer(timer_);
        }
        update();
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() == timer_) {
            // Twelve steps of 30 degrees at 50 ms each make one turn in 600 ms.
            angle_ = (angle_ + 30) % 360;
            update();
        }
    }
    void paintEvent(QPaintEvent* event) override {
        // The base class paints the background first; the ring has to come after it or it would be
        // covered.
        QPushButton::paintEvent(event);
        if (!busy_) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree and goes counter-clockwise for positive values,
        // so the negated angle turns the ring clockwise. At angle_ 30 the start is -480, and the
        // span of 4320 leaves a quarter of the circle open.
        p.drawArc(QRectF(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16), -angle_ * 16, 270 * 16);
    }

private:
    bool busy_ = false;
    int timer_ = 0;
    int angle_ = 0;
};

}  // namespace

CancelAccountDialog::CancelAccountDialog(std::shared_ptr<AuthController> controller,
                                         std::shared_ptr<OneShotTimers> timers, AppLocalizations texts,
                                         QWidget* opener, std::function<void()> onCancelled)
    : QWidget(),
      controller_(std::move(controller)),
      timers_(std::move(timers)),
      onCancelled_(std::move(onCancelled)),
      texts_(std::move(texts)),
      acknowledge_(new QCheckBox),
      waiting_(new QLabel),
      cancel_(new QPushButton),
      confirm_(new ConfirmButton) {
    setObjectName(QStringLiteral("cancel-account-dialog-body"));
    const AppColorScheme& scheme = AppTheme::of(opener)->scheme;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* headline = new QLabel(pick("永久注销账号", "永久註銷帳號", "Permanently Cancel Account"));
    headline->setObjectName(QStringLiteral("cancel-account-headline"));
    headline->setWordWrap(true);
    setAppTextStyle(headline, AppTextStyle::titleMedium, {.weight = 800});
    setAppLabelColor(headline, kAccountCancellationRed);
    column->addWidget(headline);
    auto* warning = new QLabel(pick("账号将无法再登录，账号内数据不再可访问。当前手机号会被释放，可用于重新注册新账号。",
                                    "帳號將無法再登入，帳號內資料不再可存取。當前手機號碼會被釋放，可用於重新註冊新帳號。",
                                    "This account will no longer be able to log in, and its data will no longer be "
                                    "accessible. Your current phone number will be released and can be used to "
                                    "register a new account."));
    warning->setObjectName(QStringLiteral("cancel-account-warning"));
    warning->setWordWrap(true);
    column->addWidget(warning);
    acknowledge_->setObjectName(QStringLiteral("cancel-account-acknowledge"));
    acknowledge_->setText(pick("我知道我在做什么！", "我知道我在做什麼！", "I know what I am doing!"));
    connect(acknowledge_, &QCheckBox::toggled, this, &CancelAccountDialog::handleAcknowledgeChanged);
    column->addWidget(acknowledge_);
    waiting_->setObjectName(QStringLiteral("cancel-account-waiting"));
    waiting_->setWordWrap(true);
    setAppLabelColor(waiting_, scheme.onSurfaceVariant);
    column->addWidget(waiting_);
    column->addStretch(1);

    // Wide enough that the countdown neither wraps the text nor moves the buttons.
    if (opener && opener->window()) {
        // A window 1000 wide gives 872, capped to 400; one 500 wide gives 372; one 300 wide gives
        // 172, raised to 200.
        setMinimumWidth(std::clamp(opener->window()->width() - 128, 200, 400));
    }
    const QString longest = texts_.pick(QStringLiteral("确认注销 (10s)"), QStringLiteral("確認註銷 (10s)"),
                                        QStringLiteral("Cancel Account (10s)"));
    // Measured with the two-digit count, the widest text shown. The extra 56 covers the style
    // sheet's 20 px padding on both sides and leaves 16 over.
    confirm_->setMinimumWidth(confirm_->fontMetrics().horizontalAdvance(longest) + 56);
    cancel_->setObjectName(QStringLiteral("cancel-account-cancel"));
    cancel_->setText(pick("取消", "取消", "Cancel"));
    cancel_->setFlat(true);
    connect(cancel_, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    connect(confirm_, &QPushButton::clicked, this, [this] { tasks_.start(cancelAccount()); });
    // This widget becomes the content of the dialog it creates, so callers show dialog() and not
    // this object.
    dialog_ = new AppAdaptiveAlertDialog({.title = pick("注销账号", "註銷帳號", "Cancel Account"),
                                          .content = this,
                                          .actions = {cancel_, confirm_},
                                          .insetPadding = QMargins(40, 24, 40, 24),
                                          .maxWidth = 560,
                                          .scrollable = true},
                                         opener);
    dialog_->setObjectName(QStringLiteral("cancel-account-dialog"));
    // Has to come last: it touches the controls set up above and gives them their first state,
    // with the waiting line hidden and the confirm button disabled.
    sync();
}

// Defined here because the header only forward-declares RepeatingTimer, and destroying the
// unique_ptr to it needs the complete type.
CancelAccountDialog::~CancelAccountDialog() = default;

QString CancelAccountDialog::pick(const char* simplified, const char* traditional, const char* english) const {
    return texts_.pick(QString::fromUtf8(simplified), QString::fromUtf8(traditional), QString::fromUtf8(english));
}

QString CancelAccountDialog::confirmButtonText() const {
    // Ignores submitting_; sync() blanks the button's text during the request instead of using
    // this result.
    if (acknowledged_ && secondsLeft_ > 0) {
        const QString seconds = QString::number(secondsLeft_);
        return texts_.pick(QStringLiteral("确认注销 (") + seconds + QStringLiteral("s)"),
                           QStringLiteral("確認註銷 (") + seconds + QStringLiteral("s)"),
                           QStringLiteral("Cancel Account (") + seconds + QStringLiteral("s)"));
    }
    return pick("确认注销", "確認註銷", "Cancel Account");
}

void CancelAccountDialog::handleAcknowledgeChanged(bool ticked) {
    acknowledged_ = ticked;
    // Both ticking and unticking start over: unticking at 3 seconds and ticking again means
    // waiting the full 10.
    secondsLeft_ = 10;
    countdown_.reset();
    if (ticked) {
        // The callback captures `this`, which holds because countdown_ is a member and is
        // destroyed with the dialog.
        countdown_ = std::make_unique<RepeatingTimer>(timers_, 1s, [this] { tick(); });
        countdown_->start();
    }
    sync();
}

void CancelAccountDialog::tick() {
    if (secondsLeft_ > 0) {
        --secondsLeft_;
    }
    if (secondsLeft_ == 0 && countdown_) {
        // Stopped rather than reset, since this runs inside that timer's own callback and a reset
        // would destroy it mid-call.
        countdown_->stop();
    }
    sync();
}

void CancelAccountDialog::sync() {
    if (acknowledge_->isChecked() != acknowledged_) {
        // Needed when the state was changed from code: an unblocked setChecked() would emit
        // toggled, re-enter handleAcknowledgeChanged() and restart the countdown.
        const QSignalBlocker quiet(acknowledge_);
        acknowledge_->setChecked(acknowledged_);
    }
    acknowledge_->setEnabled(!submitting_);
    const bool counting = acknowledged_ && secondsLeft_ > 0;
    waiting_->setVisible(counting);
    if (counting) {
        const QString seconds = QString::number(secondsLeft_);
        waiting_->setText(texts_.pick(QStringLiteral("请等待 ") + seconds + QStringLiteral(" 秒后确认"),
                                      QStringLiteral("請等待 ") + seconds + QStringLiteral(" 秒後確認"),
                                      QStringLiteral("Please wait ") + seconds +
                                          QStringLiteral(" seconds before confirming")));
    }
    cancel_->setEnabled(!submitting_);
    confirm_->setEnabled(canConfirm());
    confirm_->setText(submitting_ ? QString() : confirmButtonText());
    // The cast holds because the constructor creates confirm_ as a ConfirmButton and nothing here
    // reassigns it.
    static_cast<ConfirmButton*>(confirm_)->setBusy(submitting_);
}

QCoro::Task<> CancelAccountDialog::cancelAccount() {
    if (!canConfirm()) {
        co_return;
    }
    // The widget can be destroyed during the await. The guard detects that, and the two copies
    // keep the controller and the callback usable without touching members.
    const auto self = guardOf(this);
    const auto controller = controller_;
    const auto cancelled = onCancelled_;
    // Set before the request starts, so canConfirm() turns a second click away while the first is
    // pending.
    submitting_ = true;
    sync();
    auto cancelling = settled(controller->cancelAccount());
    // A failure arrives as a stored exception pointer instead of being thrown here; a null pointer
    // means success.
    const Settled<void> cancelledAccount = co_await std::move(cancelling);
    const std::exception_ptr failure = cancelledAccount.error;
    // Comes before the guard check and uses the local copy, so the callback still runs when the
    // dialog is already gone.
    if (!failure && cancelled) {
        cancelled();
    }
    if (!self) {
        co_return;
    }
    if (!failure) {
        closeAppDialog(this, true);
        co_return;
    }
    // acknowledged_ and secondsLeft_ stay as they were, so the user can retry at once without
    // another countdown.
    submitting_ = false;
    sync();
    QString message;
    // The message comes from the first source that has one: the controller's recorded failure,
    // then the exception, then the generic text.
    if (const auto& reported = controller->state().failure) {
        message = reported->message();
    } else {
        try {
            std::rethrow_exception(failure);
        } catch (const AppException& error) {
            message = error.message();
        } catch (const std::exception& error) {
            message = errorText(error);
        } catch (...) {
        }
        if (message.isEmpty()) {
            message = pick("账号注销失败，请稍后重试", "帳號註銷失敗，請稍後重試", "Failed to cancel account. Please try again later.");
        }
    }
    showAuthMessage(this, message, true);
    // Comes after the message was copied and shown, so the failure does not linger in the
    // controller's state.
    controller->clearError();
}

void CancelAccountDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The route is looked up on show because the content is not yet inside one during
    // construction. Repeated shows do no harm: Qt moves an already installed filter instead of
    // adding it twice.
    if (AppDialogRoute* route = AppDialogRoute::of(this)) {
        route->installEventFilter(this);
    }
}

bool CancelAccountDialog::eventFilter(QObject* watched, QEvent* event) {
    // No way out while the request runs.
    if (submitting_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Returning true swallows the key before the route handles it. Once submitting_ is false
        // again, Escape passes through as usual.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace verdane
