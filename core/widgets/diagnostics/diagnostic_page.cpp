/*
 * Runs connection checks and presents their outcome, the stored records and the ways to pass a
 * report on. The widgets are built once; after that the handlers only change the page's state (the
 * check, the message, the busy and open flags) and call sync(), which writes that state to the
 * widgets. Checks, saving and clearing are coroutines that test after each wait whether the page
 * still exists. The store may come late, so the page looks for it when shown and again before each
 * action.
 */
#include "core/widgets/diagnostics/diagnostic_page.h"

#include "core/di/guard.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/diagnostics/diagnostic_text.h"
#include "core/diagnostics/support_diagnostic.h"
#include "core/widgets/diagnostics/diagnostic_advice.h"
#include "core/widgets/diagnostics/diagnostic_copy_notice.h"
#include "core/widgets/diagnostics/diagnostic_icons.h"
#include "core/widgets/diagnostics/diagnostic_page_texts.h"
#include "core/widgets/diagnostics/diagnostic_record_view.h"
#include "core/widgets/diagnostics/diagnostic_support_action.h"
#include "core/widgets/diagnostics/error_details_dialog.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/navigation/app_router.h"
#include "core/platform/local_time.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/refresh_snack_bar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcorosignal.h>

namespace verdane {
namespace {

using T = DiagnosticPageText;

// Carries the end of a check that may outlive the page.
class CheckRun : public QObject {
    Q_OBJECT
public:
    // drive() fills both fields before it emits finished(), so whoever waits for the signal can
    // read them at once.
    QList<NetworkDiagnostic> results;
    bool failed = false;

Q_SIGNALS:
    void finished();
};

// Takes both pointers by value, so they live in the coroutine's own frame: the check and its
// CheckRun stay alive until the end even if the page has stopped waiting or is gone.
QCoro::Task<> drive(std::shared_ptr<ConnectionCheck> check, std::shared_ptr<CheckRun> run) {
    try {
        auto running = check->run();
        run->results = co_await std::move(running);
    } catch (const std::exception&) {
        // The exception ends here as a flag, so finished() is emitted after a failed check too and
        // the page need not wait for its limit.
        run->failed = true;
    }
    Q_EMIT run->finished();
}

QLabel* wrappedLabel(const QString& objectName = {}) {
    auto* label = new QLabel;
    label->setWordWrap(true);
    if (!objectName.isEmpty()) {
        label->setObjectName(objectName);
    }
    return label;
}

// Styled by the page, which follows the theme.
QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("diagnostic-card"));
    return frame;
}

// Empties a layout so that it can be filled anew. takeAt() hands over the item, hence the delete;
// the widget belongs to its parent and is a separate object. It goes by deleteLater(), because a
// rebuild may be started by a signal that is still being handled.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

// Plain pointers for later updates; the widgets and layouts themselves belong to the Qt parent
// tree. build() has to set each of them before its first sync(), which uses them without null
// tests.
struct DiagnosticPage::Parts {
    QScrollArea* scroll = nullptr;
    QWidget* column = nullptr;
    QVBoxLayout* columnLayout = nullptr;
    AppRefreshAppBar* bar = nullptr;
    QLabel* icon = nullptr;
    QLabel* summary = nullptr;
    QLabel* detail = nullptr;
    QLabel* checkedAt = nullptr;
    QPushButton* copy = nullptr;
    DiagnosticSupportAction* support = nullptr;
    QPushButton* run = nullptr;
    QLabel* message = nullptr;
    DiagnosticCopyNotice* notice = nullptr;
    QBoxLayout* buttons = nullptr;
    QLabel* resultsHeading = nullptr;
    QFrame* resultsCard = nullptr;
    QVBoxLayout* resultsLayout = nullptr;
    QPushButton* recordsToggle = nullptr;
    QWidget* recordsBody = nullptr;
    QVBoxLayout* recordsLayout = nullptr;
    QPushButton* save = nullptr;
    QPushButton* clear = nullptr;
};

DiagnosticPage::DiagnosticPage(std::shared_ptr<DiagnosticStore> store, DiagnosticPageOptions options, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), options_(std::move(options)), parts_(std::make_unique<Parts>()) {
    setObjectName(QStringLiteral("diagnostic-page"));
    // Filled in here so that copyReport() can call the clipboard function without testing it.
    if (!options_.clipboard) {
        options_.clipboard = ErrorDetailsDialog::systemClipboard();
    }
    build();
}

DiagnosticPage::~DiagnosticPage() = default;

QDateTime DiagnosticPage::now() const { return options_.clock ? options_.clock() : localTime::now(); }

// Can be called any number of times. A store passed to the constructor is kept; otherwise the
// container is asked, which can fail while the page has no place in the widget tree. The
// connection handle makes sure that sync() is connected just once.
void DiagnosticPage::ensureStore() {
    if (!store_) {
        if (ProviderContainer* container = appProviderContainerOf(this)) {
            store_ = container->read(diagnosticStoreProvider);
        }
    }
    if (store_ && !storeConnection_) {
        storeConnection_ = connect(store_.get(), &DiagnosticStore::changed, this, [this] { sync(); });
    }
}

void DiagnosticPage::build() {
    Parts& p = *parts_;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The app bar: back (when the page was pushed) and the title with its offline mark.
    p.bar = new AppRefreshAppBar({});
    outer->addWidget(p.bar);

    p.scroll = new QScrollArea;
    p.scroll->setWidgetResizable(true);
    p.scroll->setFrameShape(QFrame::NoFrame);
    auto* canvas = new QWidget;
    auto* centred = new QHBoxLayout(canvas);
    centred->setContentsMargins(0, 0, 0, 0);
    p.column = new QWidget;
    p.column->setMaximumWidth(kMaximumWidth);
    p.columnLayout = new QVBoxLayout(p.column);
    p.columnLayout->setSpacing(16);
    centred->addStretch();
    // The column takes all the width up to kMaximumWidth; past that, the two stretches share what
    // is left and keep it centred.
    centred->addWidget(p.column, 100);
    centred->addStretch();
    p.scroll->setWidget(canvas);
    outer->addWidget(p.scroll, 1);

    // 1. The summary card.
    QFrame* summary = card(this);
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(20, 20, 20, 20);
    summaryLayout->setSpacing(10);
    auto* head = new QHBoxLayout;
    p.icon = new QLabel;
    p.icon->setObjectName(QStringLiteral("diagnostic-summary-icon"));
    head->addWidget(p.icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    p.summary = wrappedLabel(QStringLiteral("diagnostic-summary"));
    setAppTextStyle(p.summary, AppTextStyle::titleMedium, {.weight = QFont::Bold});
    p.detail = wrappedLabel(QStringLiteral("diagnostic-detail"));
    p.checkedAt = wrappedLabel(QStringLiteral("diagnostic-checked-at"));
    setAppTextStyle(p.checkedAt, AppTextStyle::bodySmall);
    texts->addWidget(p.summary);
    texts->addWidget(p.detail);
    texts->addWidget(p.checkedAt);
    head->addLayout(texts, 1);
    summaryLayout->addLayout(head);
    p.notice = new DiagnosticCopyNotice(diagnosticPageText(locale(), T::copyButton));
    summaryLayout->addWidget(p.notice);
    auto* buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    p.buttons = buttons;
    buttons->setSpacing(8);
    p.copy = new QPushButton;
    p.copy->setObjectName(QStringLiteral("diagnostic-copy"));
    p.copy->setProperty("buttonRole", QStringLiteral("filled"));
    connect(p.copy, &QPushButton::clicked, this, [this] { copyReport(); });
    // Hands over a function instead of a finished report, so the support action gets the store and
    // the check as they are when it asks.
    p.support = new DiagnosticSupportAction([this] { return SupportDiagnostic::fromReport(report()); });
    p.run = new QPushButton;
    p.run->setObjectName(QStringLiteral("diagnostic-run"));
    p.run->setProperty("buttonRole", QStringLiteral("outlined"));
    connect(p.run, &QPushButton::clicked, this, [this] { runCheck(); });
    buttons->addWidget(p.copy);
    buttons->addWidget(p.support);
    buttons->addWidget(p.run);
    buttons->addStretch();
    summaryLayout->addLayout(buttons);
    p.message = wrappedLabel(QStringLiteral("diagnostic-message"));
    summaryLayout->addWidget(p.message);
    p.columnLayout->addWidget(summary);

    // 2. The results of the last check.
    p.resultsHeading = wrappedLabel(QStringLiteral("diagnostic-results-heading"));
    setAppTextStyle(p.resultsHeading, AppTextStyle::titleMedium);
    p.columnLayout->addWidget(p.resultsHeading);
    p.resultsCard = card(this);
    p.resultsLayout = new QVBoxLayout(p.resultsCard);
    p.resultsLayout->setContentsMargins(20, 8, 20, 8);
    p.columnLayout->addWidget(p.resultsCard);

    // 3. The technical records, collapsed until opened.
    QFrame* records = card(this);
    auto* recordsLayout = new QVBoxLayout(records);
    recordsLayout->setContentsMargins(20, 12, 20, 12);
    p.recordsToggle = new QPushButton;
    p.recordsToggle->setObjectName(QStringLiteral("diagnostic-technical"));
    p.recordsToggle->setFlat(true);
    p.recordsToggle->setStyleSheet(
        QStringLiteral("QPushButton#diagnostic-technical { text-align: left; border: none; }"));
    // Only the flag changes here; sync() then swaps the arrow and fills or empties the list.
    connect(p.recordsToggle, &QPushButton::clicked, this, [this] {
        recordsOpen_ = !recordsOpen_;
        sync();
    });
    recordsLayout->addWidget(p.recordsToggle);
    p.recordsBody = new QWidget;
    p.recordsLayout = new QVBoxLayout(p.recordsBody);
    p.recordsLayout->setContentsMargins(0, 0, 0, 0);
    recordsLayout->addWidget(p.recordsBody);
    p.columnLayout->addWidget(records);

    // 4. Save and clear.
    auto* bottom = new QHBoxLayout;
    p.save = new QPushButton;
    p.save->setObjectName(QStringLiteral("diagnostic-export"));
    p.save->setFlat(true);
    connect(p.save, &QPushButton::clicked, this, [this] { saveReport(); });
    p.clear = new QPushButton;
    p.clear->setObjectName(QStringLiteral("diagnostic-clear"));
    p.clear->setFlat(true);
    connect(p.clear, &QPushButton::clicked, this, [this] { clearLogs(); });
    bottom->addWidget(p.save);
    bottom->addWidget(p.clear);
    bottom->addStretch();
    p.columnLayout->addLayout(bottom);
    p.columnLayout->addStretch();
    // Must stay last: it writes to the widgets made above. The store may still be missing here,
    // which syncRecords() allows for.
    sync();
}

bool DiagnosticPage::event(QEvent* event) {
    // By now the page normally has its parents, so a container that was out of reach during
    // construction can be found.
    if (event->type() == QEvent::Show) {
        ensureStore();
        sync();
    } else if (event->type() == QEvent::LocaleChange || event->type() == AppScopeChangedEvent::eventType()) {
        sync();
    }
    return QWidget::event(event);
}

void DiagnosticPage::resizeEvent(QResizeEvent* event) {
    // A width of 500 gets margins of 24 pixels, 499 gets 16.
    const int margin = width() >= 500 ? 24 : 16;
    parts_->columnLayout->setContentsMargins(margin, margin, margin, margin);
    // Also set in sync(), but a resize alone does not run that, and the buttons have to restack
    // while the window is dragged.
    parts_->buttons->setDirection(width() >= kStackedButtonsWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    QWidget::resizeEvent(event);
}

// Brings the whole page in line with its state, locale and theme. It changes none of the page's
// state, so it can run after any event; handlers set their fields first and call it last. The
// results and records are rebuilt each time, so don't keep pointers to their rows.
void DiagnosticPage::sync() {
    Parts& p = *parts_;
    const QLocale locale = this->locale();
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    const QString state = checkState();
    struct StateTexts {
        T summary;
        T detail;
    };
    // A state that is not listed here gets the texts for a check that has not run.
    const StateTexts texts = state == QLatin1String("running")     ? StateTexts{T::summaryRunning, T::detailRunning}
                             : state == QLatin1String("passed")    ? StateTexts{T::summaryPassed, T::detailPassed}
                             : state == QLatin1String("partial")   ? StateTexts{T::summaryPartial, T::detailPartial}
                             : state == QLatin1String("attention") ? StateTexts{T::summaryAttention, T::detailAttention}
                             : state == QLatin1String("incomplete")
                                 ? StateTexts{T::summaryIncomplete, T::detailIncomplete}
                                 : StateTexts{T::summaryNotRun, T::detailNotRun};
    // Matches the object name set by card(), so one sheet on the page colours the cards, and a new
    // theme reaches them on the next sync().
    setStyleSheet(QStringLiteral("QFrame#diagnostic-card { background: %1; border-radius: 16px; }")
                      .arg(scheme.surfaceContainerLow.name()));
    p.notice->setCopyLabel(diagnosticPageText(locale, T::copyButton));
    p.buttons->setDirection(width() >= kStackedButtonsWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    p.bar->setTitle(diagnosticTitle(locale));
    p.summary->setText(diagnosticPageText(locale, texts.summary));
    p.detail->setText(diagnosticPageText(locale, texts.detail));
    setAppLabelColor(p.detail, scheme.onSurfaceVariant);
    // The tick is kept for a passed check. Other checks with results, and incomplete ones without
    // any, get the info sign. A running check has had its results cleared, so it shows the same
    // explore sign as a page with no check yet.
    const char32_t glyph = state == QLatin1String("passed") ? diagnosticIcons::checkCircle
                           : (!check_.results.isEmpty() || state == QLatin1String("incomplete"))
                               ? diagnosticIcons::info
                               : diagnosticIcons::travelExplore;
    p.icon->setProperty("glyph", quint32(glyph));
    p.icon->setPixmap(
        verdaneGlyphIcon(glyph, state == QLatin1String("passed") ? scheme.primary : scheme.onSurfaceVariant, 32)
            .pixmap(32, 32));
    p.checkedAt->setVisible(check_.completedAt.has_value());
    if (check_.completedAt) {
        p.checkedAt->setText(diagnosticPageText(locale, T::checkTime) + QStringLiteral(" \u00B7 ") +
                             DiagnosticRecordView::timeText(locale, *check_.completedAt));
    }
    p.copy->setText(diagnosticPageText(locale, T::copyButton));
    p.copy->setIcon(verdaneGlyphIcon(contentCopyCodePoint, scheme.onPrimary));
    // busy_ covers a copy or save under way, so neither can be started from the buttons while the
    // other is at work.
    p.copy->setEnabled(!busy_);
    p.run->setText(diagnosticPageText(locale, check_.running ? T::runButtonRunning : T::runButton));
    p.run->setIcon(verdaneGlyphIcon(diagnosticIcons::networkCheck, scheme.primary));
    p.run->setEnabled(!check_.running);
    p.message->setVisible(message_.has_value());
    p.message->setText(message_.value_or(QString()));
    setAppLabelColor(p.message, scheme.error);
    p.save->setText(diagnosticPageText(locale, T::saveButton));
    p.save->setIcon(verdaneGlyphIcon(diagnosticIcons::save, scheme.primary));
    p.save->setEnabled(!busy_);
    p.clear->setText(diagnosticPageText(locale, T::clearButton));
    // Off during a check as well, since that check is still adding to what would be cleared.
    p.clear->setEnabled(!check_.running && !busy_);
    p.recordsToggle->setText(diagnosticPageText(locale, T::recordsTitle) + QLatin1Char('\n') +
                             diagnosticPageText(locale, T::recordsSubtitle));
    p.recordsToggle->setIcon(
        verdaneGlyphIcon(recordsOpen_ ? expandLessCodePoint : expandMoreCodePoint, scheme.primary));
    syncResults();
    syncRecords();
}

// Rebuilds the list of results from check_. With no results, as before the first check or during
// one, the heading and the card are hidden, so no empty card is left on the page.
void DiagnosticPage::syncResults() {
    Parts& p = *parts_;
    const QLocale locale = this->locale();
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    clearLayout(p.resultsLayout);
    const bool shown = !check_.results.isEmpty();
    p.resultsHeading->setVisible(shown);
    p.resultsCard->setVisible(shown);
    p.resultsHeading->setText(diagnosticPageText(locale, T::resultsHeading));
    for (qsizetype i = 0; i < check_.results.size(); ++i) {
        const NetworkDiagnostic& result = check_.results[i];
        // Dividers go between rows only: three results make three rows and two dividers.
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.outlineVariant.name()));
            p.resultsLayout->addWidget(divider);
        }
        // The code alone decides; anything other than OK counts as not passed and gets the error
        // icon and a line of advice.
        const bool ok = result.code == QLatin1String("OK");
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("diagnostic-result"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 8, 0, 8);
        auto* icon = new QLabel;
        icon->setPixmap(verdaneGlyphIcon(ok ? diagnosticIcons::checkCircle : diagnosticIcons::error,
                                         ok ? scheme.primary : scheme.error, 22)
                            .pixmap(22, 22));
        rowLayout->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        auto* label = wrappedLabel(QStringLiteral("diagnostic-result-label"));
        label->setText(diagnosticPageText(locale, diagnosticStage(result)) + QStringLiteral(" \u00B7 ") +
                       diagnosticPageText(locale, ok ? T::passed : T::notPassed));
        setAppTextStyle(label, AppTextStyle::titleSmall);
        texts->addWidget(label);
        if (!ok) {
            auto* advice = wrappedLabel(QStringLiteral("diagnostic-result-advice"));
            advice->setText(diagnosticAdvice(locale, result));
            setAppLabelColor(advice, scheme.onSurfaceVariant);
            texts->addWidget(advice);
        }
        rowLayout->addLayout(texts, 1);
        p.resultsLayout->addWidget(row);
    }
}

// Lists the address in use, notes on the log, then the records: first the results of the last
// check, then other events of the store. It works without a store too, in which case the events
// are empty and the notes on the log file are left out.
void DiagnosticPage::syncRecords() {
    Parts& p = *parts_;
    const QLocale locale = this->locale();
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    clearLayout(p.recordsLayout);
    p.recordsBody->setVisible(recordsOpen_);
    // The old rows are already gone, so a closed section holds no record views and costs nothing
    // on later syncs.
    if (!recordsOpen_) {
        return;
    }
    const auto note = [&](const QString& text, const QString& name) {
        QLabel* label = wrappedLabel(name);
        label->setText(text);
        setAppTextStyle(label, AppTextStyle::bodySmall);
        setAppLabelColor(label, scheme.onSurfaceVariant);
        p.recordsLayout->addWidget(label);
        return label;
    };
    // The same fallback as in runCheck(), so the address shown is the one a check would use.
    const ConnectionCheckOptions checkOptions = options_.check.value_or(ConnectionCheckOptions{});
    note(checkOptions.config.apiBaseUrl(), QStringLiteral("diagnostic-api"))
        ->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    note(diagnosticPageText(locale, T::retention), QStringLiteral("diagnostic-retention"));
    const QList<NetworkDiagnostic> events = store_ ? store_->events() : QList<NetworkDiagnostic>{};
    if (store_ && !store_->persistentLogAvailable()) {
        note(diagnosticPageText(locale, T::cannotSave), QStringLiteral("diagnostic-cannot-save"));
    }
    if (store_ && store_->damagedPreviousLog()) {
        note(diagnosticPageText(locale, T::damagedFile), QStringLiteral("diagnostic-damaged"));
    }
    // Results count as records here, so the note appears only if neither list has anything to
    // show.
    if (events.isEmpty() && check_.results.isEmpty()) {
        note(diagnosticPageText(locale, T::noEvents), QStringLiteral("diagnostic-no-events"));
    }
    // The events of a check also reach the store. Remembering the ids of the results keeps the
    // loop below from listing them twice.
    QStringList shownIds;
    for (const NetworkDiagnostic& result : check_.results) {
        shownIds.append(result.id);
        p.recordsLayout->addWidget(new DiagnosticRecordView(result, store_, p.recordsBody));
    }
    int others = 0;
    for (const NetworkDiagnostic& event : events) {
        // Only rows added from the store count towards the limit. With results a and b and events
        // a, b, c and d, the first two are skipped and others ends at 2, not 4.
        if (others >= kShownEvents) {
            break;
        }
        if (!shownIds.contains(event.id)) {
            p.recordsLayout->addWidget(new DiagnosticRecordView(event, store_, p.recordsBody));
            ++others;
        }
    }
}

// Combines the log of the store with the last check, for copying, saving and support alike.
// Without a store it is an empty string, so callers run ensureStore() first where they can.
QString DiagnosticPage::report() const {
    if (!store_) {
        return {};
    }
    return connectionDiagnosticsReport(*store_, check_);
}

// Runs one check and waits for it no longer than options_.checkLimit. The state is reset and shown
// before the wait; afterwards either the results or the incomplete mark is set, and running is
// cleared in both cases so that the button works again.
QCoro::Task<> DiagnosticPage::runCheck() {
    ensureStore();
    // The button is disabled during a check, but this test is what keeps a second one from
    // starting over the first.
    if (check_.running || !store_) {
        co_return;
    }
    // The page may be destroyed during a wait. Test this guard after each co_await, before
    // touching any member.
    const auto self = guardOf(this);
    check_.running = true;
    check_.incomplete = false;
    check_.results.clear();
    check_.completedAt.reset();
    message_.reset();
    sync();
    auto check = std::make_shared<ConnectionCheck>(store_, options_.check.value_or(ConnectionCheckOptions{}));
    // Each check gets its own CheckRun. If one finishes after its limit, it writes to an object
    // the page no longer reads, so it cannot replace the results of a newer check.
    auto run = std::make_shared<CheckRun>();
    // The wait is set up before the check starts. drive() runs at once up to its first suspension,
    // so a check that ends immediately would otherwise emit finished() with nobody listening.
    auto finished = qCoro(run.get(), &CheckRun::finished, options_.checkLimit);
    drive(check, run);
    // The wait yields an empty optional when the limit passes before the signal.
    const bool inTime = (co_await std::move(finished)).has_value();
    if (!self) {
        co_return;
    }
    // A check that threw did finish in time, so the failed flag has to be tested as well; it ends
    // up as incomplete, without results or a time.
    if (inTime && !run->failed) {
        check_.results = sanitizedResults(run->results);
        check_.completedAt = now();
        // A check that returned nothing has a completion time but still counts as incomplete, so
        // it cannot pass for a success.
        check_.incomplete = check_.results.isEmpty();
    } else {
        // A check past its limit goes on; its events still reach the store.
        check_.incomplete = true;
    }
    check_.running = false;
    sync();
}

QCoro::Task<> DiagnosticPage::copyReport() {
    ensureStore();
    const auto self = guardOf(this);
    busy_ = true;
    message_.reset();
    sync();
    // The clipboard function may be the caller's own, so the page is tested again after it
    // returns.
    const bool copied = options_.clipboard(report());
    if (!self) {
        co_return;
    }
    // Success is a passing snack bar; a failure stays on the page as message_ until another action
    // resets it.
    if (copied) {
        RefreshSnackBar::show(this, diagnosticPageText(locale(), T::copied), std::chrono::milliseconds(4000));
    } else {
        message_ = diagnosticPageText(locale(), T::copyFailed);
    }
    busy_ = false;
    sync();
}

// Saves the report through the file service. A missing container and an exception from the service
// lead to the same message on the page, and busy_ is cleared after either.
QCoro::Task<> DiagnosticPage::saveReport() {
    ensureStore();
    ProviderContainer* container = appProviderContainerOf(this);
    const auto self = guardOf(this);
    busy_ = true;
    message_.reset();
    sync();
    bool failed = container == nullptr;
    if (container) {
        try {
            // The report is turned into bytes before the wait, so events that arrive while the
            // file is being saved are not part of it.
            auto saving = container->read(featureFileServiceProvider)
                              ->saveMessageAttachment(report().toUtf8(), diagnosticsReportFileName(now()));
            co_await std::move(saving);
        } catch (const std::exception&) {
            failed = true;
        }
    }
    // Outside the catch, so it covers both ways out of the wait: a failed save must not touch a
    // destroyed page either.
    if (!self) {
        co_return;
    }
    if (failed) {
        message_ = diagnosticPageText(locale(), T::saveFailed);
    }
    busy_ = false;
    sync();
}

// Clears the stored log after the user confirms, then resets the view of the last check. Refusing,
// or closing the dialog without an answer, leaves everything as it was.
QCoro::Task<> DiagnosticPage::clearLogs() {
    ensureStore();
    if (!store_ || check_.running || busy_) {
        co_return;
    }
    const auto self = guardOf(this);
    QWidget* context = this;
    auto asking = showAppAnchoredDialog(context, [context] {
        const QLocale locale = context->locale();
        auto* text = new QLabel(diagnosticPageText(locale, T::clearText));
        text->setWordWrap(true);
        auto* cancel = new QPushButton(diagnosticPageText(locale, T::clearCancel));
        cancel->setObjectName(QStringLiteral("diagnostic-clear-cancel"));
        cancel->setFlat(true);
        auto* confirm = new QPushButton(diagnosticPageText(locale, T::clearConfirm));
        confirm->setObjectName(QStringLiteral("diagnostic-clear-confirm"));
        confirm->setFlat(true);
        AppAdaptiveAlertDialogParams params;
        params.title = diagnosticPageText(locale, T::clearTitle);
        params.content = text;
        params.actions = {cancel, confirm};
        params.maxWidth = 560;
        auto* dialog = new AppAdaptiveAlertDialog(params, context);
        dialog->setObjectName(QStringLiteral("diagnostic-clear-dialog"));
        // The value passed to closeAppDialog() is the answer awaited below: false for cancel, true
        // for confirm.
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    // The order matters: the page first, then whether there is an answer, and only then its value.
    if (!self || !answer || !answer->toBool()) {
        co_return;
    }
    // A copy of its own keeps the store alive until clear() is done, even if the page and its
    // store_ go away during the wait.
    const std::shared_ptr<DiagnosticStore> store = store_;
    auto clearing = store->clear();
    co_await std::move(clearing);
    if (!self) {
        co_return;
    }
    // The results live in check_, not in the store, so without this reset they would stay on the
    // page and in the next report.
    check_ = ConnectionCheckView{};
    message_.reset();
    sync();
}

}  // namespace verdane

#include "diagnostic_page.moc"
