/*
 * Asks for confirmation before an install and turns the dialog's result into a bool. The lambda
 * makes the text, the two buttons and the dialog; each button closes the dialog with its own
 * value, which the waiting coroutine then reads.
 */
#include "features/updates/presentation/update_install_dialog.h"

#include "core/localization/app_localizations.h"
#include "core/localization/topic_texts.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/updates/presentation/update_dialog_width.h"

#include <QLabel>
#include <QPushButton>

namespace verdane {

QCoro::Task<bool> showUpdateInstallDialog(QWidget* context, bool windows) {
    auto showing = showAppAnchoredDialog(context, [context, windows] {
        const AppLocalizations texts = AppLocalizations::of(context);
        auto* message = new QLabel(updateText(texts, windows ? QStringLiteral("windowsConfirm") : QStringLiteral("confirm")));
        message->setObjectName(QStringLiteral("update-install-text"));
        message->setWordWrap(true);
        // With plain text Qt does not look for markup in the translated string, so a "<" is shown
        // as written.
        message->setTextFormat(Qt::PlainText);
        // The width is the window's less 128, held between 0 and 400: a 500 wide window gives 372,
        // an 800 wide one 400.
        message->setMinimumWidth(comfortableDialogWidth(context));
        auto* refuse = new QPushButton(updateText(texts, QStringLiteral("cancel")));
        refuse->setObjectName(QStringLiteral("update-install-cancel"));
        refuse->setFlat(true);
        auto* confirm = new QPushButton(updateText(texts, QStringLiteral("install")));
        confirm->setObjectName(QStringLiteral("update-install-confirm"));
        confirm->setProperty("buttonRole", QStringLiteral("filled"));
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(updateText(texts, QStringLiteral("install")));
        params.content = message;
        params.actions = {refuse, confirm};
        params.maxWidth = 560;
        // Built inside the context so that it takes the context's theme family.
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params), context);
        dialog->setObjectName(QStringLiteral("update-install-dialog"));
        // The dialog is the context object of both connections, so they end when it is destroyed.
        QObject::connect(refuse, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(showing);
    // An empty result counts as a refusal.
    co_return answer && answer->toBool();
}

}  // namespace verdane
