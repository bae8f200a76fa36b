/*
 * Edits a queued commitment in a dialog and hands back a changed copy, leaving the queue itself
 * alone. The form parses the operation's payload once and fills its fields from it; on save,
 * editedPayload() checks the fields and derives the result from that same parsed payload. The
 * result leaves the dialog as JSON text and is parsed again by the coroutine that opened it.
 * Picking a deadline and showing the dialog both suspend, so each checks after waiting that its
 * widget still exists.
 */
#include "features/offline_records/presentation/pending_commitment_editor.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/platform/local_time.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_time_picker.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/offline_records/domain/offline_operation.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

namespace {

constexpr char32_t pendingCommitmentCalendarGlyph = 0xE935;

}  // namespace

PendingCommitmentEditor::PendingCommitmentEditor(const OfflineOperation& operation, const QWidget* context,
                                                 QWidget* parent)
    : QWidget(parent), payload_(PendingCommitment::fromJson(operation.payload())), createdAtMs_(operation.createdAtMs) {
    setObjectName(QStringLiteral("pending-commitment-editor"));
    const auto theme = AppTheme::of(context);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    layout->addWidget(new QLabel(appFeatureText(context, QStringLiteral("承诺内容"))));
    content_ = new QPlainTextEdit;
    content_->setObjectName(QStringLiteral("pending-commitment-content"));
    content_->setPlainText(payload_.content());
    const int lineHeight = content_->fontMetrics().lineSpacing();
    // Room for three lines plus 24 pixels: a line spacing of 16 gives a height of 72.
    content_->setFixedHeight(lineHeight * 3 + 24);
    content_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Connected after the stored text is set, so content longer than the limit stays whole until
    // the first edit.
    connect(content_, &QPlainTextEdit::textChanged, this, &PendingCommitmentEditor::limitContent);
    layout->addWidget(content_);
    contentError_ = new QLabel(appFeatureText(context, QStringLiteral("请填写承诺")));
    contentError_->setObjectName(QStringLiteral("pending-commitment-content-error"));
    contentError_->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.error.name()));
    contentError_->hide();
    layout->addWidget(contentError_);

    auto* deadlineRow = new QHBoxLayout;
    deadlineRow->addWidget(new QLabel(appFeatureText(context, QStringLiteral("截止时间"))), 1);
    deadlineButton_ = new QPushButton(verdaneGlyphIcon(pendingCommitmentCalendarGlyph, theme->scheme.primary, 18), {});
    deadlineButton_->setObjectName(QStringLiteral("pending-commitment-deadline"));
    deadlineButton_->setFlat(true);
    // Right-to-left layout puts the calendar icon after the date text instead of before it.
    deadlineButton_->setLayoutDirection(Qt::RightToLeft);
    connect(deadlineButton_, &QPushButton::clicked, this, [this] {
        // A QCoro task starts at once and runs on after its handle is destroyed, so the click
        // handler need not keep it.
        auto picking = pickDeadline();
        Q_UNUSED(picking);
    });
    deadlineRow->addWidget(deadlineButton_);
    layout->addLayout(deadlineRow);
    // A commitment without a deadline starts at its creation time, which editedPayload() refuses,
    // so a later one has to be picked before saving.
    setDeadline(localTime::fromMSecsSinceEpoch(payload_.deadlineAt().value_or(createdAtMs_)));

    // Without an action the box is never made and independent_ stays null; whoever reads it must
    // test for that.
    if (payload_.hasAction()) {
        independent_ = new QCheckBox(appFeatureText(context, QStringLiteral("改为独立承诺")));
        independent_->setObjectName(QStringLiteral("pending-commitment-independent"));
        independent_->setStyleSheet(
            QStringLiteral(
                "QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid %1; border-radius: 4px; }"
                "QCheckBox::indicator:checked { background: %2; border-color: %2; }")
                .arg(theme->scheme.outline.name(), theme->scheme.primary.name()));
        layout->addWidget(independent_);
    }

    // The buttons are made here but not added to this layout: the dialog takes them as its
    // actions.
    cancel_ = new QPushButton(appFeatureText(context, QStringLiteral("取消")));
    cancel_->setObjectName(QStringLiteral("pending-commitment-cancel"));
    save_ = new QPushButton(appFeatureText(context, QStringLiteral("保存")));
    save_->setObjectName(QStringLiteral("pending-commitment-save"));
    save_->setDefault(true);
}

// Runs on every change of the text. Text over the limit is cut from its end wherever the typing
// happened, so inserting one letter at the front of 30 drops the last one.
void PendingCommitmentEditor::limitContent() {
    const QString text = content_->toPlainText();
    if (text.size() > maxContentLength) {
        // setPlainText would emit textChanged and enter this method again; the blocker holds that
        // back until the cut is done.
        const QSignalBlocker blocker(content_);
        content_->setPlainText(text.left(maxContentLength));
        // Replacing the text puts the cursor at the start, so it is moved to the end for typing to
        // go on.
        content_->moveCursor(QTextCursor::End);
    }
    if (!content_->toPlainText().trimmed().isEmpty()) {
        contentError_->hide();
    }
}

void PendingCommitmentEditor::setDeadline(QDateTime deadline) {
    deadline_ = std::move(deadline);
    // The first 16 characters of the ISO text stop at the minutes: 2025-03-04T09:05:00 becomes
    // 2025-03-04 09:05.
    deadlineButton_->setText(deadline_.toString(Qt::ISODate).left(16).replace(QLatin1Char('T'), QLatin1Char(' ')));
}

std::optional<PendingCommitment> PendingCommitmentEditor::editedPayload() {
    const QString content = content_->toPlainText().trimmed();
    if (content.isEmpty()) {
        contentError_->show();
        return std::nullopt;
    }
    // The deadline is measured against the creation time, not against now; one equal to the
    // creation time is refused too.
    if (createdAtMs_ >= deadline_.toMSecsSinceEpoch()) {
        RefreshSnackBar::show(this, appFeatureText(this, QStringLiteral("截止时间须晚于实际创建时间")),
                              std::chrono::seconds(3));
        return std::nullopt;
    }
    return payload_.edited(content, deadline_.toMSecsSinceEpoch(), independent_ && independent_->isChecked());
}

QCoro::Task<> PendingCommitmentEditor::pickDeadline() {
    // The form can be destroyed while a picker is open, so after each wait the guard is tested
    // before any member is touched.
    const auto self = guardOf(this);
    const QDate first = localTime::fromMSecsSinceEpoch(createdAtMs_).date();
    // The last argument is 1 January ten years after the creation year: a record made in June 2025
    // gives 2035-01-01.
    auto pickingDay = showAppAdaptiveDatePicker(this, first, deadline_.date(), QDate(first.year() + 10, 1, 1));
    const std::optional<QDate> day = co_await std::move(pickingDay);
    if (!self || !day) {
        co_return;
    }
    auto pickingTime = showAppAdaptiveTimePicker(self.get(), self->deadline_.time());
    const std::optional<QTime> time = co_await std::move(pickingTime);
    if (!self || !time) {
        co_return;
    }
    // Reached only when both pickers gave a value, so cancelling the time also drops the chosen
    // day. The seconds are zero: for a record created at 10:30:20, picking 10:30 on the same day
    // lies before creation and is refused on saving.
    self->setDeadline(QDateTime(*day, QTime(time->hour(), time->minute())));
}

// The operation is taken by value because a coroutine keeps its own copy across suspension, while
// a reference could outlive the caller's object.
QCoro::Task<std::optional<PendingCommitment>> showPendingCommitmentEditor(QWidget* context,
                                                                         OfflineOperation operation) {
    const QPointer<QWidget> guard(context);
    auto showing = showAppAnchoredDialog(context, [context, operation] {
        auto* editor = new PendingCommitmentEditor(operation, context);
        auto* dialog = new AppAdaptiveAlertDialog({.title = appFeatureText(context, QStringLiteral("修改本地承诺")),
                                                   .content = editor,
                                                   .actions = {editor->cancelButton(), editor->saveButton()},
                                                   .maxWidth = 560,
                                                   .scrollable = true});
        QObject::connect(editor->cancelButton(), &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        QObject::connect(editor->saveButton(), &QPushButton::clicked, dialog, [dialog, editor] {
            // When the check fails nothing is closed, so the form stays open with its error
            // showing and the input kept.
            if (const std::optional<PendingCommitment> edited = editor->editedPayload()) {
                closeAppDialog(dialog, json::dump(edited->toJson()));
            }
        });
        return dialog;
    });
    const std::optional<QVariant> closed = co_await std::move(showing);
    if (!guard || !closed) {
        co_return std::nullopt;
    }
    // Text that does not parse ends like a cancel, with no edited commitment.
    const std::optional<Json> edited = json::parse(closed->toString());
    co_return edited ? std::optional(PendingCommitment::fromJson(*edited)) : std::nullopt;
}

}  // namespace verdane
