/*
 * Offers a flat button that opens the diagnostics and shows itself only while the store offers
 * connection help. The store is given or found through the container once the button has a place
 * in the widget tree; from then on each change of the store and each run-out of the timer lead to
 * reevaluate(), which alone decides the visibility from there.
 */
#include "core/widgets/diagnostics/diagnostic_entry.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/widgets/diagnostics/diagnostic_icons.h"
#include "core/widgets/diagnostics/diagnostic_page_texts.h"
#include "core/widgets/diagnostics/open_diagnostics.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QEvent>

namespace verdane {

DiagnosticEntry::DiagnosticEntry(std::shared_ptr<DiagnosticStore> store, QWidget* parent)
    : QPushButton(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("diagnostics-entry"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    lapse_.setSingleShot(true);
    connect(&lapse_, &QTimer::timeout, this, &DiagnosticEntry::reevaluate);
    connect(this, &QPushButton::clicked, this, [this] { openDiagnostics(this); });
    syncLook();
}

// Cuts the link before the members go, so no change of the store can reach a half-destroyed entry.
DiagnosticEntry::~DiagnosticEntry() { disconnect(storeConnection_); }

bool DiagnosticEntry::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::ParentChange:
            watch();
            break;
        case QEvent::LocaleChange:
            syncLook();
            break;
        default:
            if (event->type() == AppScopeChangedEvent::eventType()) {
                watch();
                syncLook();
            }
    }
    return QPushButton::event(event);
}

void DiagnosticEntry::watch() {
    // A failed lookup is not final: the next show, parent change or scope change tries again.
    if (!store_) {
        if (ProviderContainer* container = appProviderContainerOf(this)) {
            store_ = container->read(diagnosticStoreProvider);
        }
    }
    // watching_ keeps the connection single, however often these events arrive.
    if (!store_ || watching_) {
        if (!store_) {
            setVisible(false);
        }
        return;
    }
    watching_ = true;
    storeConnection_ = connect(store_.get(), &DiagnosticStore::changed, this, &DiagnosticEntry::reevaluate);
    reevaluate();
}

void DiagnosticEntry::reevaluate() {
    // An earlier deadline no longer counts once the store has changed.
    lapse_.stop();
    if (!store_) {
        return;
    }
    const bool offered = store_->shouldOfferConnectionHelp();
    setVisible(offered);
    if (const auto remaining = store_->connectionHelpRemaining()) {
        // At least 1 ms, so a remaining time of 0 still gives the event loop a turn before the
        // store is asked again.
        lapse_.start(std::max<qint64>(1, remaining->count()));
    }
}

void DiagnosticEntry::syncLook() {
    setText(diagnosticPageText(locale(), DiagnosticPageText::entry));
    setIcon(verdaneGlyphIcon(diagnosticIcons::travelExplore, AppTheme::of(this)->scheme.primary));
}

}  // namespace verdane
