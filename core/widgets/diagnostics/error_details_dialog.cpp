/*
 * Shows the report of one error, with its text behind a toggle, a button to copy it and one that
 * hands the same text to support. The widgets are built before the base dialog, which takes them
 * in its parameters, and are connected afterwards. Four flags hold the state of toggle and
 * copying, and sync() turns them into what the widgets show, so a changed flag has no effect until
 * sync() runs. The height is limited separately, from the window the dialog is shown over.
 */
#include "core/widgets/diagnostics/error_details_dialog.h"

#include "core/di/guard.h"
#include "core/diagnostics/diagnostic_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/diagnostics/diagnostic_copy_notice.h"
#include "core/widgets/diagnostics/diagnostic_support_action.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

QString copyLabel(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("复制错误详情"), QStringLiteral("Copy error details"),
                          QStringLiteral("複製錯誤詳情"));
}

QString toggleLabel(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("技术明细"), QStringLiteral("Technical details"),
                          QStringLiteral("技術明細"));
}

// Fits the placeholder that ErrorDetailsSnapshot::fromError makes for an unknown id: it keeps the
// id but carries the current time.
QString expiredText(const QLocale& locale) {
    return diagnosticText(
        locale,
        QStringLiteral("该次详细记录已过期或不可用，仅保留原错误编号；报告中的时间是生成时间，不是原错误发生时间。"),
        QStringLiteral(
            "The original details expired or are unavailable. Only the original error ID is retained; the report "
            "time is not the original error time."),
        QStringLiteral("該次詳細記錄已過期或不可用，僅保留原錯誤編號；報告時間不是原錯誤發生時間。"));
}

QString copiedText(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("已复制，请粘贴发送给客服。"),
                          QStringLiteral("Copied. Paste this to support."),
                          QStringLiteral("已複製，請貼上傳送給客服。"));
}

// "The text above" is there because reportShown() is true after a failed copy, even if the toggle
// was never opened.
QString copyFailedText(const QLocale& locale) {
    return diagnosticText(
        locale, QStringLiteral("复制失败，可选中上方内容手动复制；详情仍保留。"),
        QStringLiteral("Copy failed. Select the text above and copy it manually; details are retained."),
        QStringLiteral("複製失敗，可選取上方內容手動複製；詳情仍保留。"));
}

QString closeLabel(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("关闭"), QStringLiteral("Close"), QStringLiteral("關閉"));
}

// Without word wrap a long line would widen the label, and its layout with it, to the full length
// of the text.
QLabel* wrapped(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Carries the widgets from makeParts to the base's parameters and to the members. The toggle and
// the report already belong to `content`; the others have no parent yet.
struct ErrorDetailsDialog::Parts {
    QWidget* content;
    QPushButton* toggle;
    QLabel* report;
    QLabel* status;
    QPushButton* close;
    QPushButton* support;
    QPushButton* copy;
};

// The snapshot is copied here, not moved: arguments have no fixed order of evaluation, so a move
// could leave makeParts with an emptied snapshot.
ErrorDetailsDialog::ErrorDetailsDialog(ErrorDetailsSnapshot snapshot, QWidget* context, ClipboardWriter clipboard)
    : ErrorDetailsDialog(snapshot, context, std::move(clipboard), makeParts(snapshot, context)) {}

ErrorDetailsDialog::ErrorDetailsDialog(ErrorDetailsSnapshot snapshot, QWidget* context, ClipboardWriter clipboard,
                                       Parts parts)
    : AppAdaptiveAlertDialog(paramsOf(parts, context), context),
      snapshot_(std::move(snapshot)),
      clipboard_(std::move(clipboard)),
      toggle_(parts.toggle),
      report_(parts.report),
      status_(parts.status),
      copy_(parts.copy) {
    setObjectName(QStringLiteral("error-details-dialog"));
    connect(toggle_, &QPushButton::clicked, this, [this] {
        open_ = !open_;
        sync();
    });
    connect(parts.close, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    connect(copy_, &QPushButton::clicked, this, &ErrorDetailsDialog::copyReport);
    // Needed for the first look: makeParts does not hide the report or the status label and gives
    // the toggle no icon.
    sync();
}

ErrorDetailsDialog::Parts ErrorDetailsDialog::makeParts(const ErrorDetailsSnapshot& snapshot, QWidget* context) {
    const QLocale locale = context ? context->locale() : QLocale();
    const AppColorScheme& scheme = AppTheme::of(context)->scheme;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Gets the same label as the copy button, so the two cannot drift apart.
    column->addWidget(new DiagnosticCopyNotice(copyLabel(locale)));
    if (!snapshot.available()) {
        QLabel* expired = wrapped(expiredText(locale));
        expired->setObjectName(QStringLiteral("error-details-expired"));
        column->addWidget(expired);
    }
    auto* toggle = new QPushButton(toggleLabel(locale));
    toggle->setObjectName(QStringLiteral("error-details-technical"));
    toggle->setFlat(true);
    column->addWidget(toggle, 0, Qt::AlignLeading);

    QLabel* report = wrapped(snapshot.report());
    report->setObjectName(QStringLiteral("error-details-report"));
    // QLabel guesses the format by default and could render a report that contains tags as rich
    // text.
    report->setTextFormat(Qt::PlainText);
    // Selecting by hand is the way out that copyFailedText names.
    report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAppTextStyle(report, AppTextStyle::bodySmall,
                    {.family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    column->addWidget(report);
    column->addStretch();

    QLabel* status = wrapped(QString());
    status->setObjectName(QStringLiteral("error-details-copy-status"));

    auto* close = new QPushButton(closeLabel(locale));
    close->setObjectName(QStringLiteral("error-details-close"));
    close->setFlat(true);
    auto* copy = new QPushButton(verdaneGlyphIcon(contentCopyCodePoint, scheme.onPrimary), copyLabel(locale));
    copy->setObjectName(QStringLiteral("error-details-copy"));
    copy->setDefault(true);
    copy->setProperty("buttonRole", QStringLiteral("filled"));
    // Holds the text by value, as the snapshot passed in is gone when the button is pressed.
    // Support thus gets the same report that is shown and copied.
    auto* support =
        new DiagnosticSupportAction([text = snapshot.report()] { return SupportDiagnostic::fromReport(text); });
    return {content, toggle, report, status, close, support, copy};
}

AppAdaptiveAlertDialogParams ErrorDetailsDialog::paramsOf(const Parts& parts, QWidget* context) {
    AppAdaptiveAlertDialogParams params;
    params.title = errorDetailsTitle(context ? context->locale() : QLocale());
    params.content = parts.content;
    params.actions = {parts.close, parts.support, parts.copy};
    params.errorBanner = parts.status;
    params.insetPadding = QMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    params.maxWidth = kMaximumWidth;
    // An opened report can be taller than the limit set in event(), so the content has to scroll.
    params.scrollable = true;
    return params;
}

ErrorDetailsDialog::ClipboardWriter ErrorDetailsDialog::systemClipboard() {
    return [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard == nullptr) {
            return false;
        }
        clipboard->setText(text);
        // setText reports no result, so the text is read back; a difference means that the
        // clipboard did not take it.
        return clipboard->text() == text;
    };
}

// A failed copy shows the report whatever the toggle says: open_ false and failed_ true gives
// true. The next copy clears failed_, and the toggle decides again.
bool ErrorDetailsDialog::reportShown() const { return open_ || failed_; }

void ErrorDetailsDialog::copyReport() {
    // Turns away a second call made while the writer is still running, for example from an event
    // loop inside it.
    if (running_) {
        return;
    }
    running_ = true;
    copied_ = false;
    failed_ = false;
    // Takes the previous outcome off the screen and disables the button before the writer runs.
    sync();
    // The writer is supplied from outside, so the dialog could be gone when it returns; then no
    // member may be touched.
    const auto self = guardOf(this);
    const bool written = clipboard_(snapshot_.report());
    if (!self) {
        return;
    }
    // A finished copy sets exactly one of the two. If `written` is false, sync() shows the failure
    // text and the report and enables the button for another try.
    copied_ = written;
    failed_ = !written;
    running_ = false;
    sync();
}

// Derives the widgets' state from the flags alone, so it can be called at any time and repeatedly.
// The status texts are looked up anew in the current locale.
void ErrorDetailsDialog::sync() {
    const QLocale locale = this->locale();
    toggle_->setIcon(
        verdaneGlyphIcon(open_ ? expandLessCodePoint : expandMoreCodePoint, AppTheme::of(this)->scheme.primary));
    report_->setVisible(reportShown());
    status_->setVisible(copied_ || failed_);
    status_->setText(copied_ ? copiedText(locale) : failed_ ? copyFailedText(locale) : QString());
    copy_->setEnabled(!running_);
}

bool ErrorDetailsDialog::event(QEvent* event) {
    // The base goes first, so the limit below applies on top of any maximum height it sets for
    // this event.
    const bool handled = AppAdaptiveAlertDialog::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
        // Inside a route, the window the route is shown over.
        const AppDialogRoute* route = AppDialogRoute::of(this);
        const QWidget* w = route && route->parentWidget() ? route->parentWidget()->window() : window();
        // When the window is the dialog itself there is no limit, as its own height would feed
        // back into its maximum.
        if (w && w != this) {
            // For a window 801 high, 801 * 0.85 = 680.85 gives 680, and with two margins of 16 the
            // limit is 712, unless a lower maximum is already set.
            const int panel = int(std::floor(w->height() * kMaximumHeightShare));
            setMaximumHeight(std::min(maximumHeight(), panel + 2 * kWindowMargin));
        }
    }
    return handled;
}

namespace {

// Drops the dialog's result, so callers only learn that it has closed.
QCoro::Task<> untilClosed(QCoro::Task<std::optional<QVariant>> dialog) { co_await std::move(dialog); }

}  // namespace

// Not a coroutine itself: g++ 12 loses a reference when a lambda inside a
// coroutine captures one of its by-value parameters.
QCoro::Task<> showErrorDetails(QWidget* context, const ErrorDetailsSnapshot& snapshot) {
    return untilClosed(
        showAppAnchoredDialog(context, [context, snapshot] { return new ErrorDetailsDialog(snapshot, context); }));
}

}  // namespace verdane
