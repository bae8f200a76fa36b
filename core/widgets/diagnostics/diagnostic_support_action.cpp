/*
 * A button that hands a diagnostic to support and is visible only while a user is signed in. The
 * first showing looks up the signed-in user through the provider container and subscribes to its
 * changes; a later scope change repeats that lookup. A click produces the diagnostic, then starts
 * the opener with it and the current user id.
 */
#include "core/widgets/diagnostics/diagnostic_support_action.h"

#include "core/diagnostics/diagnostic_text.h"
#include "core/widgets/diagnostics/diagnostic_icons.h"
#include "core/widgets/diagnostics/diagnostic_support_dialog.h"
#include "core/widgets/diagnostics/diagnostic_support_opener.h"
#include "core/network/session/signed_in_user.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QEvent>

namespace verdane {

DiagnosticSupportAction::DiagnosticSupportAction(std::function<SupportDiagnostic()> produce, QWidget* parent)
    : QPushButton(parent), produce_(std::move(produce)) {
    setObjectName(QStringLiteral("diagnostic-report-support"));
    setProperty("buttonRole", QStringLiteral("outlined"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, &DiagnosticSupportAction::open);
    syncLook();
}

QString DiagnosticSupportAction::label(const QLocale& locale) {
    return diagnosticText(locale, QStringLiteral("向技术支持报告"), QStringLiteral("Report to support"),
                          QStringLiteral("向技術支援回報"));
}

bool DiagnosticSupportAction::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            syncLook();
            // The first showing decides; afterwards the user's sign-in does.
            if (!resolved_) {
                // Set before resolve(), whose setVisible calls can lead to further Show events;
                // those must not start another lookup.
                resolved_ = true;
                resolve();
            }
            break;
        case QEvent::LocaleChange:
            syncLook();
            break;
        default:
            if (event->type() == AppScopeChangedEvent::eventType()) {
                if (resolved_) {
                    resolve();
                }
                syncLook();
            }
    }
    return QPushButton::event(event);
}

void DiagnosticSupportAction::resolve() {
    ProviderContainer* container = appProviderContainerOf(this);
    // Dropped before the container is tested, so that a user from an earlier scope can no longer
    // show or hide the button.
    disconnect(userConnection_);
    if (container == nullptr) {
        setVisible(false);
        return;
    }
    const std::shared_ptr<SignedInUser> user = container->read(signedInUserProvider);
    // The connection lives as long as the user object, so capturing a shared_ptr would make that
    // object keep itself alive.
    userConnection_ = connect(user.get(), &StateNotifierBase::stateChanged, this, [this, user = std::weak_ptr(user)] {
        const auto present = user.lock();
        setVisible(present && present->userId().has_value());
    });
    // The signal reports only later changes, so the present state is applied once here.
    setVisible(user->userId().has_value());
}

void DiagnosticSupportAction::syncLook() {
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    setText(label(locale()));
    setIcon(verdaneGlyphIcon(diagnosticIcons::supportAgent, scheme.primary));
}

void DiagnosticSupportAction::open() {
    if (!produce_) {
        return;
    }
    std::optional<SupportDiagnostic> diagnostic;
    // A std::exception from the producer counts as no diagnostic, and the click ends without
    // opening anything.
    try {
        diagnostic = produce_();
    } catch (const std::exception&) {
        diagnostic.reset();
    }
    ProviderContainer* container = appProviderContainerOf(this);
    if (!diagnostic || !container) {
        return;
    }
    // Read at the click, since the user may have changed since resolve(); a missing id is passed
    // on as an empty string.
    const std::optional<QString> userId = container->read(signedInUserProvider)->userId();
    const std::shared_ptr<DiagnosticSupportOpener> opener = container->read(diagnosticSupportOpenerProvider);
    tasks_.start((*opener)(this, *diagnostic, userId.value_or(QString())));
}

}  // namespace verdane
