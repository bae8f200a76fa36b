/*
 * Shows a start-up announcement and hands the user's choice back to the awaiting caller. A builder
 * lambda creates the scrollable content, the two buttons and the dialog around them; each button
 * closes the dialog with a bool, which arrives as the awaited answer. Nothing is stored here:
 * remembering a dismissal is the caller's part.
 */
#include "features/bootstrap/presentation/app_announcement_dialog.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/updates/presentation/update_dialog_width.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace verdane {
namespace {

constexpr char32_t kCampaignCodePoint = 0xEF49;

QLabel* iconLabel(QWidget* context, char32_t codePoint) {
    // fromUcs4() with a length of 1 turns the single code point into a string, which the icon font
    // then draws as a glyph.
    auto* icon = new QLabel(QString::fromUcs4(&codePoint, 1));
    icon->setFont(verdaneIconFont(28));
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(context)->scheme.primary.name()));
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

}  // namespace

// The announcement is taken by value so that it lives in the coroutine's frame for as long as the
// dialog is open.
QCoro::Task<std::optional<QVariant>> showAppAnnouncementDialog(QWidget* context, AppAnnouncement announcement) {
    auto showing = showAppAnchoredDialog(
        context,
        [context, announcement] {
            auto* content = new QLabel(announcement.content);
            content->setObjectName(QStringLiteral("app-announcement-content"));
            content->setWordWrap(true);
            // Without this QLabel guesses the format, and service text that looks like HTML would
            // be rendered as markup.
            content->setTextFormat(Qt::PlainText);
            content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            auto* scroll = new QScrollArea;
            scroll->setWidget(content);
            // Lets the label follow the viewport's width, so that word wrap takes effect and long
            // text grows downwards.
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            // Content taller than this scrolls, which keeps the buttons in reach.
            scroll->setMaximumHeight(360);
            scroll->setMinimumWidth(comfortableDialogWidth(context));
            // Clears the scroll area, its viewport and the label, so the dialog's own surface
            // shows behind the text.
            scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
            auto* later = new QPushButton(appInlineText(context, "稍后提醒", "稍後提醒", "Remind me later"));
            later->setObjectName(QStringLiteral("app-announcement-later"));
            later->setFlat(true);
            auto* never = new QPushButton(appInlineText(context, "不再提醒", "不再提醒", "Don't remind again"));
            never->setObjectName(QStringLiteral("app-announcement-dismiss"));
            never->setProperty("buttonRole", QStringLiteral("filled"));
            AppAdaptiveAlertDialogParams params;
            params.icon = iconLabel(context, kCampaignCodePoint);
            params.title = AppDialogTitle(announcement.title);
            params.content = scroll;
            params.actions = {later, never};
            params.maxWidth = 560;
            params.insetPadding = QMargins(40, 24, 40, 24);
            // Built inside the context so that it takes the context's theme family.
            auto* dialog = new AppAdaptiveAlertDialog(std::move(params), context);
            dialog->setObjectName(QStringLiteral("app-announcement-dialog"));
            // With the dialog as the connection's context object, the handler is dropped together
            // with the dialog. The coordinator stores the dismissal only for true, so false leaves
            // the stored id untouched.
            QObject::connect(later, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
            QObject::connect(never, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
            return dialog;
        },
        AppAnchoredDialogOptions{.anchor = nullptr, .barrierDismissible = false});
    // Can be empty as well as true or false; the coordinator treats an empty answer like "Remind
    // me later".
    std::optional<QVariant> answer = co_await std::move(showing);
    co_return answer;
}

}  // namespace verdane
