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
#include "features/inspirations/application/inspiration_page_actions.h"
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
#include <QRegularExpression>
#include <QTextCursor>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <stdexcept>

namespace verdane {
namespace {

constexpr char32_t copyGlyph = 0xE14D;        // content_copy
constexpr char32_t checkGlyph = 0xE5CA;       // check
constexpr char32_t visibilityGlyph = 0xE8F4;  // visibility

QString draftText(const Json& draft, const char* key) {
    const auto found = draft.find(key);
    return found != draft.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

// The last write of an editor that is going away: it runs on copies and outlives the view.
QCoro::Task<> writeLeftDraft(std::shared_ptr<InspirationPageActions> actions, QString content, QString localId,
                             std::optional<InspirationRecord> record, QStringList tagIds, QString title) {
    try {
        auto saving = actions->saveDraft(content, localId, record, tagIds, title);
        co_await std::move(saving);
    } catch (const std::exception& error) {
        qCWarning(lcFeatures) << "The inspiration draft could not be written on leaving:" << error.what();
    } catch (...) {
        qCWarning(lcFeatures) << "The inspiration draft could not be written on leaving";
    }
}

}  // namespace

QString inspirationFormatContent(const QString& content) {
    QStringList lines = content.split(QLatin1Char('\n'));
    static const QRegularExpression trailing(QStringLiteral("[ \\t]+$"));
    QStringList kept;
    bool previousBlank = false;
    for (QString line : lines) {
        line.remove(trailing);
        const bool blank = line.isEmpty();
        if (blank && previousBlank) {
            continue;
        }
        kept << line;
        previousBlank = blank;
    }
    return kept.join(QLatin1Char('\n')).trimmed();
}

InspirationEditor::InspirationEditor(ProviderContainer& container, std::optional<QString> localId,
                                     std::optional<QString> serverId, QWidget* parent,
                                     std::shared_ptr<OneShotTimers> timers)
    : QWidget(parent),
      container_(&container),
      actions_(InspirationPageActions::of(container)),
      timers_(std::move(timers)),
      localId_(localId.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces))),
      serverId_(std::move(serverId)) {
    setObjectName(QStringLiteral("inspiration-editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* headingRow = new QHBoxLayout;
    heading_ = new QLabel;
    heading_->setObjectName(QStringLiteral("inspiration-editor-heading"));
    heading_->setProperty("editsExisting", bool(localId || serverId_));
    setAppTextStyle(heading_, AppTextStyle::headlineSmall);
    headingRow->addWidget(heading_, 1);
    copy_ = new QToolButton;
    copy_->setObjectName(QStringLiteral("inspiration-copy-text"));
    copy_->setAutoRaise(true);
    copy_->setEnabled(false);
    connect(copy_, &QToolButton::clicked, this, [this] { copyText(); });
    headingRow->addWidget(copy_);
    column->addLayout(headingRow);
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
    static const FormatButton buttons[] = {{"markdownHeading", "H", "## ", InspirationFormatKind::linePrefix},
                                           {"markdownBold", "B", "**", InspirationFormatKind::wrap},
                                           {"markdownItalic", "I", "*", InspirationFormatKind::wrap},
                                           {"markdownBullets", "•", "- ", InspirationFormatKind::linePrefix}};
    for (const FormatButton& button : buttons) {
        auto* format = new QToolButton;
        format->setObjectName(QStringLiteral("inspiration-format:") + QLatin1String(button.tooltip));
        format->setText(QString::fromUtf8(button.glyph));
        format->setProperty("textKey", QString::fromLatin1(button.tooltip));
        format->setAutoRaise(true);
        connect(format, &QToolButton::clicked, this,
                [this, button] { formatContent(QString::fromUtf8(button.marker), button.kind); });
        formatButtons_ << format;
        formatRow->addWidget(format);
    }
    preview_ = new QPushButton(inspirationGlyph(this, visibilityGlyph, 18), QString());
    preview_->setObjectName(QStringLiteral("inspiration-preview-markdown"));
    preview_->setFlat(true);
    preview_->setEnabled(false);
    connect(preview_, &QPushButton::clicked, this, [this] { preview().then([] {}); });
    formatRow->addStretch();
    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("inspiration-content-counter"));
    setAppTextStyle(counter_, AppTextStyle::bodySmall);
    formatRow->addWidget(counter_);
    column->addLayout(formatRow);
    // The preview stands on a line of its own, so a narrow dialog keeps the formatting row whole.
    column->addWidget(preview_, 0, Qt::AlignLeft);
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
    tags_ = new InspirationTagPicker({}, {}, false, std::nullopt, [this](QStringList next) {
        tagIds_ = next;
        tags_->setSelection(availableTags_, next);
        refreshCounter();
        changed();
    });
    tagsRow->addWidget(tags_, 1);
    manageTags_ = new QToolButton;
    manageTags_->setObjectName(QStringLiteral("inspiration-editor-manage-tags"));
    manageTags_->setIcon(inspirationIcon(this, "bookmark", 18));
    manageTags_->setAutoRaise(true);
    connect(manageTags_, &QToolButton::clicked, this, [this] { manageTags().then([] {}); });
    tagsHeadingRow->addWidget(manageTags_);
    column->addLayout(tagsRow);
    tagLimit_ = smallText("inspiration-tag-limit");
    draftHint_ = smallText("inspiration-draft-hint");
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
    connect(reviewButton_, &QPushButton::clicked, this, [this] { review().then([] {}); });
    actionsRow->addWidget(reviewButton_);
    actionsRow->addStretch();
    close_ = new QPushButton;
    close_->setObjectName(QStringLiteral("inspiration-editor-close"));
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
    connect(save_, &QPushButton::clicked, this, [this] { submit().then([] {}); });
    actionsRow->addWidget(save_);
    column->addLayout(actionsRow);
    showState(syncState_);
    connect(title_, &QLineEdit::textEdited, this, &InspirationEditor::changed);
    connect(title_, &QLineEdit::textChanged, this, [this] { refreshCounter(); });
    connect(content_, &QPlainTextEdit::textChanged, this, [this] {
        refreshCounter();
        if (loaded_) {
            changed();
        }
    });
    if (actions_) {
        actions_->watchDrafts(this, [this] {
            if (syncState_ == QLatin1String("queued")) {
                open().then([] {});
            }
        });
        open().then([] {});
    }
}

InspirationEditor::~InspirationEditor() {
    // A change not yet written goes to the draft after the editor is gone.
    if (dirty_ && actions_ && syncState_ == QLatin1String("draft")) {
        auto writing = writeLeftDraft(actions_, content_->toPlainText(), localId_, record_, tagIds_, title_->text());
        Q_UNUSED(writing);
    }
}

void InspirationEditor::showError(std::exception_ptr error) {
    failure_ = std::move(error);
    const auto old = failurePanel_->findChildren<OperationErrorPanel*>(Qt::FindDirectChildrenOnly);
    for (OperationErrorPanel* panel : old) {
        panel->deleteLater();
    }
    if (!failure_) {
        failurePanel_->hide();
        return;
    }
    // Until the draft is shown the editor stays locked, and only a retry of the load helps.
    auto* panel = new OperationErrorPanel(failure_, loaded_ ? std::function<void()>() : [this] {
        showError(nullptr);
        open().then([] {});
    });
    failurePanel_->layout()->addWidget(panel);
    failurePanel_->show();
}

bool InspirationEditor::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The texts follow the window's language, which the editor learns once it is placed in it.
    if (event->type() == QEvent::LocaleChange) {
        applyTexts();
        if (failure_) {
            showError(failure_);
        }
    }
    return handled;
}

void InspirationEditor::applyTexts() {
    heading_->setText(inspirationText(
        this, heading_->property("editsExisting").toBool() ? QStringLiteral("editIdea") : QStringLiteral("newIdea")));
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
    status_->setText(syncState_ == QLatin1String("queued")   ? inspirationText(this, QStringLiteral("autoSyncHint"))
                     : syncState_ == QLatin1String("review") ? inspirationText(this, QStringLiteral("rejected"))
                                                             : QString());
    status_->setVisible(!status_->text().isEmpty());
    refreshCounter();
}

void InspirationEditor::copyText() {
    const QString title = title_->text();
    const QString content = content_->toPlainText();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        showError(std::make_exception_ptr(std::runtime_error("The clipboard is not available")));
        return;
    }
    clipboard->setText(title.isEmpty() ? content : title + QStringLiteral("\n\n") + content);
    copied_ = true;
    applyTexts();
}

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
        connect(back, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, QVariant()); });
        return dialog;
    });
    co_await std::move(showing);
}

void InspirationEditor::showState(const QString& state) {
    syncState_ = state;
    // Locked until the draft is shown, and while a save waits for the sync or was refused.
    const bool editable = state == QLatin1String("draft") && loaded_;
    title_->setReadOnly(!editable);
    content_->setReadOnly(!editable);
    tags_->setEnabled(editable);
    manageTags_->setEnabled(editable);
    for (QToolButton* format : formatButtons_) {
        format->setEnabled(editable);
    }
    save_->setEnabled(editable);
    reviewButton_->setVisible(state == QLatin1String("review"));
    applyTexts();
}

QCoro::Task<> InspirationEditor::open() {
    const auto self = guardOf(this);
    const std::shared_ptr<InspirationPageActions> actions = actions_;
    const std::optional<QString> serverId = serverId_;
    try {
        auto readingTags = actions->tags(true);
        std::vector<InspirationTag> tags = co_await std::move(readingTags);
        if (!self) {
            co_return;
        }
        std::optional<Json> draft;
        if (serverId) {
            auto readingRecord = actions->record(*serverId, true);
            std::optional<InspirationRecord> record;
            try {
                record = co_await std::move(readingRecord);
            } catch (...) {
            }
            if (!self) {
                co_return;
            }
            if (!record) {
                auto loading = actions->record(*serverId, false);
                record = co_await std::move(loading);
            }
            if (!self) {
                co_return;
            }
            record_ = record;
            auto findingDraft = actions->draftOf(*serverId);
            draft = co_await std::move(findingDraft);
            if (!self) {
                co_return;
            }
            if (draft) {
                localId_ = draftText(*draft, "localId");
            }
        } else {
            auto readingDraft = actions->draftWithState(localId_);
            draft = co_await std::move(readingDraft);
        }
        if (!self) {
            co_return;
        }
        loaded_ = false;
        QStringList tagIds;
        if (draft) {
            title_->setText(draftText(*draft, "title"));
            content_->setPlainText(draftText(*draft, "content"));
            for (const Json& id : draft->value("tagIds", Json::array())) {
                tagIds << json::toQt(id.get<std::string>());
            }
            showState(draftText(*draft, "syncState").isEmpty() ? QStringLiteral("draft")
                                                               : draftText(*draft, "syncState"));
        } else if (record_) {
            title_->setText(record_->title().value_or(QString()));
            content_->setPlainText(record_->content().value_or(QString()));
            for (const InspirationTag& tag : record_->tags()) {
                tagIds << tag.id();
            }
            showState(QStringLiteral("draft"));
        } else {
            showState(QStringLiteral("draft"));
        }
        tagIds_ = tagIds;
        availableTags_ = tags;
        tags_->setSelection(tags, tagIds);
        auto readingLimits = actions->cachedMetadata();
        std::optional<InspirationMetadata> metadata = co_await std::move(readingLimits);
        if (!self) {
            co_return;
        }
        metadata_ = std::move(metadata);
        loaded_ = true;
        showState(syncState_);
    } catch (...) {
        // The editor stays locked: only the error panel's retry of the load unlocks it.
        if (self) {
            loaded_ = false;
            showError(std::current_exception());
            showState(syncState_);
        }
        co_return;
    }
    // The live limits and tags replace the cached ones; without a connection the cached ones stay.
    try {
        auto readingMetadata = actions->metadata();
        InspirationMetadata metadata = co_await std::move(readingMetadata);
        auto readingTags = actions->tags(false);
        std::vector<InspirationTag> tags = co_await std::move(readingTags);
        if (!self) {
            co_return;
        }
        metadata_ = std::move(metadata);
        availableTags_ = std::move(tags);
        tags_->setSelection(availableTags_, tagIds_);
        refreshCounter();
    } catch (const std::exception& error) {
        qCDebug(lcFeatures) << "The inspiration editor keeps its cached limits and tags:" << error.what();
    }
}

void InspirationEditor::changed() {
    if (syncState_ != QLatin1String("draft")) {
        return;
    }
    if (copied_) {
        copied_ = false;
        applyTexts();
    }
    dirty_ = true;
    autosave_ = timers_->start(std::chrono::milliseconds(300), [this] { writeDraft().then([] {}); });
}

QCoro::Task<> InspirationEditor::writeDraft() {
    if (!actions_ || !dirty_) {
        co_return;
    }
    const auto self = guardOf(this);
    dirty_ = false;
    try {
        auto saving = actions_->saveDraft(content_->toPlainText(), localId_, record_, tagIds_, title_->text());
        co_await std::move(saving);
    } catch (...) {
        if (self) {
            dirty_ = true;
            showError(std::current_exception());
        }
    }
}

QCoro::Task<> InspirationEditor::submit() {
    if (!actions_) {
        co_return;
    }
    const auto self = guardOf(this);
    if (const std::optional<QString> problem = validation()) {
        error_->setText(*problem);
        error_->setVisible(true);
        co_return;
    }
    autosave_.reset();
    const QString content = inspirationFormatContent(content_->toPlainText());
    content_->setPlainText(content);
    dirty_ = false;
    save_->setEnabled(false);
    try {
        auto saving = actions_->saveDraft(content, localId_, record_, tagIds_, title_->text().trimmed());
        co_await std::move(saving);
        if (!self) {
            co_return;
        }
        auto queueing = actions_->queueDraft(localId_);
        co_await std::move(queueing);
        if (!self) {
            co_return;
        }
        showState(QStringLiteral("queued"));
        Q_EMIT finished();
    } catch (...) {
        if (self) {
            save_->setEnabled(true);
            showError(std::current_exception());
        }
    }
}

QCoro::Task<> InspirationEditor::review() {
    if (reviewing_) {
        co_return;
    }
    reviewing_ = true;
    reviewButton_->setEnabled(false);
    const auto self = guardOf(this);
    const std::shared_ptr<InspirationPageActions> actions = actions_;
    const QString localId = localId_;
    try {
        auto readingDraft = actions->draft(localId);
        const std::optional<Json> draft = co_await std::move(readingDraft);
        std::optional<InspirationRecord> latest;
        const QString serverId = draft ? draftText(*draft, "serverId") : QString();
        if (!serverId.isEmpty()) {
            auto loading = actions->record(serverId, false);
            latest = co_await std::move(loading);
        }
        auto readingTags = actions->tags(false);
        std::vector<InspirationTag> tags = co_await std::move(readingTags);
        if (!self) {
            co_return;
        }
        const QString typed = draft ? draftText(*draft, "content") : content_->toPlainText();
        auto asking = confirmInspiration(
            this, {.title = inspirationText(this, QStringLiteral("reviewLatest")),
                   .text = inspirationText(this, QStringLiteral("reviewDraftExplanation")),
                   .yes = inspirationText(this, QStringLiteral("edit")),
                   .more = [typed, latest] { return inspirationReviewComparison(typed, latest); },
                   .width = 560});
        const bool yes = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        if (yes) {
            auto unlocking = actions->unlockRejectedDraft(localId, latest);
            co_await std::move(unlocking);
            if (!self) {
                co_return;
            }
            record_ = latest;
            availableTags_ = std::move(tags);
            tags_->setSelection(availableTags_, tagIds_);
            error_->hide();
            showError(nullptr);
        }
    } catch (...) {
        if (self) {
            showError(std::current_exception());
        }
    }
    if (!self) {
        co_return;
    }
    reviewing_ = false;
    reviewButton_->setEnabled(true);
    // The journal decides what the editor is now: unlocked after an edit, still refused after a cancel.
    auto rereading = actions->draftWithState(localId);
    try {
        const std::optional<Json> now = co_await std::move(rereading);
        if (self && now) {
            const QString state = draftText(*now, "syncState");
            showState(state.isEmpty() ? QStringLiteral("draft") : state);
        }
    } catch (...) {
        if (self) {
            showError(std::current_exception());
        }
    }
}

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

qint64 InspirationEditor::contentLimit() const { return metadata_ ? metadata_->contentLimit() : 5000; }

void InspirationEditor::refreshCounter() {
    const QString content = content_->toPlainText();
    const QString limit = QString::number(contentLimit());
    counter_->setText(inspirationText(this, QStringLiteral("characterCount"),
                                      {QString::number(inspirationCodePoints(content)), limit}));
    copy_->setEnabled(loaded_ && !(title_->text().isEmpty() && content.isEmpty()));
    preview_->setEnabled(!content.trimmed().isEmpty());
    // A record stored under a higher limit may keep its text as it is.
    const bool legacy = record_ && record_->content() == content && inspirationCodePoints(content) > contentLimit();
    legacyLimit_->setText(inspirationText(this, QStringLiteral("legacyIdeaLimit"), {limit}));
    legacyLimit_->setVisible(legacy);
    capacityUnknown_->setText(inspirationText(this, QStringLiteral("capacityUnknown"), {limit}));
    capacityUnknown_->setVisible(!metadata_);
    const qint64 tagLimit = metadata_ ? metadata_->tagLimit() : 0;
    tagLimit_->setText(inspirationText(this, QStringLiteral("tagLimit"), {QString::number(tagLimit)}));
    tagLimit_->setVisible(metadata_ && tagIds_.size() >= tagLimit);
}

std::optional<QString> InspirationEditor::validation() const {
    const QString content = content_->toPlainText();
    if (content.trimmed().isEmpty()) {
        return inspirationText(this, QStringLiteral("requiredText"));
    }
    // A record stored under a higher limit may keep its unchanged text.
    const bool unchangedLegacy = record_ && record_->content() == content;
    if (inspirationCodePoints(content) > contentLimit() && !unchangedLegacy) {
        return inspirationText(this, QStringLiteral("tooLong"), {QString::number(contentLimit())});
    }
    if (!metadata_) {
        return std::nullopt;
    }
    if (inspirationCodePoints(title_->text().trimmed()) > metadata_->titleLimit()) {
        return inspirationText(this, QStringLiteral("titleTooLong"), {QString::number(metadata_->titleLimit())});
    }
    if (tagIds_.size() > metadata_->tagLimit()) {
        return inspirationText(this, QStringLiteral("tagLimit"), {QString::number(metadata_->tagLimit())});
    }
    return std::nullopt;
}

void InspirationEditor::formatContent(const QString& marker, InspirationFormatKind kind) {
    if (syncState_ != QLatin1String("draft") || !loaded_) {
        return;
    }
    QTextCursor cursor = content_->textCursor();
    const InspirationFormatted formatted = inspirationFormatMarkdown(
        content_->toPlainText(), cursor.selectionStart(), cursor.selectionEnd(), marker, kind);
    content_->setPlainText(formatted.text);
    cursor = content_->textCursor();
    cursor.setPosition(formatted.selectionStart);
    cursor.setPosition(formatted.selectionEnd, QTextCursor::KeepAnchor);
    content_->setTextCursor(cursor);
    content_->setFocus();
}

QCoro::Task<> InspirationEditor::manageTags() {
    const auto self = guardOf(this);
    const std::shared_ptr<InspirationPageActions> actions = actions_;
    auto writing = writeDraft();
    co_await std::move(writing);
    if (!self) {
        co_return;
    }
    ProviderContainer* container = container_;
    auto managing = showInspirationTags(this, *container);
    co_await std::move(managing);
    if (!self) {
        co_return;
    }
    try {
        auto reading = actions->tags(false);
        std::vector<InspirationTag> tags = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        // Tags deleted in the manager stay chosen and show as unavailable until removed.
        availableTags_ = std::move(tags);
        tags_->setSelection(availableTags_, tagIds_);
    } catch (...) {
        if (self) {
            showError(std::current_exception());
        }
    }
}

QCoro::Task<> InspirationEditor::leave() {
    autosave_.reset();
    if (dirty_ && actions_ && syncState_ == QLatin1String("draft") &&
        !(content_->toPlainText().trimmed().isEmpty() && title_->text().trimmed().isEmpty())) {
        dirty_ = false;
        auto writing = writeLeftDraft(actions_, content_->toPlainText(), localId_, record_, tagIds_, title_->text());
        co_await std::move(writing);
    }
}

}  // namespace verdane
