/*
 * Builds a page once and then redraws its changing parts from the controller's state. The
 * constructor lays out the fixed widgets, chiefly the two line edits, with five empty layouts
 * around them; render() empties and refills those layouts when the controller reports a state and
 * once a second. A click starts a coroutine through tasks_, the coroutine calls the controller,
 * and the outcome comes back through the state that render() reads, not as a return value. The
 * line edits stand outside the refilled layouts, so what the user is typing survives a redraw.
 */
#include "features/messages/presentation/pages/business_email_page.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/theme/app_theme.h"
#include "core/utils/one_shot_timers.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/messages/application/communication_providers.h"
#include "features/messages/domain/business_email_rules.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The sources are Chinese literals, so they are decoded as UTF-8; Latin-1, which does for the
// object names below, would garble them.
QString emailText(const QWidget* page, const char* source) { return appFeatureText(page, QString::fromUtf8(source)); }

// Empties a layout whose items are widgets added directly to it; widgets inside a nested layout
// would be left behind. takeAt() gives up the item, which must be deleted here, apart from its
// widget. The widget is hidden at once but deleted later, because a redraw can come while a button
// in this layout is still emitting clicked, and that button must outlive its own signal.
void emailClear(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
}

// The label has no parent yet; the layout that takes it gives it one, and with that an owner.
QLabel* emailLine(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

}  // namespace

BusinessEmailPage::BusinessEmailPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("business-email-page"));
    // The callback is empty because redraws come from controller_->listen below. The member holds
    // the subscription for as long as the page lives.
    subscription_ = container.listen(businessEmailControllerProvider, [] {});
    controller_ = container.read(businessEmailControllerProvider);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    // The guard tests false once the page is gone, so callbacks that may run late check it before
    // they touch the page.
    const auto self = guardOf(this);
    page->addWidget(new AppRefreshAppBar({.title = emailText(this, "业务邮箱"),
                                          .refresh = [self] {
                                              // The guard is passed as a parameter and not
                                              // captured. A coroutine copies its parameters into
                                              // its frame, while captures stay in the lambda
                                              // object, here a temporary that is gone by the time
                                              // the coroutine resumes.
                                              return [](Guard<BusinessEmailPage> s) -> QCoro::Task<> {
                                                  // A refresh asked for during a running request does
                                                  // nothing, so the load does not run beside it.
                                                  if (s && !s->busy()) {
                                                      auto loading = s->load();
                                                      co_await std::move(loading);
                                                  }
                                              }(self);
                                          },
                                          .refreshTooltip = emailText(this, "刷新")}));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    auto* list = new QWidget;
    // Caps the column at 720 pixels, so the text lines do not grow with a wide window.
    list->setMaximumWidth(720);
    centre->addWidget(list);
    auto* column = new QVBoxLayout(list);
    column->addWidget(emailLine(emailText(this, "接收重要业务邮件。邮箱验证不改变你的手机号登录方式。"), "business-email-intro"));
    auto* statusBox = new QWidget;
    status_ = new QVBoxLayout(statusBox);
    status_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(statusBox);
    address_ = new QLineEdit;
    address_->setObjectName(QStringLiteral("business-email-address"));
    address_->setPlaceholderText(emailText(this, "邮箱地址"));
    address_->setMaxLength(254);
    code_ = new QLineEdit;
    code_->setObjectName(QStringLiteral("business-email-code"));
    code_->setPlaceholderText(emailText(this, "六位验证码"));
    code_->setMaxLength(6);
    // Accepts zero to six digits, so "12" passes as well as "123456". The validator keeps other
    // characters out but does not make the code complete; confirm() hands on whatever is there.
    code_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), code_));
    // Adds an empty holder at the current end of the column and returns its layout through the
    // pointer. The order of these calls and of the addWidget calls between them is the order on
    // screen: heading, address, buttons, challenge, code, tail.
    const auto box = [column](QVBoxLayout** layout) {
        auto* holder = new QWidget;
        *layout = new QVBoxLayout(holder);
        (*layout)->setContentsMargins(0, 0, 0, 0);
        column->addWidget(holder);
    };
    box(&verification_);
    column->addWidget(address_);
    box(&buttons_);
    box(&challenge_);
    column->addWidget(code_);
    box(&tail_);
    column->addStretch();
    scroll->setWidget(holder);
    page->addWidget(scroll, 1);
    // A redraw each second moves the countdown on the send button, since time passing is not a
    // state change and the controller would not report it.
    ticker_ = std::make_unique<RepeatingTimer>(container.read(messagesTimersProvider), std::chrono::seconds(1), [self] {
        if (self) {
            self->render();
        }
    });
    ticker_->start();
    // Draws the state the controller already holds, so the page is not blank until the first
    // report.
    render();
    controller_->listen(this, [this](const BusinessEmailState&) { render(); });
    // Queued, so the first load starts from the event loop after the constructor has returned, and
    // not while the page is still being put together.
    QMetaObject::invokeMethod(this, [self] {
        if (self) {
            self->tasks_.start(self->load());
        }
    }, Qt::QueuedConnection);
}

BusinessEmailPage::~BusinessEmailPage() = default;

// The local pointer keeps the controller alive across the await even if the page goes meanwhile.
// Nothing of the page is touched after the await, so no guard is needed. The other coroutines that
// only forward to the controller work the same way.
QCoro::Task<> BusinessEmailPage::load() {
    const std::shared_ptr<BusinessEmailController> controller = controller_;
    auto loading = controller->load();
    co_await std::move(loading);
}

QCoro::Task<> BusinessEmailPage::requestCode() {
    const std::shared_ptr<BusinessEmailController> controller = controller_;
    // The field is read before the coroutine first suspends, and its text goes out as typed,
    // neither trimmed nor checked here.
    auto requesting = controller->requestCode(address_->text());
    co_await std::move(requesting);
}

// render() offers this only while a verification record is held.
QCoro::Task<> BusinessEmailPage::recover() {
    const std::shared_ptr<BusinessEmailController> controller = controller_;
    auto recovering = controller->recover();
    co_await std::move(recovering);
}

// The code field is not cleared here. render() clears it when confirmedSerial moves, so until then
// the digits stay for the user to correct or send again.
QCoro::Task<> BusinessEmailPage::confirm() {
    const std::shared_ptr<BusinessEmailController> controller = controller_;
    auto confirming = controller->confirm(code_->text());
    co_await std::move(confirming);
}

QCoro::Task<> BusinessEmailPage::setDelivery(bool enabled) {
    const std::shared_ptr<BusinessEmailController> controller = controller_;
    auto changing = controller->setDelivery(enabled);
    co_await std::move(changing);
}

// Unlinks only after a yes in the dialog. The page can go away while the dialog is open; the guard
// then stops the unlink, although the local controller pointer would still be usable.
QCoro::Task<> BusinessEmailPage::unlink() {
    const auto self = guardOf(this);
    const std::shared_ptr<BusinessEmailController> controller = controller_;
    auto asking = ask(emailText(this, "解绑业务邮箱？"), emailText(this, "解绑后停止向此地址发送后续业务邮件，已开始发送的邮件无法撤回。"));
    const bool yes = co_await std::move(asking);
    if (!yes || !self) {
        co_return;
    }
    auto unlinking = controller->unlink();
    co_await std::move(unlinking);
}

QCoro::Task<> BusinessEmailPage::keepCurrent() {
    const std::shared_ptr<BusinessEmailController> controller = controller_;
    auto keeping = controller->keepCurrent();
    co_await std::move(keeping);
}

// Gives true only for the confirm button: a dialog that ends without an answer yields an empty
// optional, which counts as no. The texts are taken by value so that the coroutine's frame owns
// them while it is suspended.
QCoro::Task<bool> BusinessEmailPage::ask(QString title, QString message) {
    auto asking = showAppAnchoredDialog(this, [this, title, message]() -> QWidget* {
        auto* content = new QLabel(message);
        content->setWordWrap(true);
        auto* cancel = new QPushButton(emailText(this, "取消"));
        auto* yes = new QPushButton(emailText(this, "确认"));
        yes->setObjectName(QStringLiteral("business-email-confirm-unlink"));
        yes->setProperty("buttonRole", QStringLiteral("filled"));
        auto* dialog = new AppAdaptiveAlertDialog({.title = title, .content = content, .actions = {cancel, yes}});
        // The dialog is the context object of both connections, so they end with it and the
        // captured pointer is not used after its death.
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(yes, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    co_return answer && answer->toBool();
}

// Redraws everything from one state. It runs every second, also while the user types, so it may
// change the text of the line edits only when a serial has moved, and it must give the same page
// again when nothing has changed.
void BusinessEmailPage::render() {
    const BusinessEmailState& state = controller_->state();
    // Each suggestion is considered once. Say the serial goes from 0 to 1 while the field is
    // empty: the address is filled in. If the user then deletes it, the next tick finds 1 equal to
    // 1 and leaves the field empty; without the serial the address would come back each second. A
    // suggestion that meets a field with text is marked as seen and dropped.
    if (state.suggestionSerial != suggestionSerial_) {
        suggestionSerial_ = state.suggestionSerial;
        if (address_->text().isEmpty()) {
            address_->setText(state.suggestedAddress);
        }
    }
    // Wipes the code once for each move of the serial. Without the comparison the ticker would
    // erase a new code while it is being typed.
    if (state.confirmedSerial != confirmedSerial_) {
        confirmedSerial_ = state.confirmedSerial;
        code_->clear();
    }
    const std::optional<BusinessMailbox>& mailbox = state.mailbox;
    const std::optional<BusinessEmailRecord>& verificationRecord = state.verificationRecord;
    const std::optional<BusinessEmailRecord>& changeRecord = state.changeRecord;
    const bool busy = state.busy;
    // The clock is read once for the whole pass, so the values derived from it cannot disagree
    // within one redraw.
    const BusinessEmailView view = businessEmailView(mailbox, verificationRecord, QDateTime::currentMSecsSinceEpoch());
    const auto theme = AppTheme::of(this);
    // The old widgets are only hidden and due for deletion, so until the event loop runs, a lookup
    // by object name can still find one beside its replacement.
    for (QVBoxLayout* layout : {status_, verification_, buttons_, challenge_, tail_}) {
        emailClear(layout);
    }
    // While no mailbox is held, for instance before a load has brought one, there is no card at
    // all, rather than one that calls the address unverified.
    if (mailbox) {
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("business-email-status"));
        auto* column = new QVBoxLayout(card);
        auto* heading = new QLabel(view.verified ? mailbox->email() : emailText(this, "尚未验证业务邮箱"));
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        column->addWidget(heading);
        const bool enabled = mailbox->enabled();
        // The enabled flag counts only for a verified address: with verified false and enabled
        // true, the line still asks for verification first.
        column->addWidget(emailLine(emailText(this, view.verified ? (enabled ? "已验证并启用" : "已验证，已停用") : "先验证邮箱后启用"),
                                    "business-email-state"));
        // Drawn whether or not an address is verified, so during a change of address the old one
        // is in the heading and the new one on this line.
        const QString pending = mailbox->pendingEmail();
        if (!pending.isEmpty()) {
            column->addWidget(emailLine(emailText(this, "待验证地址") + QStringLiteral("：") + pending, "business-email-pending"));
        }
        if (view.verified) {
            auto* delivery = new QCheckBox(emailText(this, "接收业务邮件"));
            delivery->setObjectName(QStringLiteral("business-email-delivery"));
            delivery->setChecked(enabled);
            // A held change record locks this box and the unlink button, since the result of the
            // last change is still open and a second change would be made on an unknown setting.
            // The card further down offers the ways on.
            delivery->setEnabled(!busy && !changeRecord);
            // Unlike toggled, clicked is not emitted by setChecked(), so filling in the box cannot
            // start a request. The box flips at once on a click; the next redraw sets it from the
            // mailbox again.
            connect(delivery, &QCheckBox::clicked, this, [this](bool on) { tasks_.start(setDelivery(on)); });
            column->addWidget(delivery);
            auto* unlinkButton = new QPushButton(emailText(this, "解绑邮箱"));
            unlinkButton->setObjectName(QStringLiteral("business-email-unlink"));
            unlinkButton->setFlat(true);
            unlinkButton->setEnabled(!busy && !changeRecord);
            connect(unlinkButton, &QPushButton::clicked, this, [this] { tasks_.start(unlink()); });
            column->addWidget(unlinkButton, 0, Qt::AlignLeft);
        }
        // The selector names the card itself, so the border is not inherited by the labels and
        // buttons inside it.
        card->setStyleSheet(QStringLiteral("#business-email-status { border: 1px solid %1; border-radius: 12px; }")
                                .arg(theme->scheme.outlineVariant.name()));
        status_->addWidget(card);
    }
    if (changeRecord) {
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("business-email-change-card"));
        auto* column = new QVBoxLayout(card);
        column->addWidget(emailLine(emailText(this, "上次修改结果待核对。先读取当前状态，不会自动覆盖其他设备的修改。"), "business-email-change-note"));
        auto* readNow = new QPushButton(emailText(this, "读取当前状态"));
        readNow->setObjectName(QStringLiteral("business-email-read-status"));
        readNow->setFlat(true);
        readNow->setEnabled(!busy);
        connect(readNow, &QPushButton::clicked, this, [this] { tasks_.start(load()); });
        column->addWidget(readNow, 0, Qt::AlignLeft);
        auto* keep = new QPushButton(emailText(this, "已核对，按当前设置继续"));
        keep->setObjectName(QStringLiteral("business-email-keep-current"));
        keep->setFlat(true);
        // Continuing with the current setting needs a setting to continue with, so this waits
        // until a mailbox has been read.
        keep->setEnabled(!busy && mailbox.has_value());
        connect(keep, &QPushButton::clicked, this, [this] { tasks_.start(keepCurrent()); });
        column->addWidget(keep, 0, Qt::AlignLeft);
        status_->addWidget(card);
    }
    auto* heading = new QLabel(emailText(this, view.verified ? "更换邮箱" : "验证邮箱"));
    QFont large = heading->font();
    large.setPointSizeF(large.pointSizeF() * 1.3);
    heading->setFont(large);
    verification_->addWidget(heading);
    if (view.verified) {
        verification_->addWidget(emailLine(emailText(this, "新地址验证成功前，原地址继续生效；如需立即停止收信，请先停用。"), "business-email-change-hint"));
    }
    // While the outcome of an earlier request is open the address cannot be edited. Read-only
    // still allows it to be selected and copied.
    address_->setReadOnly(busy || view.awaitingOutcome);
    auto* buttonRow = new QWidget;
    auto* buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    // A cooldown of 42 shows as "42s" on a disabled button. At 0 the wording returns, as a
    // repeated request if a verification record is held and as a first one otherwise.
    auto* sendCode = new QPushButton(view.cooldown >= 1 ? QString::number(view.cooldown) + u's'
                                                        : emailText(this, verificationRecord ? "重新申请验证码" : "发送验证码"));
    sendCode->setObjectName(QStringLiteral("business-email-send-code"));
    sendCode->setProperty("buttonRole", QStringLiteral("filled"));
    sendCode->setEnabled(!busy && view.cooldown == 0 && !view.awaitingOutcome);
    connect(sendCode, &QPushButton::clicked, this, [this] { tasks_.start(requestCode()); });
    buttons->addWidget(sendCode);
    if (verificationRecord) {
        auto* recoverButton = new QPushButton(emailText(this, "恢复申请／验证状态"));
        recoverButton->setObjectName(QStringLiteral("business-email-recover"));
        recoverButton->setProperty("buttonRole", QStringLiteral("outlined"));
        // Depends on busy alone, so it stays usable when an awaited outcome has disabled the send
        // button.
        recoverButton->setEnabled(!busy);
        connect(recoverButton, &QPushButton::clicked, this, [this] { tasks_.start(recover()); });
        buttons->addWidget(recoverButton);
    }
    buttons->addStretch();
    buttons_->addWidget(buttonRow);
    // The field is hidden and shown, not rebuilt, so it keeps its text between redraws.
    code_->setVisible(view.challenge && !view.challengeClosed);
    if (view.challenge) {
        const EmailChallenge& challenge = *view.challenge;
        challenge_->addWidget(emailLine(emailText(this, "验证码申请状态") + QStringLiteral("：") +
                                               appFeatureText(this, challengeStatusSource(challenge.status())),
                                           "business-email-challenge-status"));
        challenge_->addWidget(emailLine(challenge.email(), "business-email-challenge-address"));
        // The expiry is in milliseconds since the epoch and is shown in the user's local time; a
        // challenge without one gets no line.
        if (const std::optional<qint64> expires = challenge.expiresAt()) {
            challenge_->addWidget(emailLine(emailText(this, "有效至") + u' ' +
                                                   QDateTime::fromMSecsSinceEpoch(*expires).toLocalTime().toString(
                                                       QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                               "business-email-expiry"));
        }
        // The same condition that shows the code field, so the field and its button appear and
        // vanish together. The button goes into tail_ to stand below the field.
        if (!view.challengeClosed) {
            code_->setReadOnly(busy);
            auto* confirmButton = new QPushButton(emailText(this, "确认验证"));
            confirmButton->setObjectName(QStringLiteral("business-email-confirm"));
            confirmButton->setProperty("buttonRole", QStringLiteral("filled"));
            confirmButton->setEnabled(!busy);
            connect(confirmButton, &QPushButton::clicked, this, [this] { tasks_.start(confirm()); });
            tail_->addWidget(confirmButton, 0, Qt::AlignLeft);
        }
    }
    // Added last, so the error stands under the confirm button when there is one. It stays through
    // the ticks until the state's errorText is empty.
    if (!state.errorText.isEmpty()) {
        auto* error = emailLine(featureError(AppLocalizations::of(this), state.errorText), "business-email-error");
        error->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.error.name()));
        tail_->addWidget(error);
    }
}

}  // namespace verdane
