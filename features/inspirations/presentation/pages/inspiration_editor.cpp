/*
 * Edits one inspiration's title, Markdown text and tags as a view on a controller that owns the
 * draft. Edits go to the controller as they are made, and each state it reports comes back through
 * render(), which updates fields, locks, messages and buttons. Serial numbers in the state decide
 * when the form or the tags are written back into the widgets, so ordinary updates leave the
 * typing alone. Dialogs opened from here are awaited, and what follows them must allow for the
 * editor having been closed. The finished signal tells the host to close it, after a save or after
 * leaving.
 */
#include "features/inspirations/presentation/pages/inspiration_editor.h"

#include "core/di/guard.h"
#include "core/widgets/diagnostics/operation_error_panel.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/app_localizations.h"
#include "core/messages/feature_error.h"
#include "core/platform/logging.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "features/inspirations/application/inspiration_editor_controller.h"
#include "features/inspirations/domain/inspiration_write_rules.h"
#include "features/inspirations/presentation/pages/inspiration_dialogs.h"
#include "features/inspirations/presentation/widgets/inspiration_confirm.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace verdane {
namespace {

constexpr char32_t copyGlyph = 0xE14D;        // content_copy
constexpr char32_t checkGlyph = 0xE5CA;       // check
constexpr char32_t visibilityGlyph = 0xE8F4;  // visibility

using SyncState = InspirationDraft::SyncState;

// The tag case leaves the switch for the shared return at the end, so the function returns a text
// for any value. Without a default branch, a compiler can warn when a new kind is not handled.
QString inspirationRefusalText(const QWidget* view, const InspirationWriteRefusal& refusal) {
    const QStringList limit{QString::number(refusal.limit)};
    switch (refusal.kind) {
    case InspirationWriteRefusal::Kind::emptyText:
        return inspirationText(view, QStringLiteral("requiredText"));
    case InspirationWriteRefusal::Kind::textTooLong:
        return inspirationText(view, QStringLiteral("tooLong"), limit);
    case InspirationWriteRefusal::Kind::titleTooLong:
        return inspirationText(view, QStringLiteral("titleTooLong"), limit);
    case InspirationWriteRefusal::Kind::tooManyTags:
        break;
    }
    return inspirationText(view, QStringLiteral("tagLimit"), limit);
}

}  // namespace

// Builds the widgets without most of their texts, which applyTexts() sets. At the end it
// subscribes to the controller, shows the current state and then opens the draft; subscribing
// first means that no change made by open() is missed.
InspirationEditor::InspirationEditor(ProviderContainer& container, std::optional<QString> localId,
                                     std::optional<QString> serverId, QWidget* parent,
                                     std::shared_ptr<OneShotTimers> timers)
    : QWidget(parent),
      container_(&container),
      controller_(std::make_shared<InspirationEditorController>(container, std::move(localId), std::move(serverId),
                                                                std::move(timers))) {
    setObjectName(QStringLiteral("inspiration-editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* headingRow = new QHBoxLayout;
    heading_ = new QLabel;
    heading_->setObjectName(QStringLiteral("inspiration-editor-heading"));
    setAppTextStyle(heading_, AppTextStyle::headlineSmall);
    headingRow->addWidget(heading_, 1);
    copy_ = new QToolButton;
    copy_->setObjectName(QStringLiteral("inspiration-copy-text"));
    copy_->setAutoRaise(true);
    // Stays disabled until refreshCounter() finds a loaded draft with something in it.
    copy_->setEnabled(false);
    connect(copy_, &QToolButton::clicked, this, [this] { copyText(); });
    headingRow->addWidget(copy_);
    column->addLayout(headingRow);
    // An empty, hidden holder that keeps the place of the error panel in the layout; showFailure()
    // fills and empties it.
    failurePanel_ = new QWidget;
    failurePanel_->setObjectName(QStringLiteral("inspiration-editor-failure"));
    auto* failureColumn = new QVBoxLayout(failurePanel_);
    failureColumn->setContentsMargins(0, 0, 0, 0);
    failurePanel_->hide();
    column->addWidget(failurePanel_);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("inspiration-editor-status"));
    status_->setWordWrap(true);
    column->addWidget(status_);
    title_ = new QLineEdit;
    title_->setObjectName(QStringLiteral("inspiration-title"));
    column->addWidget(title_);
    content_ = new QPlainTextEdit;
    content_->setObjectName(QStringLiteral("inspiration-content"));
    // Four to eight lines high.
    const int lineHeight = content_->fontMetrics().lineSpacing();
    // At a line spacing of 20 this gives a height between 96 and 176 pixels.
    content_->setMinimumHeight(4 * lineHeight + 16);
    content_->setMaximumHeight(8 * lineHeight + 16);
    column->addWidget(content_, 1);
    auto* formatRow = new QHBoxLayout;
    struct FormatButton {
        const char* tooltip;
        const char* glyph;
        const char* marker;
        InspirationFormatKind kind;
    };
    // The first entry is a text key, not the text shown. It also ends the button's object name, so
    // changing a key renames the button.
    static const FormatButton buttons[] = {{"markdownHeading", "H", "## ", InspirationFormatKind::linePrefix},
                                           {"markdownBold", "B", "**", InspirationFormatKind::wrap},
                                           {"markdownItalic", "I", "*", InspirationFormatKind::wrap},
                                           {"markdownBullets", "•", "- ", InspirationFormatKind::linePrefix}};
    for (const FormatButton& button : buttons) {
        auto* format = new QToolButton;
        format->setObjectName(QStringLiteral("inspiration-format:") + QLatin1String(button.tooltip));
        format->setText(QString::fromUtf8(button.glyph));
        // Kept on the button so that applyTexts() can look the tooltip up again when the language
        // changes.
        format->setProperty("textKey", QString::fromLatin1(button.tooltip));
        format->setAutoRaise(true);
        // The entry is copied into the handler; its pointers are to string literals, which stay
        // valid.
        connect(format, &QToolButton::clicked, this,
                [this, button] { formatContent(QString::fromUtf8(button.marker), button.kind); });
        formatButtons_ << format;
        formatRow->addWidget(format);
    }
    preview_ = new QPushButton(inspirationGlyph(this, visibilityGlyph, 18), QString());
    preview_->setObjectName(QStringLiteral("inspiration-preview-markdown"));
    preview_->setFlat(true);
    preview_->setEnabled(false);
    connect(preview_, &QPushButton::clicked, this, [this] { tasks_.start(preview()); });
    formatRow->addStretch();
    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("inspiration-content-counter"));
    setAppTextStyle(counter_, AppTextStyle::bodySmall);
    formatRow->addWidget(counter_);
    column->addLayout(formatRow);
    // The preview stands on a line of its own, so a narrow dialog keeps the formatting row whole.
    column->addWidget(preview_, 0, Qt::AlignLeft);
    // Adds a hidden label at the current end of the column, so the place of each call in this
    // constructor decides where its label appears.
    const auto smallText = [column](const char* name) {
        auto* label = new QLabel;
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        setAppTextStyle(label, AppTextStyle::bodySmall);
        label->hide();
        column->addWidget(label);
        return label;
    };
    legacyLimit_ = smallText("inspiration-legacy-limit");
    capacityUnknown_ = smallText("inspiration-capacity-unknown");
    auto* tagsHeadingRow = new QHBoxLayout;
    tagsHeading_ = new QLabel;
    tagsHeading_->setObjectName(QStringLiteral("inspiration-editor-tags-heading"));
    setAppTextStyle(tagsHeading_, AppTextStyle::titleSmall);
    tagsHeadingRow->addWidget(tagsHeading_, 1);
    column->addLayout(tagsHeadingRow);
    auto* tagsRow = new QHBoxLayout;
    // The choice goes to the controller alone. The picker is set from outside in render(), when
    // tagsSerial changes.
    tags_ = new InspirationTagPicker({}, {}, false, std::nullopt,
                                     [this](QStringList next) { controller_->chooseTags(std::move(next)); });
    tagsRow->addWidget(tags_, 1);
    manageTags_ = new QToolButton;
    manageTags_->setObjectName(QStringLiteral("inspiration-editor-manage-tags"));
    manageTags_->setIcon(inspirationIcon(this, "bookmark", 18));
    manageTags_->setAutoRaise(true);
    connect(manageTags_, &QToolButton::clicked, this, [this] { tasks_.start(manageTags()); });
    tagsHeadingRow->addWidget(manageTags_);
    column->addLayout(tagsRow);
    tagLimit_ = smallText("inspiration-tag-limit");
    draftHint_ = smallText("inspiration-draft-hint");
    // Unlike the other small labels, this hint is shown at all times.
    draftHint_->show();
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("inspiration-editor-error"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #c62828;"));
    error_->hide();
    column->addWidget(error_);
    auto* actionsRow = new QHBoxLayout;
    reviewButton_ = new QPushButton;
    reviewButton_->setObjectName(QStringLiteral("inspiration-editor-review"));
    reviewButton_->hide();
    connect(reviewButton_, &QPushButton::clicked, this, [this] { tasks_.start(review()); });
    actionsRow->addWidget(reviewButton_);
    actionsRow->addStretch();
    close_ = new QPushButton;
    close_->setObjectName(QStringLiteral("inspiration-editor-close"));
    // The signal waits for leave() to complete, so the host does not close the editor before the
    // controller is done with the draft. The guard covers an editor destroyed in the meantime.
    connect(close_, &QPushButton::clicked, this, [this] {
        leave().then([guard = QPointer<InspirationEditor>(this)] {
            if (guard) {
                Q_EMIT guard->finished();
            }
        });
    });
    actionsRow->addWidget(close_);
    save_ = new QPushButton;
    save_->setObjectName(QStringLiteral("inspiration-editor-save"));
    save_->setDefault(true);
    // A save does not close the editor here; render() emits finished once the state says it was
    // saved.
    connect(save_, &QPushButton::clicked, this, [this] { tasks_.start(controller_->save()); });
    actionsRow->addWidget(save_);
    column->addLayout(actionsRow);
    // textEdited reports typing but not setText(), so the title that render() writes is not sent
    // back to the controller. QPlainTextEdit has no such signal, and textChanged also fires for
    // setPlainText(), which is why the content needs applying_.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& title) { controller_->editTitle(title); });
    connect(content_, &QPlainTextEdit::textChanged, this, [this] {
        // A change of the content makes the copied text out of date, so the check mark turns back
        // into the copy icon.
        if (copied_) {
            copied_ = false;
            applyTexts();
        }
        if (!applying_) {
            controller_->editContent(content_->toPlainText());
        }
    });
    controller_->listen(this, [this](const InspirationEditorState& state) { render(state); });
    render(controller_->state());
    tasks_.start(controller_->open());
}

// The controller writes what was not written yet once the view lets it go.
InspirationEditor::~InspirationEditor() = default;

QString InspirationEditor::localId() const { return controller_->state().localId; }

// Names the draft's sync state as a string; "draft" is also the result for a value the switch does
// not know.
QString InspirationEditor::syncState() const {
    switch (controller_->state().syncState) {
    case SyncState::queued:
        return QStringLiteral("queued");
    case SyncState::review:
        return QStringLiteral("review");
    case SyncState::draft:
        break;
    }
    return QStringLiteral("draft");
}

bool InspirationEditor::loaded() const { return controller_->state().loaded; }

// Brings the widgets in line with a state; called once by the constructor and then for each state
// the controller reports. It must not assume that anything particular has changed.
void InspirationEditor::render(const InspirationEditorState& state) {
    // The fields are rewritten only under a new formSerial. The comparisons inside matter too:
    // setting the same text again would move the cursor and, in the content, drop the undo
    // history.
    if (state.formSerial != shownFormSerial_) {
        shownFormSerial_ = state.formSerial;
        // Keeps textChanged from sending the text just received back to the controller as an edit.
        applying_ = true;
        if (title_->text() != state.title) {
            title_->setText(state.title);
        }
        if (content_->toPlainText() != state.content) {
            content_->setPlainText(state.content);
        }
        applying_ = false;
    }
    if (state.tagsSerial != shownTagsSerial_) {
        shownTagsSerial_ = state.tagsSerial;
        tags_->setSelection(state.availableTags, state.tagIds);
    }
    // Locked until the draft is shown, and while a save waits for the sync or was refused.
    const bool editable = state.editable();
    title_->setReadOnly(!editable);
    content_->setReadOnly(!editable);
    tags_->setEnabled(editable);
    manageTags_->setEnabled(editable);
    for (QToolButton* format : formatButtons_) {
        format->setEnabled(editable);
    }
    // Saving is blocked while a save is running even if the fields are still editable, so a second
    // click does not start another one.
    save_->setEnabled(editable && !state.saving);
    reviewButton_->setVisible(state.syncState == SyncState::review);
    reviewButton_->setEnabled(!state.reviewing);
    error_->setVisible(state.refusal.has_value());
    // Until the draft is shown the editor stays locked, and only a retry of the load helps.
    if (state.failure != shownFailure_ || (state.failure && shownFailureRetries_ == state.loaded)) {
        showFailure(state.failure, !state.loaded);
    }
    applyTexts();
    // The flag limits this to one signal even if later states still say saved. It comes last
    // because a listener may close the editor in response.
    if (state.saved && !finished_) {
        finished_ = true;
        Q_EMIT finished();
    }
}

// Replaces the panel shown, or hides the holder when there is no failure. The failure is taken by
// value because event() passes shownFailure_ itself, which is assigned in the first line. Both
// arguments are remembered for the comparison in render().
void InspirationEditor::showFailure(std::exception_ptr failure, bool retry) {
    shownFailure_ = std::move(failure);
    shownFailureRetries_ = retry;
    const auto old = failurePanel_->findChildren<OperationErrorPanel*>(Qt::FindDirectChildrenOnly);
    for (OperationErrorPanel* panel : old) {
        // Deleted later rather than at once, since the click on the old panel's retry can be what
        // leads here.
        panel->deleteLater();
    }
    if (!shownFailure_) {
        failurePanel_->hide();
        return;
    }
    // The retry clears the old failure before it opens the draft again. Without retry the panel
    // gets an empty function.
    auto* panel = new OperationErrorPanel(shownFailure_, retry ? std::function<void()>([this] {
        controller_->clearFailure();
        tasks_.start(controller_->open());
    })
                                                               : std::function<void()>());
    failurePanel_->layout()->addWidget(panel);
    failurePanel_->show();
}

bool InspirationEditor::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The texts follow the window's language, which the editor learns once it is placed in it.
    if (event->type() == QEvent::LocaleChange) {
        applyTexts();
        // The failure panel is built anew with the same failure and the same retry, so it follows
        // the new language as well.
        if (shownFailure_) {
            showFailure(shownFailure_, shownFailureRetries_);
        }
    }
    return handled;
}

// Sets each text that depends on the language, the state or copied_. It reads the state from the
// controller, so it can also run between two renders, after a copy or a language change.
void InspirationEditor::applyTexts() {
    const InspirationEditorState& state = controller_->state();
    heading_->setText(
        inspirationText(this, state.editsExisting ? QStringLiteral("editIdea") : QStringLiteral("newIdea")));
    title_->setPlaceholderText(inspirationText(this, QStringLiteral("title")));
    content_->setPlaceholderText(inspirationText(this, QStringLiteral("markdownContentHint")));
    content_->setAccessibleName(inspirationText(this, QStringLiteral("noteContent")));
    for (QToolButton* format : formatButtons_) {
        format->setToolTip(inspirationText(this, format->property("textKey").toString()));
    }
    preview_->setText(inspirationText(this, QStringLiteral("previewMarkdown")));
    tagsHeading_->setText(inspirationText(this, QStringLiteral("optionalTags")));
    manageTags_->setToolTip(inspirationText(this, QStringLiteral("manageTags")));
    draftHint_->setText(inspirationText(this, QStringLiteral("draftHint")));
    reviewButton_->setText(inspirationText(this, QStringLiteral("reviewLatest")));
    close_->setText(inspirationText(this, QStringLiteral("cancel")));
    save_->setText(inspirationText(this, QStringLiteral("save")));
    copy_->setIcon(inspirationGlyph(this, copied_ ? checkGlyph : copyGlyph, 20));
    copy_->setToolTip(inspirationText(this, copied_ ? QStringLiteral("textCopied") : QStringLiteral("copyDraft")));
    // A queued draft shows the sync hint, a refused one the rejection, and a plain draft has an
    // empty line, which is hidden so that it takes no space.
    status_->setText(state.syncState == SyncState::queued   ? inspirationText(this, QStringLiteral("autoSyncHint"))
                     : state.syncState == SyncState::review ? inspirationText(this, QStringLiteral("rejected"))
                                                            : QString());
    status_->setVisible(!status_->text().isEmpty());
    error_->setText(state.refusal ? inspirationRefusalText(this, *state.refusal) : QString());
    refreshCounter(state);
}

// Copies what the fields show now. A title "Trip" and content "Pack" are joined by an empty line
// between them; without a title the content is copied alone, with no leading blank lines.
void InspirationEditor::copyText() {
    const QString title = title_->text();
    const QString content = content_->toPlainText();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a clipboard the problem is reported through the controller, like other failures of
    // the editor, and the copied mark is not set.
    if (!clipboard) {
        controller_->fail(std::make_exception_ptr(std::runtime_error("The clipboard is not available")));
        return;
    }
    clipboard->setText(title.isEmpty() ? content : title + QStringLiteral("\n\n") + content);
    copied_ = true;
    applyTexts();
}

// Renders the content as it was when the button was pressed; the text is copied before the dialog
// is built. Focus is taken from the field first, so it does not keep the cursor beneath the
// dialog.
QCoro::Task<> InspirationEditor::preview() {
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    const QString content = content_->toPlainText();
    auto showing = showAppAnchoredDialog(this, [this, content] {
        auto* body = new AppDocumentMarkdown(content, false);
        body->setObjectName(QStringLiteral("inspiration-preview-body"));
        body->setFixedWidth(480);
        auto* back = new QPushButton(inspirationText(this, QStringLiteral("back")));
        back->setObjectName(QStringLiteral("inspiration-preview-back"));
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(inspirationText(this, QStringLiteral("previewMarkdown")));
        params.content = body;
        params.actions = {back};
        params.scrollable = true;
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(QStringLiteral("inspiration-preview-dialog"));
        // The awaited result is not used, so an empty value is enough to close the dialog.
        connect(back, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, QVariant()); });
        return dialog;
    });
    co_await std::move(showing);
}

// The controller runs the review and calls back with the typed text and the latest record to ask
// whether to go on. The local shared pointer keeps the controller alive until the review ends,
// even if the editor has gone.
QCoro::Task<> InspirationEditor::review() {
    const std::shared_ptr<InspirationEditorController> controller = controller_;
    // The editor may be closed while the review reads: the question is then answered "no".
    auto reviewing = controller->review(
        [view = QPointer<InspirationEditor>(this)](QString typed, std::optional<InspirationRecord> latest) {
            return askToEditRefused(view, std::move(typed), std::move(latest));
        });
    co_await std::move(reviewing);
}

// Takes the view as a guarded pointer and the rest by value, so it depends on no editor still
// being there. After the question is answered the view is not touched again, and the answer goes
// straight back to the controller.
QCoro::Task<bool> InspirationEditor::askToEditRefused(QPointer<InspirationEditor> view, QString typed,
                                                     std::optional<InspirationRecord> latest) {
    if (!view) {
        co_return false;
    }
    auto asking = confirmInspiration(
        view, {.title = inspirationText(view, QStringLiteral("reviewLatest")),
               .text = inspirationText(view, QStringLiteral("reviewDraftExplanation")),
               .yes = inspirationText(view, QStringLiteral("edit")),
               .more = [typed, latest] { return inspirationReviewComparison(typed, latest); },
               .width = 560});
    co_return co_await std::move(asking);
}

// Puts the draft on the left and the server's version beside it at equal width. Without a latest
// record the draft stands alone; a record without content gives an empty second side.
QWidget* inspirationReviewComparison(const QString& typed, const std::optional<InspirationRecord>& latest) {
    auto* sides = new QWidget;
    sides->setObjectName(QStringLiteral("inspiration-review-comparison"));
    auto* row = new QHBoxLayout(sides);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(16);
    const auto side = [sides](const QString& label, const QString& markdown, const QString& name) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        auto* heading = new QLabel(label);
        setAppTextStyle(heading, AppTextStyle::titleSmall);
        column->addWidget(heading);
        auto* body = new AppDocumentMarkdown(markdown, false);
        body->setObjectName(name);
        column->addWidget(body);
        // The stretch keeps a short text directly under its heading when the other side is longer.
        column->addStretch();
        return box;
    };
    row->addWidget(side(appInlineText(sides, "本机草稿", "本機草稿", "Your draft"), typed,
                        QStringLiteral("inspiration-review-typed")),
                   1, Qt::AlignTop);
    if (latest) {
        row->addWidget(side(inspirationText(sides, QStringLiteral("serverCopy")),
                            latest->content().value_or(QString()), QStringLiteral("inspiration-review-server")),
                       1, Qt::AlignTop);
    }
    return sides;
}

// Updates the counter and everything else that depends on the amount of text or tags. Runs at the
// end of applyTexts(), so it follows each render.
void InspirationEditor::refreshCounter(const InspirationEditorState& state) {
    const QString limit = QString::number(state.contentLimit());
    // The count comes from inspirationCodePoints() and not from QString::size(), which counts
    // UTF-16 units and so takes many emoji as two.
    counter_->setText(inspirationText(this, QStringLiteral("characterCount"),
                                      {QString::number(inspirationCodePoints(state.content)), limit}));
    // Copying needs a loaded draft with a title or some content. The preview looks at the content
    // alone, and spaces or blank lines do not count.
    copy_->setEnabled(state.loaded && !(state.title.isEmpty() && state.content.isEmpty()));
    preview_->setEnabled(!state.content.trimmed().isEmpty());
    legacyLimit_->setText(inspirationText(this, QStringLiteral("legacyIdeaLimit"), {limit}));
    legacyLimit_->setVisible(state.keepsLegacyText());
    capacityUnknown_->setText(inspirationText(this, QStringLiteral("capacityUnknown"), {limit}));
    // Shown as long as the metadata is missing; the limit named in it then still comes from
    // contentLimit().
    capacityUnknown_->setVisible(!state.metadata);
    // The 0 is a filler for missing metadata and is not seen, because the label is hidden in that
    // case. With a limit of 5 the notice appears at the fifth tag, not at the sixth.
    const qint64 tagLimit = state.metadata ? state.metadata->tagLimit() : 0;
    tagLimit_->setText(inspirationText(this, QStringLiteral("tagLimit"), {QString::number(tagLimit)}));
    tagLimit_->setVisible(state.metadata && state.tagIds.size() >= tagLimit);
}

// Asks what would be refused in the present state, while the error label shows the refusal stored
// in the state. The two can therefore differ; nullopt means that nothing would be refused.
std::optional<QString> InspirationEditor::validation() const {
    const std::optional<InspirationWriteRefusal> refusal = controller_->state().refusalNow();
    return refusal ? std::optional(inspirationRefusalText(this, *refusal)) : std::nullopt;
}

// Formats the selection, or the place of the cursor, and replaces the whole text with the result.
// The check repeats what the disabled buttons express, since the method can also be called
// directly.
void InspirationEditor::formatContent(const QString& marker, InspirationFormatKind kind) {
    if (!controller_->state().editable()) {
        return;
    }
    QTextCursor cursor = content_->textCursor();
    const InspirationFormatted formatted = inspirationFormatMarkdown(
        content_->toPlainText(), cursor.selectionStart(), cursor.selectionEnd(), marker, kind);
    // applying_ is false here, so textChanged passes the new text to the controller just like
    // typing.
    content_->setPlainText(formatted.text);
    cursor = content_->textCursor();
    // The first call sets the anchor and the second moves the end while keeping it: 2 and 6 select
    // the four characters from position 2. This has to follow setPlainText(), which resets the
    // cursor.
    cursor.setPosition(formatted.selectionStart);
    cursor.setPosition(formatted.selectionEnd, QTextCursor::KeepAnchor);
    content_->setTextCursor(cursor);
    // Typing can go on in the text straight after the button.
    content_->setFocus();
}

// Has the draft written before the tag manager opens, and reloads the tags once it closes, so that
// changes made there reach the picker.
QCoro::Task<> InspirationEditor::manageTags() {
    const auto self = guardOf(this);
    const std::shared_ptr<InspirationEditorController> controller = controller_;
    auto writing = controller->writeDraft();
    co_await std::move(writing);
    // The editor may be closed during either wait. The check comes before this and container_ are
    // used to open the dialog.
    if (!self) {
        co_return;
    }
    auto managing = showInspirationTags(this, *container_);
    co_await std::move(managing);
    if (!self) {
        co_return;
    }
    // Runs on the local controller pointer, and nothing of the view is used after it, so no
    // further check is needed.
    auto reloading = controller->reloadTags();
    co_await std::move(reloading);
}

// Waits for the controller to finish with the draft and uses no member afterwards. Emitting
// finished is left to the close button, which first checks that the editor is still there.
QCoro::Task<> InspirationEditor::leave() {
    // On a copy: the view may be closed while the write is still on its way.
    const std::shared_ptr<InspirationEditorController> controller = controller_;
    auto leaving = controller->leave();
    co_await std::move(leaving);
}

}  // namespace verdane
