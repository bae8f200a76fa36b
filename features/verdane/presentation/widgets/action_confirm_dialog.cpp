/*
 * Asks a yes or no question in an anchored dialog and hands the choice to the awaiting coroutine
 * as a bool. A builder function makes the widgets, the two buttons close the dialog with false or
 * true, and that value comes back as the awaited answer.
 */
#include "features/verdane/presentation/widgets/action_confirm_dialog.h"

#include "core/localization/app_inline_text.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"

#include <QLabel>
#include <QPushButton>

namespace verdane {

QCoro::Task<bool> showActionConfirmDialog(QWidget* context, ActionConfirmation confirmation) {
    // The builder holds its own copy of `confirmation`, so it does not depend on this function's
    // parameter.
    auto showing = showAppAnchoredDialog(context, [context, confirmation] {
        auto* text = new QLabel;
        text->setObjectName(QStringLiteral("action-confirm-text"));
        text->setWordWrap(true);
        text->setTextFormat(Qt::RichText);
        // The label needs rich text for line breaks and bold, so question and subject are escaped;
        // a less-than sign in a record's text would otherwise be read as markup.
        const QString subject = confirmation.subject.toHtmlEscaped();
        text->setText(confirmation.question.toHtmlEscaped() + QStringLiteral("<br><br>") +
                      (confirmation.subjectBold ? QStringLiteral("<b>") + subject + QStringLiteral("</b>") : subject));
        auto* cancel = new QPushButton(appInlineText(context, "取消", "取消", "Cancel"));
        cancel->setObjectName(QStringLiteral("action-confirm-cancel"));
        cancel->setFlat(true);
        auto* confirm = new QPushButton(confirmation.confirmLabel);
        confirm->setObjectName(QStringLiteral("action-confirm-yes"));
        // name() yields the colour as red, green and blue without alpha.
        confirm->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(confirmation.confirmColor.name()));
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(confirmation.title);
        params.content = text;
        params.actions = {cancel, confirm};
        params.maxWidth = 560;
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(QStringLiteral("action-confirm-dialog"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    // The optional is tested first, since a dialog closed without an answer leaves no value to
    // read.
    co_return answer && answer->toBool();
}

}  // namespace verdane
