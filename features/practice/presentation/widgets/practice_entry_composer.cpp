/*
 * Shows the dialog in which a practice entry is written, and returns the saved entry's id or
 * nothing. The form lives in the controller: widgets send edits to it, it notifies the composer,
 * and sync() updates the sections, links, goals, banner and buttons from its state. Saving reports
 * back the same way, through a saved id in the state that closes the dialog. Closing goes through
 * close(), which acts once; the cancel button, Escape and a window close reach it through
 * dismiss(), which may ask first. Coroutines that wait for a dialog or data check that the
 * composer still exists before using it.
 */
#include "features/practice/presentation/widgets/practice_entry_composer.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/widgets/diagnostics/app_form_error_banner.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_validated_field.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "core/widgets/menus/app_toolbar_menu.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/application/predefined_seed_l10n.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/widgets/practice_action_card_body.h"
#include "features/practice/presentation/widgets/practice_commitment_card_body.h"
#include "features/practice/presentation/widgets/practice_composer_section.h"
#include "features/practice/presentation/widgets/practice_composer_texts.h"
#include "features/practice/presentation/widgets/practice_learning_button.h"
#include "features/verdane/presentation/widgets/action_association_selector.h"
#include "features/verdane/presentation/widgets/action_busy_indicator.h"
#include "features/verdane/presentation/widgets/goal_selector_dialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {

namespace {

constexpr char32_t composerPositiveGlyph = 0xE147;    // add_circle
constexpr char32_t composerNegativeGlyph = 0xF08F;    // do_not_disturb_on (remove_circle)
constexpr char32_t composerCommitmentGlyph = 0xEBCB;  // handshake
constexpr char32_t composerLinkGlyph = 0xE157;        // link
constexpr char32_t composerFlagGlyph = 0xE153;        // flag
constexpr char32_t composerAddGlyph = 0xE145;         // add
constexpr char32_t composerCloseGlyph = 0xE5CD;       // close

const QColor composerGreen = QColor::fromRgb(0x4CAF50);
const QColor composerRed = QColor::fromRgb(0xF44336);
const QColor composerGrey = QColor::fromRgb(0x9E9E9E);
const QColor composerBlue = QColor::fromRgb(0x2196F3);

// A type that is neither positive nor negative gets the plus glyph in grey with the neutral label,
// so it is not taken for a positive action.
PracticeComposerSection::Look practiceActionLook(const QWidget* context, const QString& type) {
    const bool positive = type == QLatin1String("POSITIVE");
    const bool negative = type == QLatin1String("NEGATIVE");
    return {.glyph = negative ? composerNegativeGlyph : composerPositiveGlyph,
            .color = positive ? composerGreen : (negative ? composerRed : composerGrey),
            .label = practiceActionSectionLabel(context, type),
            .removeTooltip = practiceRemoveActionTooltip(context)};
}

// The button has no parent yet; the dialog or menu it is handed to takes it over.
QPushButton* composerTextButton(const QString& text, const QString& key) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    button->setFlat(true);
    return button;
}

// Asks whether to give up the entry; a tap outside counts as no.
QCoro::Task<bool> askPracticeDiscard(QWidget* context) {
    // The texts are fetched before the dialog is built and copied into the builder, which
    // therefore depends on no local of this coroutine.
    const QString title = appInlineText(context, "放弃这次填写？", "放棄這次填寫？", "Discard this entry?");
    const QString text =
        appInlineText(context, "未保存的内容将会丢失。", "未儲存的內容將會遺失。", "Your unsaved changes will be lost.");
    const QString keep = appInlineText(context, "继续填写", "繼續填寫", "Keep editing");
    const QString discard = appInlineText(context, "放弃填写", "放棄填寫", "Discard");
    auto asking = showAppAnchoredDialog(context, [context, title, text, keep, discard] {
        auto* body = new QLabel(text);
        body->setWordWrap(true);
        auto* no = composerTextButton(keep, QStringLiteral("practice-discard-keep"));
        auto* yes = composerTextButton(discard, QStringLiteral("practice-discard-confirm"));
        auto* dialog = new AppAdaptiveAlertDialog(
            {.title = title, .content = body, .actions = {no, yes}, .maxWidth = 560}, context);
        QObject::connect(no, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(yes, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    // Closing without an answer gives no value and counts as "keep editing"; only the discard
    // button yields true.
    co_return answer && answer->toBool();
}

// The notice shown instead of the composer before an occurrence opens.
QCoro::Task<> showPracticeNotOpenNotice(QWidget* context, qint64 openingTime) {
    const QString title = appInlineText(context, "还未到填写时间", "還未到填寫時間", "Not ready to record yet");
    const QString text = practiceOpensAtText(context, openingTime);
    const QString confirm = appInlineText(context, "确认", "確認", "Confirm");
    auto showing = showAppAnchoredDialog(context, [context, title, text, confirm] {
        auto* body = new QLabel(text);
        body->setObjectName(QStringLiteral("practice-not-open-text"));
        body->setWordWrap(true);
        auto* ok = composerTextButton(confirm, QStringLiteral("practice-not-open-confirm"));
        auto* dialog =
            new AppAdaptiveAlertDialog({.title = title, .content = body, .actions = {ok}, .maxWidth = 560}, context);
        dialog->setObjectName(QStringLiteral("practice-not-open-dialog"));
        // The notice has no result to report, so it is dismissed and not closed with a value.
        QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
        return dialog;
    });
    co_await std::move(showing);
}

// Falls back to the content for a record without a title. The reference rows and the list of
// existing records both use it, so a record reads the same in both.
QString composerRecordLabel(const Json& record) {
    const QString title = practiceLinkedRecordId(record, "title");
    return title.isEmpty() ? practiceLinkedRecordId(record, "content") : title;
}

}  // namespace

// Opens the composer and waits until it is closed. The result is the saved entry's id, or nothing
// when the user gave up, the occurrence is not open yet or `context` is gone.
QCoro::Task<std::optional<QString>> showPracticeEntryComposer(QWidget* context, ProviderContainer& container,
                                                              PracticeComposerOpening opening,
                                                              PracticePageOpeners::OpenLearning openLearning) {
    const QPointer<QWidget> guard(context);
    // Only a new entry for an occurrence waits for the opening time; adding to an existing entry
    // is not held back by it.
    if (opening.newEntry() && opening.occurrence) {
        const qint64 opensAt = practiceOpeningTime(*opening.occurrence);
        const qint64 now = (*container.read(practiceClockProvider))();
        // The opening moment itself is allowed: with an opening time of 1000, a clock at 999 shows
        // the notice and one at 1000 opens the composer.
        if (now < opensAt) {
            auto telling = showPracticeNotOpenNotice(context, opensAt);
            co_await std::move(telling);
            co_return std::nullopt;
        }
    }
    if (!guard) {
        co_return std::nullopt;
    }
    // Shared by this coroutine, the composer and its card bodies, so it stays alive for whichever
    // of them is released last.
    auto controller = std::make_shared<PracticeEntryComposerController>(container, std::move(opening));
    ProviderContainer* scope = &container;
    auto showing =
        showAppAnchoredDialog(context,
                              [scope, controller, openLearning = std::move(openLearning), context] {
                                  return new PracticeEntryComposer(*scope, controller, openLearning, context);
                              },
                              {.barrierDismissible = false});
    const std::optional<QVariant> closed = co_await std::move(showing);
    // Runs for a saved and for an abandoned entry alike, since the result is looked at only
    // afterwards.
    controller->dispose();
    // Abandoning leaves no value. An empty id is treated the same, so a caller that gets a string
    // can rely on it not being empty.
    if (!closed || closed->toString().isEmpty()) {
        co_return std::nullopt;
    }
    co_return closed->toString();
}

namespace {

// The form takes the dialog's whole width, up to 620 and inside its inset in a
// narrower window: its fields would otherwise shrink the dialog to their own
// short hints.
AppBoxConstraints composerWidth(const QWidget* look) {
    // The 48 are the dialog's left and right insets of 24 each. A window 500 wide gives 452, one
    // of 300 gives 252 and is raised to 280, and one of 1000 is held to 620. Without a widget the
    // full 620 is used.
    const double available = look ? look->window()->width() - 48 : 620;
    return {.minWidth = std::clamp(available, 280.0, 620.0), .maxWidth = 620};
}

}  // namespace

// The order matters: build() makes the widgets that sync() and both listeners use without checking
// for null. The closing sync() fills them from the present state without waiting for a change.
PracticeEntryComposer::PracticeEntryComposer(ProviderContainer& container,
                                             std::shared_ptr<PracticeEntryComposerController> controller,
                                             PracticePageOpeners::OpenLearning openLearning, QWidget* context)
    // Built under its context, whose theme its views take; the dialog's route then takes it over.
    : QWidget(context),
      container_(container),
      controller_(std::move(controller)),
      openLearning_(std::move(openLearning)),
      context_(context) {
    setObjectName(QStringLiteral("practice-composer-dialog"));
    if (context) {
        setLocale(context->locale());
    }
    build();
    controller_->listen(this, [this](const PracticeComposerState&) { sync(); });
    // Goals can load or be renamed while the composer is open. Only the goal field depends on
    // them, so the rest of the form is not synced for it.
    const std::shared_ptr<GoalController> goals = container_.read(goalControllerProvider);
    goals->listen(this, [this](const GoalState&) { syncGoals(controller_->state()); });
    sync();
}

PracticeEntryComposer::~PracticeEntryComposer() = default;

// An unknown id gives null, as it does in the two lookups below.
PracticeComposerSection* PracticeEntryComposer::section(const QString& sectionId) const {
    return sectionById_.value(sectionId);
}

PracticeActionCardBody* PracticeEntryComposer::actionBody(const QString& actionId) const {
    return actionBodies_.value(actionId);
}

PracticeCommitmentCardBody* PracticeEntryComposer::commitmentBody(const QString& commitmentId) const {
    return commitmentBodies_.value(commitmentId);
}

// Reads the text from the banner on screen and not from the state, so it is empty while the banner
// or the dialog is hidden.
QString PracticeEntryComposer::errorText() const {
    const auto* banner = bannerHolder_ ? bannerHolder_->findChild<AppFormErrorBanner*>() : nullptr;
    return banner && bannerHolder_->isVisible() ? banner->text() : QString();
}

// Makes the parts that stay for the composer's whole life, once. What depends on the state is left
// empty, hidden or not ready here and set by sync().
void PracticeEntryComposer::build() {
    // Theme and language come from the widget the composer was opened from. The composer itself
    // stands in if that widget has been destroyed.
    const QWidget* look = context_ ? context_.data() : this;
    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("practice-composer-form"));
    auto* column = new QVBoxLayout(form_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    if (QWidget* header = buildHeader()) {
        column->addWidget(header);
    }
    sharedError_ = new AppFieldError(appFeatureText(look, QStringLiteral("至少保留一条行为或承诺")));
    sharedError_->setObjectName(QStringLiteral("practice-composer-entries-error"));
    column->addWidget(sharedError_);

    // Starts with empty parameters; syncGoals() supplies its label, value and tap handler.
    goals_ = new ActionAssociationSelector({});
    goals_->setObjectName(QStringLiteral("practice-shared-goals"));
    column->addWidget(goals_);

    // The sections get a layout of their own, so a section's index in it can be compared directly
    // with its place in the form.
    auto* sectionsBox = new QWidget;
    sections_ = new QVBoxLayout(sectionsBox);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(12);
    column->addWidget(sectionsBox);

    references_ = new QWidget;
    references_->setObjectName(QStringLiteral("practice-composer-references"));
    new QVBoxLayout(references_);
    references_->layout()->setContentsMargins(0, 0, 0, 0);
    references_->layout()->setSpacing(6);
    column->addWidget(references_);

    column->addWidget(buildAddMenu(), 0, Qt::AlignLeft);

    note_ = new GoalFormTextField({.label = appFeatureText(look, QStringLiteral("本次备注（可选）")), .maxLines = 4});
    note_->setObjectName(QStringLiteral("practice-composer-note"));
    note_->counter()->hide();
    // Set before the change signal is connected, so the initial note is not sent back to the
    // controller as an edit.
    note_->plainTextEdit()->setPlainText(controller_->state().form.note);
    practiceFitLines(note_->plainTextEdit());
    connect(note_, &GoalFormTextField::changed, this, [this] { controller_->setNote(note_->text()); });
    column->addWidget(note_);

    pendingNotice_ = new QLabel(
        appFeatureText(look, QStringLiteral("正在确认原追加请求。内容已保存，确认结果前保持原样。")));
    pendingNotice_->setObjectName(QStringLiteral("practice-composer-pending"));
    pendingNotice_->setWordWrap(true);
    column->addWidget(pendingNotice_);
    column->addStretch(1);

    bannerHolder_ = new QWidget;
    bannerHolder_->setObjectName(QStringLiteral("practice-composer-error"));
    new QVBoxLayout(bannerHolder_);
    bannerHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    bannerHolder_->hide();

    cancel_ = composerTextButton(appInlineText(look, "取消", "取消", "Cancel"),
                                 QStringLiteral("practice-composer-cancel"));
    // A QCoro task starts at once and runs on after its handle is dropped, so the slot need not
    // wait. Naming the handle only satisfies the compiler. The same pattern serves saving, linking
    // and goal picking.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        auto dismissing = dismiss();
        Q_UNUSED(dismissing);
    });
    save_ = new AppFormSubmitButton(appFeatureText(look, QStringLiteral("保存本次记录")),
                                    {.ready = false,
                                     .submitting = false,
                                     .onSubmit =
                                         [this] {
                                             auto saving = save();
                                             Q_UNUSED(saving);
                                         },
                                     .onShowMissing = [this] { controller_->showMissingFields(); }});
    save_->setObjectName(QStringLiteral("practice-composer-save"));
    save_->setProperty("buttonRole", QStringLiteral("filled"));
    // The spinner is a child of the save button and lies over its face; sync() centres it and
    // blanks the button's text while saving.
    auto* spinner = new ActionBusyIndicator(16, AppTheme::of(look)->scheme.onPrimary, save_);
    spinner->setObjectName(QStringLiteral("practice-composer-progress"));
    spinner->hide();

    // The banner and the two buttons are handed to the dialog separately from form_, so disabling
    // the form during a lock does not disable them.
    auto* dialog = new AppAdaptiveAlertDialog({.title = practiceComposerTitle(look, controller_->opening().appending()),
                                               .content = form_,
                                               .actions = {cancel_, save_},
                                               .errorBanner = bannerHolder_,
                                               .constraints = composerWidth(look),
                                               .insetPadding = QMargins(24, 20, 24, 20),
                                               .maxWidth = 620,
                                               .scrollable = true},
                                              this);
    // The dialog's content area is found by object name and then renamed, so a second search by
    // the old name would find nothing. If it is not found, the dialog is used without the minimum
    // height.
    scroll_ = dialog->findChild<QScrollArea*>(QStringLiteral("app-adaptive-dialog-content"));
    if (scroll_) {
        scroll_->setObjectName(QStringLiteral("practice-composer-scroll"));
        // A short form gets its own height plus 48, a tall one stops at 480 and scrolls: a hint of
        // 300 gives 348, one of 700 gives 480.
        scroll_->setMinimumHeight(std::min(form_->sizeHint().height() + 48, 480));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dialog);
}

// Names what is being recorded: a standard practice by the localized name of its seed, another
// type by the item's own name, which may be missing.
QWidget* PracticeEntryComposer::buildHeader() {
    const QWidget* look = context_ ? context_.data() : this;
    const PracticeComposerOpening& opening = controller_->opening();
    const bool standard = opening.type == PracticeType::standard;
    const QString heading = standard
                                ? PredefinedSeedL10n::getSeedName(AppLocalizations::of(look),
                                                                  int(controller_->state().form.seedId))
                                : opening.itemName().value_or(QString());
    const std::optional<qint64> scheduledAt =
        opening.occurrence ? opening.occurrence->scheduledAt() : std::optional<qint64>();
    // With neither a name nor a time there is no header at all, and the learning button is left
    // out with it. build() accepts the null.
    if (heading.isEmpty() && !scheduledAt) {
        return nullptr;
    }
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("practice-composer-header"));
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (!heading.isEmpty()) {
        auto* name = new QLabel(heading);
        name->setObjectName(QStringLiteral("practice-composer-heading"));
        name->setWordWrap(true);
        setAppTextStyle(name, AppTextStyle::titleMedium, {.weight = 600});
        column->addWidget(name);
    }
    if (scheduledAt) {
        auto* time = new QLabel(practiceTime(AppLocalizations::of(look), *scheduledAt));
        time->setObjectName(QStringLiteral("practice-composer-time"));
        setAppTextStyle(time, AppTextStyle::bodySmall);
        column->addWidget(time);
    }
    line->addWidget(texts, 1);
    // A seed id is passed on only for a standard practice; for other types the item version alone
    // identifies the material.
    auto* learning =
        new PracticeLearningButton(standard ? std::optional<qint64>(controller_->state().form.seedId) : std::nullopt,
                                   opening.itemVersionId(), openLearning_, nullptr, QStringLiteral("学习说明"));
    learning->setObjectName(QStringLiteral("practice-composer-learning"));
    line->addWidget(learning, 0, Qt::AlignVCenter);
    return header;
}

// Builds the menu that adds new sections or links existing records. Its items go into addItems_ in
// the order they are made, and sync() relies on that order.
QWidget* PracticeEntryComposer::buildAddMenu() {
    const QWidget* look = context_ ? context_.data() : this;
    const auto item = [this](const QString& text, const QString& key, std::function<void()> run) {
        auto* button = composerTextButton(text, key);
        connect(button, &QPushButton::clicked, this, [this, run = std::move(run)] {
            // The menu is closed before the action runs, because linking opens a dialog of its
            // own.
            if (addMenu_) {
                addMenu_->close();
            }
            run();
        });
        addItems_.append(button);
        return button;
    };
    // A braced list is evaluated from left to right, so addItems_ holds positive at 0, negative at
    // 1 and commitment at 2. Reordering these entries means changing the indexes in sync() as
    // well.
    QList<QWidget*> entries{
        item(appInlineText(look, "正面行为", "正面行為", "Positive action"), QStringLiteral("practice-add-positive"),
             [this] { controller_->addAction(QStringLiteral("POSITIVE")); }),
        item(appInlineText(look, "负面行为", "負面行為", "Negative action"), QStringLiteral("practice-add-negative"),
             [this] { controller_->addAction(QStringLiteral("NEGATIVE")); }),
        item(appFeatureText(look, QStringLiteral("承诺")), QStringLiteral("practice-add-commitment"),
             [this] { controller_->addCommitment(); }),
    };
    // The divider goes only into `entries`, so it does not shift the indexes of addItems_.
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    entries.append(divider);
    entries.append(item(appFeatureText(look, QStringLiteral("关联已有行为")), QStringLiteral("practice-link-action"),
                        [this] {
                            auto linking = selectExisting(QStringLiteral("actions"));
                            Q_UNUSED(linking);
                        }));
    entries.append(item(appFeatureText(look, QStringLiteral("关联已有承诺")),
                        QStringLiteral("practice-link-commitment"), [this] {
                            auto linking = selectExisting(QStringLiteral("commitments"));
                            Q_UNUSED(linking);
                        }));
    const QString label = appInlineText(look, "添加内容", "新增內容", "Add to this entry");
    auto* menu = new AppToolbarMenu(
        entries,
        [this, label](AppToolbarMenu*, AppMenuController* controller) {
            // Kept so that an item can close the menu it sits in.
            addMenu_ = controller;
            auto* open = new QToolButton;
            open->setObjectName(QStringLiteral("practice-add-menu"));
            open->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            open->setText(label);
            open->setIcon(QIcon(practiceGlyphPixmap(composerAddGlyph, AppTheme::of(this)->scheme.primary, 20)));
            // The controller is the connection's context, so the handler cannot run after the
            // controller is destroyed.
            connect(open, &QToolButton::clicked, controller, [controller] { controller->setOpen(!controller->isOpen()); });
            return open;
        },
        {.alignment = Qt::AlignBottom | Qt::AlignLeft, .width = 240});
    return menu;
}

// Brings the whole dialog into line with the controller's state. It may run after any change, so
// its parts compare first and replace text or rows only where something differs.
void PracticeEntryComposer::sync() {
    const PracticeComposerState& state = controller_->state();
    // close() only schedules the closing, so the rest of this pass still works on live widgets.
    // Later passes with the same id do nothing more here, because close() acts once.
    if (state.savedEntryId) {
        close(state.savedEntryId);
    }
    const bool locked = controller_->locked();
    form_->setEnabled(!locked);
    syncSections(state);
    syncReferences(state);
    syncGoals(state);
    // This message is for a form with no cards at all. As soon as one card exists, a missing text
    // is reported at that card's own field instead.
    sharedError_->setVisible(state.showErrors && !practiceHasEntries(state.form) && state.form.actions.empty() &&
                             state.form.commitments.empty());
    // Positive and negative actions share one count, so both items go off together when the limit
    // is reached. Commitments are counted separately.
    addItems_[0]->setEnabled(int(state.form.actions.size()) < practiceComposerCardLimit);
    addItems_[1]->setEnabled(int(state.form.actions.size()) < practiceComposerCardLimit);
    addItems_[2]->setEnabled(int(state.form.commitments.size()) < practiceComposerCardLimit);
    // Writing an equal text back would reset the cursor and the undo history while the user types.
    if (note_->text() != state.form.note) {
        note_->plainTextEdit()->setPlainText(state.form.note);
    }
    pendingNotice_->setVisible(state.pendingAppend.has_value());
    syncBanner(state);
    // Matches dismiss(), which refuses to close during a save.
    cancel_->setEnabled(!state.saving);
    save_->setReady(controller_->ready());
    save_->setSubmitting(state.saving);
    const QWidget* look = context_ ? context_.data() : this;
    // The label is blank during a save because the spinner takes its place. With an append still
    // unconfirmed, the button offers to retry that request.
    save_->setText(state.saving ? QString()
                                : appFeatureText(look, state.pendingAppend ? QStringLiteral("重试原追加请求")
                                                                           : QStringLiteral("保存本次记录")));
    // Centred anew on each pass, since the button's size can change with its text: a button 120
    // wide and a spinner 16 wide put it at 52.
    if (auto* spinner = save_->findChild<ActionBusyIndicator*>(QStringLiteral("practice-composer-progress"))) {
        spinner->move((save_->width() - spinner->width()) / 2, (save_->height() - spinner->height()) / 2);
        spinner->setVisible(state.saving);
    }
    // Comes last, because the section to reveal may have been created in this same pass.
    reveal(state);
}

// Matches the section widgets to the form's cards by id: drops those whose card is gone, creates
// the missing ones, puts them in order, then syncs each. A section whose id remains keeps its
// widgets, and with them its cursor and focus.
void PracticeEntryComposer::syncSections(const PracticeComposerState& state) {
    // Actions come before commitments, each group in the form's order.
    QStringList order;
    for (const PracticeComposerAction& action : state.form.actions) {
        order.push_back(action.actionId);
    }
    for (const PracticeCommitmentDraft& commitment : state.form.commitments) {
        order.push_back(commitment.commitmentId);
    }
    // erase() returns the next entry, so the iterator is advanced only in the other branch. The
    // body is a child of its section and is destroyed with it, so its pointer has to leave the
    // body maps at the same time. Deletion is put off because the section's own remove button may
    // have started this pass.
    for (auto it = sectionById_.begin(); it != sectionById_.end();) {
        if (!order.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            actionBodies_.remove(it.key());
            commitmentBodies_.remove(it.key());
            it = sectionById_.erase(it);
        } else {
            ++it;
        }
    }
    for (const PracticeComposerAction& action : state.form.actions) {
        const QString id = action.actionId;
        if (!sectionById_.contains(id)) {
            // The body starts as a child of the composer, where it finds its theme and language;
            // the section's layout then takes it over.
            auto* body = new PracticeActionCardBody(container_, controller_, id, this);
            actionBodies_.insert(id, body);
            sectionById_.insert(id, new PracticeComposerSection(
                                        id, body,
                                        {.toggle = [this, id] { controller_->toggleSection(id); },
                                         .remove = [this, id] { controller_->removeAction(id); }}));
        }
    }
    for (const PracticeCommitmentDraft& commitment : state.form.commitments) {
        const QString id = commitment.commitmentId;
        if (!sectionById_.contains(id)) {
            auto* body = new PracticeCommitmentCardBody(controller_, id, this);
            commitmentBodies_.insert(id, body);
            sectionById_.insert(id, new PracticeComposerSection(
                                        id, body,
                                        {.toggle = [this, id] { controller_->toggleSection(id); },
                                         .remove = [this, id] { controller_->removeCommitment(id); }}));
        }
    }
    // A new section is not in the layout yet and has index -1, so it is inserted. A dropped one
    // stays in the layout until it is deleted: with a, b, c and b dropped, c is found at 2 instead
    // of 1 and moved, giving a, c and the hidden b.
    for (int index = 0; index < order.size(); ++index) {
        PracticeComposerSection* section = sectionById_.value(order[index]);
        if (sections_->indexOf(section) != index) {
            sections_->removeWidget(section);
            sections_->insertWidget(index, section);
        }
    }
    const QWidget* look = context_ ? context_.data() : this;
    const bool enabled = !controller_->locked();
    // Runs after creation, so both maps hold an entry for each id. A section is open when its id
    // equals expandedId; that is a single value, so opening one section collapses the other.
    for (const PracticeComposerAction& action : state.form.actions) {
        const QString id = action.actionId;
        sectionById_[id]->sync(practiceActionLook(look, action.type), state.expandedId == id, action.title,
                               enabled);
        actionBodies_[id]->sync(state);
    }
    for (const PracticeCommitmentDraft& commitment : state.form.commitments) {
        const QString id = commitment.commitmentId;
        sectionById_[id]->sync({.glyph = composerCommitmentGlyph,
                                .color = composerBlue,
                                .label = practiceCommitmentSectionLabel(look),
                                .removeTooltip = practiceRemoveCommitmentTooltip(look)},
                               state.expandedId == id, commitment.content, enabled);
        commitmentBodies_[id]->sync(state);
    }
}

// Lists the existing records linked to the entry, actions first, each with a button that unlinks
// it.
void PracticeEntryComposer::syncReferences(const PracticeComposerState& state) {
    std::vector<Json> records = state.form.linkedActions;
    records.insert(records.end(), state.form.linkedCommitments.begin(), state.form.linkedCommitments.end());
    QString signature;
    // The full JSON of the records serves as the signature, so a change in any field rebuilds the
    // rows, even one that is not displayed.
    for (const Json& record : records) {
        signature += json::dump(record) + u'\n';
    }
    if (signature == shownReferences_) {
        return;
    }
    shownReferences_ = signature;
    // The old rows are hidden now and deleted later, since the click of a row's own remove button
    // can lead here.
    while (QLayoutItem* item = references_->layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QWidget* look = context_ ? context_.data() : this;
    const QColor muted = AppTheme::of(look)->scheme.onSurfaceVariant;
    const QString removeTooltip = appInlineText(look, "取消关联选择", "取消關聯選擇", "Remove selected link");
    for (const Json& record : records) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("practice-reference"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 0, 0, 0);
        line->setSpacing(8);
        auto* icon = new QLabel;
        icon->setPixmap(practiceGlyphPixmap(composerLinkGlyph, muted, 18));
        line->addWidget(icon);
        auto* label = new QLabel(composerRecordLabel(record));
        label->setObjectName(QStringLiteral("practice-reference-label"));
        label->setWordWrap(true);
        line->addWidget(label, 1);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("practice-reference-remove"));
        remove->setAutoRaise(true);
        remove->setToolTip(removeTooltip);
        remove->setAccessibleName(removeTooltip);
        remove->setIcon(QIcon(practiceGlyphPixmap(composerCloseGlyph, muted, 18)));
        // The record is copied into the handler, because `records` ends with this method.
        connect(remove, &QToolButton::clicked, this, [this, record] { controller_->unlink(record); });
        line->addWidget(remove);
        references_->layout()->addWidget(row);
    }
    references_->setVisible(!records.empty());
}

// Shows the chosen goals by name, or their number if a name cannot be found. It also runs when the
// goal list changes, which lets names replace the number once the goals have loaded.
void PracticeEntryComposer::syncGoals(const PracticeComposerState& state) {
    const QWidget* look = context_ ? context_.data() : this;
    const QList<Goal>& loaded = container_.read(goalControllerProvider)->state().goals;
    const QStringList& chosen = state.form.goalIds;
    QString value = appInlineText(look, "点击选择目标", "點擊選擇目標", "Select goals");
    if (!chosen.isEmpty()) {
        QStringList names;
        for (const QString& id : chosen) {
            const auto found =
                std::find_if(loaded.begin(), loaded.end(), [&](const Goal& goal) { return goal.id == id; });
            // One unknown goal drops all the names, as a partial list would look complete. With
            // two goals chosen and one of them loaded, the field reads "Selected 2".
            if (found == loaded.end()) {
                names.clear();
                break;
            }
            names.push_back(found->name);
        }
        value = names.size() == chosen.size() ? names.join(QStringLiteral(" · "))
                                              : practiceSelectedCountText(look, int(chosen.size()));
    }
    static_cast<ActionAssociationSelector*>(goals_)->setParams(
        {.label = appInlineText(look, "关联目标", "關聯目標", "Related Goals"),
         .valueText = value,
         .hasValue = !chosen.isEmpty(),
         .onTap =
             [this] {
                 auto picking = pickGoals();
                 Q_UNUSED(picking);
             },
         .trailingIcon = VerdaneIcon{composerFlagGlyph}});
}

// Shows a notice in the composer's own words or, without one, the controller's error. If both are
// present the notice wins.
void PracticeEntryComposer::syncBanner(const PracticeComposerState& state) {
    const QWidget* look = context_ ? context_.data() : this;
    const QString notice = state.notice ? practiceComposerNoticeText(look, *state.notice) : QString();
    // The notice is compared by its finished text. An unchanged message keeps its banner, so
    // typing does not rebuild it.
    if (notice == shownNotice_ && state.error == shownError_) {
        return;
    }
    shownNotice_ = notice;
    shownError_ = state.error;
    while (QLayoutItem* item = bannerHolder_->layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (state.notice) {
        bannerHolder_->layout()->addWidget(new AppFormErrorBanner(nullptr, notice));
    } else if (state.error) {
        bannerHolder_->layout()->addWidget(new AppFormErrorBanner(state.error));
    }
    bannerHolder_->setVisible(state.hasError());
}

// Scrolls to the open section when the controller asks for it. A request is a new serial number,
// so asking twice for the same section works, while ordinary syncs leave the scroll position
// alone.
void PracticeEntryComposer::reveal(const PracticeComposerState& state) {
    if (state.revealSerial == shownReveal_) {
        return;
    }
    shownReveal_ = state.revealSerial;
    actionClearFocus(this);
    const std::optional<QString> details = state.revealDetailsOf;
    // Put off to the next turn of the event loop, after the current sync and its layout changes.
    // The timer is tied to the composer and does not fire if the composer is destroyed first.
    QTimer::singleShot(0, this, [this, details] {
        // Read when the timer fires and not when it is set, so the scroll goes to the section that
        // is open by then.
        const std::optional<QString> target = controller_->state().expandedId;
        // The action may have been removed in the meantime. Its details are opened before
        // scrolling, because they change the section's height.
        if (details && controller_->state().form.action(*details)) {
            if (PracticeActionCardBody* body = actionBodies_.value(*details)) {
                body->setDetailsExpanded(true);
            }
        }
        if (target) {
            if (PracticeComposerSection* section = sectionById_.value(*target)) {
                revealAppWidget(section);
            }
        }
    });
}

// The outcome is not read here: it arrives through the controller's state and sync(). The local
// copy keeps the controller alive until the save ends, even if the composer is destroyed before
// that.
QCoro::Task<> PracticeEntryComposer::save() {
    const auto controller = controller_;
    auto saving = controller->save();
    co_await std::move(saving);
}

// Handles a wish to leave. It closes directly if the controller sees nothing to ask about,
// otherwise the user has to confirm.
QCoro::Task<> PracticeEntryComposer::dismiss() {
    // Nothing happens while the dialog is already closing, while the question is open, or during a
    // save. The second condition keeps repeated Escape presses from stacking up questions.
    if (closing_ || discardOpen_ || controller_->state().saving) {
        co_return;
    }
    if (!controller_->dismissAsks()) {
        close(std::nullopt);
        co_return;
    }
    const auto self = guardOf(this);
    discardOpen_ = true;
    auto asking = askPracticeDiscard(this);
    const bool discard = co_await std::move(asking);
    // The composer can be destroyed while the question is open, so its members are touched only
    // after this check.
    if (!self) {
        co_return;
    }
    // Cleared for both answers, so a later attempt to leave asks again.
    self->discardOpen_ = false;
    if (discard) {
        self->close(std::nullopt);
    }
}

// Ends the dialog with the saved id as its result, or without a result. The first call decides; a
// dismissal that comes after a save cannot replace the id.
void PracticeEntryComposer::close(std::optional<QString> entryId) {
    if (closing_) {
        return;
    }
    closing_ = true;
    // Deferred because sync() calls this in the middle of its pass, possibly from a controller
    // notification, and the widgets must outlast it. closing_ is already set, which also lets the
    // route's own close event through the event filter.
    QTimer::singleShot(0, this, [this, entryId] {
        if (entryId) {
            closeAppDialog(this, *entryId);
        } else {
            dismissAppDialog(this);
        }
    });
}

// Lets the user pick an existing record of `kind`, "actions" or "commitments", and links it.
// `kind` is taken by value because the coroutine outlives the caller's argument.
QCoro::Task<> PracticeEntryComposer::selectExisting(QString kind) {
    const auto self = guardOf(this);
    const auto controller = controller_;
    auto reading = controller->linkCandidates(kind);
    const std::vector<Json> candidates = co_await std::move(reading);
    // Reading the candidates can take longer than the composer lives, and the dialog below needs
    // it as parent.
    if (!self) {
        co_return;
    }
    const QString title = appFeatureText(this, QStringLiteral("选择已有记录"));
    const QString empty = appFeatureText(this, QStringLiteral("本机没有可关联的记录"));
    QWidget* context = this;
    // The builder gets its own copy of the candidates. The list here stays unchanged, so the index
    // that comes back refers to the same record.
    auto choosing = showAppAnchoredDialog(this, [context, title, empty, candidates] {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // With no candidates the dialog holds only this text and can only be dismissed.
        if (candidates.empty()) {
            auto* none = new QLabel(empty);
            none->setObjectName(QStringLiteral("practice-existing-empty"));
            column->addWidget(none);
        }
        for (int index = 0; index < int(candidates.size()); ++index) {
            auto* option = new QPushButton(composerRecordLabel(candidates[index]));
            option->setObjectName(QStringLiteral("practice-existing-option"));
            option->setFlat(true);
            option->setStyleSheet(QStringLiteral("text-align: left;"));
            QObject::connect(option, &QPushButton::clicked, option, [option, index] { closeAppDialog(option, index); });
            column->addWidget(option);
        }
        auto* dialog = new AppAdaptiveAlertDialog(
            {.title = title, .content = list, .maxWidth = 560, .scrollable = true}, context);
        dialog->setObjectName(QStringLiteral("practice-existing-dialog"));
        return dialog;
    });
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    // Dismissing the list gives no value and links nothing.
    if (!self || !chosen) {
        co_return;
    }
    const int index = chosen->toInt();
    // The answer comes back as a QVariant, and toInt() gives 0 for one that is not a number; the
    // range check also covers an empty list, where 0 would be out of bounds.
    if (index >= 0 && index < int(candidates.size())) {
        self->controller_->link(kind, candidates[index]);
    }
}

// Opens the goal selector with the present choice and stores what comes back. It does not open
// during a save.
QCoro::Task<> PracticeEntryComposer::pickGoals() {
    if (controller_->state().saving) {
        co_return;
    }
    const auto self = guardOf(this);
    QList<Goal> offered;
    for (const Goal& goal : container_.read(goalControllerProvider)->state().goals) {
        // Only goals in progress are offered, but the full list of chosen ids is passed along,
        // even if one of them belongs to a goal that is not offered.
        if (!goal.deleted && goal.status == GoalStatus::inProgress) {
            offered.push_back(goal);
        }
    }
    auto picking = showGoalSelectorDialog(this, offered, controller_->state().form.goalIds);
    const std::optional<QStringList> picked = co_await std::move(picking);
    // Cancelling gives no value and leaves the goals as they were. An empty list is a real answer
    // and clears them.
    if (!self || !picked) {
        co_return;
    }
    self->controller_->setGoals(*picked);
}

// Puts this widget's event filter on the dialog route it now sits in and takes it off the previous
// one. Without the filter, Escape or a window close would end the dialog with no question asked.
void PracticeEntryComposer::guardRoute() {
    QObject* route = AppDialogRoute::of(this);
    // Show events can repeat, so an unchanged route is left alone.
    if (route == guardedRoute_) {
        return;
    }
    if (guardedRoute_) {
        guardedRoute_->removeEventFilter(this);
    }
    guardedRoute_ = route;
    if (route) {
        route->installEventFilter(this);
    }
}

// The composer is built before it has a route, so the route is looked up on a parent change. A
// move of a widget further up sends no such event here, which is why showing checks as well.
bool PracticeEntryComposer::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        guardRoute();
    }
    return QWidget::event(event);
}

bool PracticeEntryComposer::eventFilter(QObject* watched, QEvent* event) {
    // Once closing_ is set, the route's events pass through; otherwise the close started by
    // close() would be held back here.
    if (watched != guardedRoute_ || closing_) {
        return QWidget::eventFilter(watched, event);
    }
    // The route closes only through close(): Escape, the back key and a window close ask first.
    const bool escape = event->type() == QEvent::KeyPress &&
                        (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape ||
                         static_cast<QKeyEvent*>(event)->key() == Qt::Key_Back);
    // The event is ignored and consumed, so the route stays open whatever dismiss() decides.
    // During a save dismiss() does nothing, and the key press or window close simply has no
    // effect.
    if (escape || event->type() == QEvent::Close) {
        event->ignore();
        auto dismissing = dismiss();
        Q_UNUSED(dismissing);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace verdane
