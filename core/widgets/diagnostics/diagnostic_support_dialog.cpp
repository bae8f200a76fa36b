/*
 * Builds the dialog that offers a support report to copy or to save, with a status line for the
 * outcome. The widgets are created before the dialog itself, because the base class takes them in
 * its parameters; the private constructor then wires the buttons. Copying ends within the click,
 * while saving is a coroutine that can outlive the dialog and so checks a guard after its wait.
 * The function that opens the dialog returns a task that ends when the dialog closes, without its
 * result.
 */
#include "core/widgets/diagnostics/diagnostic_support_dialog.h"

#include "core/di/guard.h"
#include "core/diagnostics/diagnostic_text.h"
#include "core/widgets/diagnostics/diagnostic_icons.h"
#include "core/widgets/diagnostics/diagnostic_support_action.h"
#include "core/widgets/diagnostics/error_details_dialog.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The texts go in as Simplified Chinese, English, Traditional Chinese, and the helpers below keep
// that order. All three are plain strings, so a swap would compile and show the wrong language.
QString notAvailableText(const QLocale& locale) {
    return diagnosticText(
        locale, QStringLiteral("暂不能在应用内直接发送给技术支持。请复制报告或另存为文件，再发送给技术支持。"),
        QStringLiteral("Sending to support from the app is not available yet. Copy the report or save it as a file, "
                       "then send it to support."),
        QStringLiteral("暫不能在應用內直接傳送給技術支援。請複製報告或另存為檔案，再傳送給技術支援。"));
}

QString supportCopyLabel(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("复制报告"), QStringLiteral("Copy report"),
                          QStringLiteral("複製報告"));
}

QString saveLabel(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("另存为文件"), QStringLiteral("Save as a file"),
                          QStringLiteral("另存為檔案"));
}

QString supportCopiedText(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("已复制，请粘贴发送给技术支持。"),
                          QStringLiteral("Copied. Paste it into a message to support."),
                          QStringLiteral("已複製，請貼上傳送給技術支援。"));
}

// Quotes the save button's text, so it has to change together with saveLabel.
QString supportCopyFailedText(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("无法复制，请重试或选择“另存为文件”。"),
                          QStringLiteral("Could not copy. Try again or choose “Save as a file”."),
                          QStringLiteral("無法複製，請重試或選擇「另存為檔案」。"));
}

// Quotes the copy button's text, so it has to change together with supportCopyLabel.
QString saveFailedText(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("未能保存文件，请改用“复制报告”。"),
                          QStringLiteral("The file could not be saved. Use “Copy report” instead."),
                          QStringLiteral("未能儲存檔案，請改用「複製報告」。"));
}

QString supportCloseLabel(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("关闭"), QStringLiteral("Close"), QStringLiteral("關閉"));
}

}  // namespace

// Carries the widgets from makeParts to the private constructor, which passes them to the base and
// keeps the ones it needs later. None of them has a parent yet when makeParts returns.
struct DiagnosticSupportDialog::Parts {
    QWidget* content;
    QLabel* status;
    QPushButton* close;
    QPushButton* save;
    QPushButton* copy;
};

DiagnosticSupportDialog::DiagnosticSupportDialog(SupportDiagnostic diagnostic, QWidget* context,
                                                 ClipboardWriter clipboard)
    : DiagnosticSupportDialog(std::move(diagnostic), context, std::move(clipboard), makeParts(context)) {}

DiagnosticSupportDialog::Parts DiagnosticSupportDialog::makeParts(QWidget* context) {
    // Without a context the texts follow the application's default locale.
    const QLocale locale = context ? context->locale() : QLocale();
    const AppColorScheme& scheme = AppTheme::of(context)->scheme;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(notAvailableText(locale));
    text->setObjectName(QStringLiteral("diagnostic-support-unavailable"));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* status = new QLabel;
    status->setObjectName(QStringLiteral("diagnostic-support-status"));
    status->setWordWrap(true);
    // Stays hidden until showStatus has an outcome to tell.
    status->hide();
    auto* close = new QPushButton(supportCloseLabel(locale));
    close->setFlat(true);
    auto* save = new QPushButton(verdaneGlyphIcon(diagnosticIcons::save, scheme.primary), saveLabel(locale));
    save->setObjectName(QStringLiteral("diagnostic-support-save"));
    save->setFlat(true);
    auto* copy = new QPushButton(verdaneGlyphIcon(contentCopyCodePoint, scheme.onPrimary), supportCopyLabel(locale));
    copy->setObjectName(QStringLiteral("diagnostic-support-copy"));
    copy->setDefault(true);
    copy->setProperty("buttonRole", QStringLiteral("filled"));
    return {content, status, close, save, copy};
}

DiagnosticSupportDialog::DiagnosticSupportDialog(SupportDiagnostic diagnostic, QWidget* context,
                                                 ClipboardWriter clipboard, Parts parts)
    : AppAdaptiveAlertDialog(
          [&] {
              // The lambda runs at once, while the base is being initialised. It may therefore use
              // the constructor's parameters by reference, but no member, as none exists yet.
              AppAdaptiveAlertDialogParams params;
              // Takes the label of the button that leads here, so both read the same.
              params.title = DiagnosticSupportAction::label(context ? context->locale() : QLocale());
              params.content = parts.content;
              params.actions = {parts.close, parts.save, parts.copy};
              params.errorBanner = parts.status;
              return params;
          }(),
          context),
      diagnostic_(std::move(diagnostic)),
      clipboard_(std::move(clipboard)),
      status_(parts.status),
      save_(parts.save),
      copy_(parts.copy) {
    setObjectName(QStringLiteral("diagnostic-support-dialog"));
    connect(parts.close, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    connect(copy_, &QPushButton::clicked, this, &DiagnosticSupportDialog::copyReport);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // Task object.
    connect(save_, &QPushButton::clicked, this, [this] { saveReport(); });
}

void DiagnosticSupportDialog::showStatus(const QString& text) {
    status_->setText(text);
    status_->setVisible(true);
}

void DiagnosticSupportDialog::copyReport() {
    // The writer's result picks the text. After a failure the dialog stays open, so the user can
    // try again or save instead.
    showStatus(clipboard_(diagnostic_.report()) ? supportCopiedText(locale()) : supportCopyFailedText(locale()));
}

QCoro::Task<> DiagnosticSupportDialog::saveReport() {
    ProviderContainer* container = appProviderContainerOf(this);
    // The file service comes from the container, so without one nothing is started and the button
    // stays enabled.
    if (container == nullptr) {
        co_return;
    }
    // Taken before the wait, since the dialog can be closed and deleted while the file is being
    // saved.
    const auto self = guardOf(this);
    // Keeps a second click from starting another save during the wait.
    save_->setEnabled(false);
    bool failed = false;
    try {
        // Both the call and the wait are inside the try, so an exception from either counts as a
        // failed save.
        auto saving = container->read(featureFileServiceProvider)
                          ->saveMessageAttachment(diagnostic_.bytes(), diagnostic_.fileName());
        co_await std::move(saving);
    } catch (const std::exception&) {
        // Only a flag is set here, because the dialog may not be touched before the guard has been
        // checked.
        failed = true;
    }
    if (!self) {
        co_return;
    }
    save_->setEnabled(true);
    // Only an exception leads to a text; a normal end just enables the button again.
    if (failed) {
        showStatus(saveFailedText(locale()));
    }
}

namespace {

// Drops the dialog's result. The task is taken by value, so it lives in this coroutine's frame
// until the dialog closes.
QCoro::Task<> untilSupportDialogClosed(QCoro::Task<std::optional<QVariant>> dialog) { co_await std::move(dialog); }

}  // namespace

QCoro::Task<> showDiagnosticSupportDialog(QWidget* context, const SupportDiagnostic& diagnostic) {
    // The lambda holds its own copy of the report and does not depend on the caller's reference.
    return untilSupportDialogClosed(showAppAnchoredDialog(context, [context, diagnostic] {
        return new DiagnosticSupportDialog(diagnostic, context, ErrorDetailsDialog::systemClipboard());
    }));
}

}  // namespace verdane
