/*
 * Builds and runs the form for a new commitment, a short text plus a duration, and hands the
 * finished request to the onSubmit callback. Edits of the text or the duration end in sync, which
 * derives the counter, the buttons, the read-only state and the error banner from a few members.
 * submitCommitment validates, sets submitting_, awaits the callback, then closes the dialog on
 * success or keeps the entries and shows the held error. build has to create content_ first, since
 * setDuration and sync take a null content_ as a form not yet built.
 */
#include "features/verdane/presentation/widgets/create_commitment_dialog.h"

#include "core/di/guard.h"
#include "core/widgets/diagnostics/app_form_error_banner.h"
#include "core/localization/app_inline_text.h"
#include "core/platform/local_time.h"
#include "core/theme/app_theme.h"
#include "core/utils/input_validators.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/widgets/controls/app_validated_field.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_time_picker.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "core/widgets/feedback/app_form_submission.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The turning arc that stands in for the create button's text while saving.
class CreateCommitmentSpinner : public QWidget {
public:
    explicit CreateCommitmentSpinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(16, 16);
        // The spinner lies on top of the submit button, so mouse events have to pass through it to
        // the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* turn = new QTimer(this);
        turn->setInterval(50);
        connect(turn, &QTimer::timeout, this, [this] {
            // Steps of 30 degrees each 50 ms make 12 steps, or 600 ms, for a full turn.
            angle_ = (angle_ + 30) % 360;
            update();
        });
        turn->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::of(this)->scheme.primary, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the negated start
        // turns the arc clockwise and 270 * 16 draws three quarters of a circle. The inset of 1
        // leaves room for half of the 2 pixel pen.
        painter.drawArc(QRectF(1, 1, 14, 14), -angle_ * 16, 270 * 16);
    }

private:
    int angle_ = 0;
};

// A plain-text field that grows from one to three lines with its text.
void createCommitmentFitLines(QPlainTextEdit* field) {
    const QFontMetrics metrics(field->font());
    // For a QPlainTextEdit the document height is counted in lines, not pixels, so it can be
    // clamped to 1 to 3 directly. Two lines with a spacing of 20 and a document margin of 8 give
    // 40 + 16 + 4 = 60, plus the contents margins.
    const int lines = std::clamp(int(field->document()->size().height()), 1, 3);
    const QMargins margins = field->contentsMargins();
    field->setFixedHeight(lines * metrics.lineSpacing() + int(field->document()->documentMargin() * 2) + margins.top() +
                          margins.bottom() + 4);
}

}  // namespace

bool CommitmentContentInputFormatter::accepts(const QString& text) {
    // size() counts UTF-16 units, so a character outside the basic plane counts as two. A text of
    // exactly maxLength still passes.
    return text.size() <= maxLength && !InputValidators::containsEmoji(text);
}

QString CommitmentContentInputFormatter::formatEditUpdate(const QString& previous, const QString& next) {
    // An edit is taken whole or not at all: a paste that would run over the limit is dropped
    // rather than cut to fit.
    return accepts(next) ? next : previous;
}

CreateCommitmentDialog::CreateCommitmentDialog(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("create-commitment-dialog"));
    if (!params_.clock) {
        // Filled in when the caller gives no clock, because submitCommitment calls it without a
        // test.
        params_.clock = [] { return localTime::now(); };
    }
    if (params_.context) {
        setLocale(params_.context->locale());
    }
    build();
}

// Theme and texts are taken from the context widget while there is one, otherwise from the dialog
// itself.
const QWidget* CreateCommitmentDialog::look() const { return params_.context ? params_.context.data() : this; }

void CreateCommitmentDialog::build() {
    const auto theme = AppTheme::of(look());
    const QString contentLabel = appInlineText(look(), "承诺内容", "承諾內容", "Commitment");

    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("create-commitment-form"));
    auto* column = new QVBoxLayout(form_);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);

    content_ = new QPlainTextEdit;
    content_->setObjectName(QStringLiteral("create-commitment-content"));
    content_->setTabChangesFocus(true);
    content_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    content_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->document()->setDocumentMargin(8);
    createCommitmentFitLines(content_);
    AppInputDecoration decoration;
    decoration.labelText = contentLabel;
    decoration.hintText = appInlineText(look(), "我承诺做到......", "我承諾做到......", "I commit to...");
    const QColor accent = appThemeAccentColor(look(), theme->scheme.primary);
    if (!theme->liquid()) {
        decoration.border = AppInputBorder{8, {theme->outlineSide, 1}};
        decoration.enabledBorder =
            AppInputBorder{8, {appThemeNeutralBorderColor(look(), QColor::fromRgba(0xFFE0E0E0)), 1}};
    }
    decoration.focusedBorder = AppInputBorder{8, {accent, 2}};
    decoration.errorBorder = AppInputBorder{8, {QColor(Qt::red), 1}};
    decoration.focusedErrorBorder = AppInputBorder{8, {QColor(Qt::red), 2}};
    auto* decorated = new AppInputDecorator(content_, appAdaptiveInputDecoration(look(), decoration));
    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("create-commitment-counter"));
    counter_->setAlignment(Qt::AlignRight);
    counter_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(appThemeSecondaryTextColor(look()).name(QColor::HexArgb)));
    auto* fieldBox = new QWidget;
    auto* fieldColumn = new QVBoxLayout(fieldBox);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(4);
    fieldColumn->addWidget(decorated);
    fieldColumn->addWidget(counter_);
    // The message depends on the trimmed text, so spaces alone count as empty, while the length is
    // measured on the text as typed.
    contentCheck_ = new AppValidatedField(fieldBox, [this]() -> std::optional<QString> {
        const QString text = content_->toPlainText();
        if (text.trimmed().isEmpty()) {
            return appInlineText(look(), "请输入承诺内容", "請輸入承諾內容", "Enter commitment content");
        }
        if (text.size() > CommitmentContentInputFormatter::maxLength) {
            return appInlineText(look(), "承诺内容不能超过30字", "承諾內容不能超過30字",
                                 "Commitment content cannot exceed 30 characters");
        }
        return std::nullopt;
    });
    column->addWidget(new AppAdaptiveFieldLabel(contentLabel, contentCheck_, true));
    connect(content_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = content_->toPlainText();
        // The edit has already reached the field when this runs, so a refused one is undone by
        // putting back the last accepted text.
        const QString kept = CommitmentContentInputFormatter::formatEditUpdate(previousText_, text);
        if (kept != text) {
            // Read before setPlainText, which resets the cursor, and limited to the kept text. If
            // a paste of 25 after 10 characters is refused, the cursor stands at 35 and goes back
            // to 10.
            const int position = std::min<int>(content_->textCursor().position(), int(kept.size()));
            // Without the blocker, setPlainText would emit textChanged and enter this handler
            // again.
            const QSignalBlocker blocker(content_);
            content_->setPlainText(kept);
            QTextCursor cursor = content_->textCursor();
            cursor.setPosition(std::min<int>(position, int(kept.size())));
            content_->setTextCursor(cursor);
        }
        // The accepted text is what ready, the close guard and the request read, so it has to be
        // stored before sync runs.
        previousText_ = kept;
        createCommitmentFitLines(content_);
        sync();
    });

    column->addSpacing(16);
    auto* durationBox = new QWidget;
    auto* durationColumn = new QVBoxLayout(durationBox);
    durationColumn->setContentsMargins(0, 0, 0, 0);
    durationColumn->setSpacing(12);
    auto* heading = new QLabel(appInlineText(look(), "承诺持续时间", "承諾持續時間", "Commitment Duration"));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(appThemePrimaryTextColor(look()).name(QColor::HexArgb)));
    QFont headingFont = heading->font();
    headingFont.setPixelSize(16);
    headingFont.setWeight(QFont::Medium);
    heading->setFont(headingFont);
    durationColumn->addWidget(heading);
    // The picker starts from the stored values, and its limit of 48 hours matches the clamp in
    // setDuration, which receives its changes.
    picker_ = new AppHourMinutePicker({.hour = hours_,
                                       .minute = minutes_,
                                       .maxHour = 48,
                                       .height = 120,
                                       .twoDigitHours = false,
                                       .onChanged = [this](int hour, int minute) { setDuration(hour, minute); }});
    picker_->setObjectName(QStringLiteral("create-commitment-duration"));
    durationColumn->addWidget(picker_);
    durationCheck_ = new AppValidatedField(durationBox, [this]() -> std::optional<QString> {
        if (hours_ * 60 + minutes_ == 0) {
            return appInlineText(look(), "请选择有效的承诺持续时间", "請選擇有效的承諾持續時間",
                                 "Select a valid commitment duration");
        }
        return std::nullopt;
    });
    column->addWidget(durationCheck_);
    column->addStretch(1);

    // Gives the form 200 pixels beyond its smallest width, up to 464: a minimum of 200 becomes
    // 400, and one of 300 stops at 464.
    form_->setMinimumWidth(std::min(464, form_->minimumSizeHint().width() + 200));

    bannerHolder_ = new QWidget;
    bannerHolder_->setObjectName(QStringLiteral("create-commitment-error"));
    auto* bannerLayout = new QVBoxLayout(bannerHolder_);
    bannerLayout->setContentsMargins(0, 0, 0, 0);

    auto* cancel = new QPushButton(appInlineText(look(), "取消", "取消", "Cancel"));
    cancel->setObjectName(QStringLiteral("create-commitment-cancel"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    // Escape or a click outside never drops a commitment being written.
    new AppDialogCloseGuard(this, [this] { return !submitting_ && previousText_.trimmed().isEmpty(); });
    cancel_ = cancel;
    // Starts as not ready; the sync at the end of build sets the real state. A press goes either
    // to the submission, whose task is handed to tasks_, or to revealMissing, which shows what is
    // still to be filled in.
    submit_ = new AppFormSubmitButton(appInlineText(look(), "创建", "建立", "Create"),
                                      {.ready = false,
                                       .submitting = false,
                                       .onSubmit = [this] { tasks_.start(submitCommitment()); },
                                       .onShowMissing = [this] { revealMissing(); }});
    new CreateCommitmentSpinner(submit_);

    auto* dialog = new AppAdaptiveAlertDialog(
        {.title = AppDialogTitle(appInlineText(look(), "新建承诺", "新建承諾", "New Commitment")),
         .content = form_,
         .actions = {cancel, submit_},
         .errorBanner = bannerHolder_,
         .maxWidth = 560,
         .scrollable = true});
    // A scroll box asks for at most 24 lines of height: the form asks for its own.
    if (auto* area = dialog->findChild<QWidget*>(QStringLiteral("app-adaptive-dialog-content"))) {
        // A form hint of 300 gives 372, while one of 400 would give 472 and is held at 440.
        area->setMinimumHeight(std::min(form_->sizeHint().height() + 72, 440));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dialog);
    // The first sync fills the counter, sets the buttons and hides the empty banner holder, so it
    // needs the widgets above to exist.
    sync();
}

void CreateCommitmentDialog::setDuration(int hours, int minutes) {
    // Hours and minutes are clamped separately, so out-of-range values such as 50 and 75 become 48
    // and 59.
    hours_ = std::clamp(hours, 0, 48);
    minutes_ = std::clamp(minutes, 0, 59);
    // Before the form is built the values are just stored; build then passes them to the picker.
    if (!content_) {
        return;
    }
    // Writes back only on a difference, so a change that came from the picker itself is not sent
    // to it again, while a clamped value is.
    if (picker_ && (picker_->hour() != hours_ || picker_->minute() != minutes_)) {
        picker_->setValue(hours_, minutes_);
    }
    sync();
}

// Applies the same conditions as the two field checks, but without showing messages, so the button
// can follow the entries before any error is revealed.
bool CreateCommitmentDialog::ready() const {
    const QString text = previousText_;
    return !text.trimmed().isEmpty() && text.size() <= CommitmentContentInputFormatter::maxLength &&
           hours_ * 60 + minutes_ > 0;
}

QString CreateCommitmentDialog::errorText() const {
    // With no banner the cast gives null, and the answer is an empty string.
    const auto* banner = qobject_cast<const AppFormErrorBanner*>(banner_.data());
    return banner ? banner->text() : QString();
}

// Safe to call repeatedly, as it derives the display from the members and changes no entry. Code
// that changes submitting_ or held_ must call it afterwards for the change to be seen.
void CreateCommitmentDialog::sync() {
    if (!content_) {
        return;
    }
    counter_->setText(QString::number(content_->toPlainText().size()) + QStringLiteral("/30"));
    // Stays off until revealMissing has run, so an untouched form does not open with error
    // messages; from then on the messages follow each edit.
    if (validateOnChange_) {
        contentCheck_->validate();
        durationCheck_->validate();
    }
    submit_->setReady(ready());
    submit_->setSubmitting(submitting_);
    submit_->setText(submitting_ ? QString() : appInlineText(look(), "创建", "建立", "Create"));
    if (auto* spinner = submit_->findChild<CreateCommitmentSpinner*>()) {
        spinner->move((submit_->width() - spinner->width()) / 2, (submit_->height() - spinner->height()) / 2);
        spinner->setVisible(submitting_);
    }
    cancel_->setEnabled(!submitting_);
    // Locks the text while saving, so what is on screen stays the same as the text copied into the
    // request.
    content_->setReadOnly(submitting_);
    showHeldError();
}

bool CreateCommitmentDialog::revealMissing() {
    // Set before sync, so that this very call already shows the messages. The result then tells
    // submitCommitment whether to go on.
    validateOnChange_ = true;
    sync();
    return validateAppForm(form_);
}

void CreateCommitmentDialog::hold(std::variant<std::exception_ptr, QString> error) {
    // A new error replaces the one held before, so at most one is shown.
    held_ = std::move(error);
    sync();
}

void CreateCommitmentDialog::showHeldError() {
    if (banner_) {
        // Deletion waits for the event loop, and clearing the pointer at once keeps errorText from
        // reading the outgoing banner.
        banner_->deleteLater();
        banner_ = nullptr;
    }
    if (held_) {
        // A held exception goes to the banner as it is, while a held text is passed with a null
        // exception.
        if (const auto* error = std::get_if<std::exception_ptr>(&*held_)) {
            banner_ = new AppFormErrorBanner(*error);
        } else {
            banner_ = new AppFormErrorBanner(nullptr, std::get<QString>(*held_));
        }
        bannerHolder_->layout()->addWidget(banner_);
    }
    bannerHolder_->setVisible(held_.has_value());
}

QCoro::Task<> CreateCommitmentDialog::submitCommitment() {
    // submitting_ is set before the first await, so a second press during a save ends here.
    if (submitting_ || !content_) {
        co_return;
    }
    if (!revealMissing() || !ready()) {
        co_return;
    }
    const auto self = guardOf(this);
    const int duration = hours_ * 60 + minutes_;
    submitting_ = true;
    // Clearing the old error matters beyond the display: after the callback, a set held_ means
    // that this attempt reported one.
    held_.reset();
    sync();

    domain::CreateCommitmentRequest request;
    // The deadline counts from the moment of submission, not from when the dialog opened. One hour
    // and 30 minutes is 90 minutes, so 5400 seconds are added.
    request.deadlineAt = params_.clock().addSecs(qint64(duration) * 60);
    request.actionId = params_.actionId;
    request.content = previousText_.trimmed();

    // Copied out of params_, so the lambda below works without the dialog should it be destroyed
    // during the save.
    const auto submit = params_.onSubmit;
    const auto receiver = [self](std::exception_ptr error) {
        // The error may be reported after the dialog is gone, so the receiver holds the guard
        // instead of a bare this.
        if (self) {
            self->hold(error);
        }
    };
    try {
        auto saving = AppFormSubmission::run<bool>(
            this, receiver, [submit, request]() { return submit(request); }, params_.submissionKey);
        const bool saved = co_await std::move(saving);
        if (!self) {
            co_return;
        }
        if (saved) {
            // Saved: the dialog is closing and takes no second press.
            closeAppDialog(this, true);
            co_return;
        }
        // A false result with no error reported would otherwise leave the user without a reason; a
        // reported error is kept, as it says more.
        if (!held_) {
            held_ = QString(appInlineText(look(), "暂时无法保存，已保留填写内容，请重试。",
                                          "暫時無法儲存，已保留填寫內容，請重試。",
                                          "Could not save. Your entries are still here; please try again."));
        }
    } catch (...) {
        if (!self) {
            co_return;
        }
        held_ = std::current_exception();
    }
    // Reached only when nothing was saved. Resetting the flag before sync unlocks the field and
    // the buttons and shows the held error in one pass.
    submitting_ = false;
    sync();
}

}  // namespace verdane
