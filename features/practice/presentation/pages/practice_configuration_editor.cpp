/*
 * Builds two linked form pages: one edits a list of named items and sends it to the service, the
 * other edits a single item with a Markdown preview. The first opens the second and receives the
 * edited item back as JSON text, which it parses into its list before drawing itself again. State
 * lives in members, and each `render()` rebuilds the rows from them while reusing the same text
 * fields, so a change is made first and rendered after. Saving and discarding are coroutines that
 * the page may not outlive, so they check a guard after waiting and before touching members again.
 * A creation pins its document before it is sent, and the page stays locked while that pin is
 * held.
 */
#include "features/practice/presentation/pages/practice_configuration_editor.h"

#include "core/di/guard.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/platform/settled.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "features/practice/application/practice_hub_actions.h"
#include "features/practice/domain/practice_configuration_rules.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_composer_section.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QUuid>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The most characters an item's learning text holds.
constexpr int kItemMarkdownLimit = 1'000'000;

QString editorNewId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString editorText(const Json& object, const char* key) { return practice_json::textForm(object, key).value_or(QString()); }

// Closes the nearest route showing the editor: the hub shows it as a dialog
// route that hands `value` back, the calendar page pushes it as a page.
void closeEditorRoute(const QWidget* editor, QVariant value) {
    // The walk starts at the editor itself and stops at the first route of either kind, so an
    // outer route stays open when routes are nested. With no route among the parents nothing is
    // closed.
    for (const QWidget* at = editor; at; at = at->parentWidget()) {
        if (qobject_cast<const AppDialogRoute*>(at)) {
            closeAppDialog(editor, std::move(value));
            return;
        }
        // A page route is closed without `value`; whoever pushed it learns of a success through
        // the `saved` callback instead. The cast drops const because `close()` changes the widget.
        if (auto* route = qobject_cast<AppPageRoute*>(const_cast<QWidget*>(at))) {
            route->close();
            return;
        }
    }
}

}  // namespace

PracticeConfigurationEditor::PracticeConfigurationEditor(ProviderContainer& container,
                                                         std::optional<PracticeConfiguration> summary,
                                                         std::optional<PracticeConfigurationVersion> document,
                                                         bool handBack,
                                                         std::function<void(std::optional<PracticeConfigurationAnswer>)> saved,
                                                         QWidget* parent)
    : PracticeColumnPage({.objectName = QStringLiteral("practice-configuration-editor"), .maxWidth = 820}, parent),
      container_(container),
      summary_(std::move(summary)),
      document_(std::move(document)),
      handBack_(handBack),
      saved_(std::move(saved)),
      requestId_(editorNewId()) {
    // The version this edit is based on. `save()` sends it with the document, and it moves forward
    // only after a version conflict. It stays empty for a creation.
    if (summary_) {
        version_ = summary_->version();
    }
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("configuration-name"));
    name_->setMaxLength(150);
    description_ = new QPlainTextEdit;
    description_->setObjectName(QStringLiteral("configuration-description"));
    // Room for two lines of text plus 16 pixels: a line spacing of 18 gives 18 * 2 + 16 = 52.
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 2 + 16);
    if (document_) {
        name_->setText(document_->name());
        description_->setPlainText(document_->description());
        items_ = document_->items();
    } else {
        // Without a document the name starts from a default and the item list is empty, so
        // `save()` refuses until an item is added.
        name_->setText(appFeatureText(this, QStringLiteral("我的日常练习")));
    }
    // Must come last: `render()` places the two fields, which have no parent until then, and reads
    // the items and the lock state.
    render();
}

// A message from the page's own checks wins over a failure of the request. With neither set the
// text is empty.
QString PracticeConfigurationEditor::errorText() const {
    const AppLocalizations texts = AppLocalizations::of(this);
    if (message_) {
        return featureText(texts, *message_);
    }
    return error_ ? featureError(texts, error_) : QString();
}

void PracticeConfigurationEditor::moveItem(int from, int to) {
    if (!editable()) {
        return;
    }
    movePracticeConfigurationItem(items_, from, to);
    render();
}

void PracticeConfigurationEditor::removeItem(int index) {
    // A locked page or an index outside the list leaves the items as they are, without rendering.
    if (editable() && index >= 0 && index < int(items_.size())) {
        items_.erase(items_.begin() + index);
        render();
    }
}

void PracticeConfigurationEditor::putItem(std::optional<int> index, PracticeConfigurationItem item) {
    // An index within the list replaces that item, anything else appends. With three items, index
    // 1 replaces the second, while no index, or index 3, adds a fourth.
    if (index && *index >= 0 && *index < int(items_.size())) {
        items_[size_t(*index)] = std::move(item);
    } else {
        items_.push_back(std::move(item));
    }
    render();
}

QCoro::Task<> PracticeConfigurationEditor::editItem(std::optional<int> index) {
    if (!editable()) {
        co_return;
    }
    const auto self = guardOf(this);
    // A given index must name an existing item, as it is not checked here; the list passes the row
    // of the entry. The item page works on a copy, so leaving it without saving changes nothing
    // here.
    const std::optional<PracticeConfigurationItem> item =
        index ? std::optional(items_[size_t(*index)]) : std::nullopt;
    // The key handed to the item page for building its item; the random part keeps two new items
    // from sharing one.
    const QString fallback = QStringLiteral("item-") + editorNewId();
    auto editing = pushAppPage(this, [item, fallback] { return new PracticeItemEditor(item, fallback); });
    const std::optional<QVariant> result = co_await std::move(editing);
    // There is no result when the page was left without saving, and the guard is empty when this
    // editor was destroyed while the item page was open.
    if (!self || !result) {
        co_return;
    }
    // `PracticeItemEditor::save()` closes with the item as JSON text. Text that does not parse
    // leaves the list unchanged.
    const std::optional<Json> edited = json::parse(result->toString());
    if (edited) {
        self->putItem(index, PracticeConfigurationItem::fromJson(*edited));
    }
}

QCoro::Task<> PracticeConfigurationEditor::save() {
    const auto self = guardOf(this);
    error_ = nullptr;
    message_.reset();
    // A pinned creation skips this check, since what gets sent is the pinned document and not the
    // content of the fields.
    if (!pinned_ && (name_->text().trimmed().isEmpty() || items_.empty())) {
        message_ = QStringLiteral("请填写名称，并添加至少一个条目");
        render();
        co_return;
    }
    const Json document = pinned_ ? pinned_->toJson()
                                  : buildPracticeConfigurationDocument(name_->text(), description_->toPlainText(),
                                                                       items_, document_);
    // Checked before `saving_` is set, so a document that is too large never locks the page by
    // itself and the user can shorten it.
    if (!practiceConfigurationFits(document)) {
        message_ = QStringLiteral("配置超过 2 MiB，请减少内容");
        render();
        co_return;
    }
    // From here `editable()` is false; rendering at once disables the fields, the item controls
    // and the save button, which prevents a second save while this one waits.
    saving_ = true;
    render();
    std::exception_ptr failure;
    std::optional<PracticeConfigurationAnswer> created;
    if (!summary_) {
        // Pinned before sending, not after: if the outcome stays unknown, the next `save()` takes
        // its document from here and goes out under the same `requestId_`.
        pinned_ = PracticeConfigurationVersion::fromJson(document);
        auto creating = settled(createPracticeConfiguration(container_, requestId_, document));
        // `settled` delivers a failure as a value instead of throwing it. Up to the guard check
        // below, the results go into locals only, because the page may be gone once the wait ends.
        Settled<PracticeConfigurationAnswer> answer = co_await std::move(creating);
        failure = answer.error;
        created = std::move(answer.value);
    } else {
        // An edit names the version it builds on, which lets the service refuse it when the
        // configuration has moved on meanwhile.
        auto saving = settled(savePracticeConfiguration(container_, summary_->id(), version_.value_or(0), document));
        const Settled<void> saved = co_await std::move(saving);
        failure = saved.error;
    }
    if (!self) {
        co_return;
    }
    if (!failure) {
        self->saving_ = false;
        self->render();
        if (self->saved_) {
            self->saved_(self->handBack_ ? created : std::nullopt);
        }
        // The callback runs foreign code that may destroy the page, so the guard is tested again
        // before closing.
        if (!self) {
            co_return;
        }
        // A creation that hands back closes with the created configuration as JSON text; other
        // successes close with plain `true`.
        if (!self->summary_ && self->handBack_ && created) {
            closeEditorRoute(self.get(), QString::fromStdString(created->toJson().dump()));
        } else {
            closeEditorRoute(self.get(), true);
        }
        co_return;
    }
    // Other creation failures keep `pinned_`, so the fields remain locked and the save button
    // offers to resend the same request.
    if (!self->summary_ && practiceCreationRefusedForContent(failure)) {
        // Refused for its content: the journal record is gone, so the page may send anew.
        self->pinned_.reset();
        self->requestId_ = editorNewId();
    }
    // Example: this page started from version 3 and the service is at 5. The save fails,
    // `version_` becomes 5, and pressing save again sends the same fields on top of 5.
    if (self->summary_ && practiceFailureHasCode(failure, QStringLiteral("PRACTICE_RESOURCE_VERSION_CONFLICT"))) {
        // The configuration changed elsewhere: the next save goes on top of its current version.
        try {
            auto reading = currentPracticeConfigurationVersion(self->container_, self->summary_->id());
            const std::optional<qint64> current = co_await std::move(reading);
            // This is a second wait, so the guard is needed again. `saving_` is still true
            // throughout it, which keeps the user from saving with the old version while the
            // current one is being read.
            if (self && current) {
                self->version_ = current;
            }
        } catch (const std::exception&) {
            // The conflict stays on screen; the next save tries the same version again.
        }
        if (!self) {
            co_return;
        }
    }
    self->error_ = failure;
    self->saving_ = false;
    self->render();
}

QCoro::Task<> PracticeConfigurationEditor::discardPinned() {
    // Works only on a pinned creation that is not being sent at this moment.
    if (!pinned_ || saving_) {
        co_return;
    }
    const auto self = guardOf(this);
    // Copied before the question is shown, so the text does not depend on the pin afterwards.
    const QString name = pinned_->name();
    auto asking = practiceConfirm(this, appFeatureText(this, QStringLiteral("恢复原请求")),
                                  appInlineText(this, "放弃未确认的创建：", "放棄未確認的建立：", "Discard the unconfirmed creation: ") + name);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    auto reading = practicePendingRequests(self->container_);
    const std::vector<Json> records = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    for (const Json& record : records) {
        // The request id ties the journal record to this page, and the loop ends after the first
        // match. If no record matches, the page is unlocked all the same.
        if (editorText(record, "requestId") == self->requestId_) {
            auto dropping = discardPracticeRequest(self->container_, record);
            co_await std::move(dropping);
            break;
        }
    }
    if (!self) {
        co_return;
    }
    // Dropping the pin makes the page editable again with the text and items it already had. The
    // new id makes the next save a separate request.
    self->pinned_.reset();
    self->requestId_ = editorNewId();
    self->error_ = nullptr;
    self->render();
}

void PracticeConfigurationEditor::render() {
    setTitle(appFeatureText(this, summary_ ? QStringLiteral("编辑配置（创建新版本）") : QStringLiteral("创建条目配置")));
    // The two fields outlive each rebuild, so they are taken out before the rows are cleared and
    // keep their text. Removing a widget from a layout does not change its parent, hence the
    // separate `setParent`.
    for (QWidget* field : {static_cast<QWidget*>(name_), static_cast<QWidget*>(description_)}) {
        if (field->parentWidget()) {
            rows()->removeWidget(field);
            field->setParent(nullptr);
        }
    }
    clearRows();
    const bool canEdit = editable();
    rows()->addWidget(practiceLabel(appFeatureText(this, QStringLiteral("配置名称")), AppTextStyle::labelLarge));
    name_->setEnabled(canEdit);
    rows()->addWidget(name_);
    rows()->addWidget(practiceLengthCounter(this, name_));
    rows()->addWidget(practiceLabel(appFeatureText(this, QStringLiteral("说明")), AppTextStyle::labelLarge));
    description_->setEnabled(canEdit);
    rows()->addWidget(description_);
    if (summary_) {
        rows()->addWidget(practiceColouredLabel(
            this, appFeatureText(this, QStringLiteral("保存会生成新内容版本。已经开始的计划继续使用原条目。")), false));
    }
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("configuration-items"));
    list->setDragDropMode(canEdit ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameShape(QFrame::NoFrame);
    const QPointer<PracticeConfigurationEditor> self(this);
    // Sums the row heights so the list is tall enough to show its rows without scrolling. Hints of
    // 40, 56 and 70 count as 56 + 56 + 70 = 182, and the list gets 186.
    int height = 0;
    for (int i = 0; i < int(items_.size()); ++i) {
        const PracticeConfigurationItem& item = items_[size_t(i)];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("configuration-item-") + item.key());
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->addWidget(practiceLabel(QString::number(i + 1), AppTextStyle::titleMedium));
        auto* texts = new QVBoxLayout;
        texts->addWidget(practiceLabel(item.name(), AppTextStyle::titleSmall));
        texts->addWidget(practiceColouredLabel(this, item.summary(), false));
        line->addLayout(texts, 1);
        QWidget* remove = practiceIconButton(this, practice_glyph::deleteOutline, appFeatureText(this, QStringLiteral("删除条目")),
                                             [self, i] {
                                                 if (self) {
                                                     self->removeItem(i);
                                                 }
                                             },
                                             QStringLiteral("configuration-item-delete"));
        remove->setEnabled(canEdit);
        line->addWidget(remove);
        auto* handle = new QLabel;
        handle->setPixmap(practiceGlyphPixmap(practice_glyph::dragHandle, palette().color(QPalette::Text), 20));
        handle->setCursor(Qt::OpenHandCursor);
        line->addWidget(handle);
        // Constructing the entry with the list appends it, so entry row `i` shows `items_[i]`; the
        // click and move handlers rely on this match.
        auto* entry = new QListWidgetItem(list);
        entry->setSizeHint(QSize(0, std::max(56, row->sizeHint().height())));
        height += entry->sizeHint().height();
        list->setItemWidget(entry, row);
    }
    list->setFixedHeight(height + 4);
    connect(list, &QListWidget::itemActivated, this, [self, list](QListWidgetItem* entry) {
        if (self) {
            // The task handle is dropped and the coroutine runs on by itself, which is why it
            // guards against the page disappearing.
            auto editing = self->editItem(list->row(entry));
            Q_UNUSED(editing);
        }
    });
    connect(list, &QListWidget::itemClicked, this, [self, list](QListWidgetItem* entry) {
        if (self) {
            auto editing = self->editItem(list->row(entry));
            Q_UNUSED(editing);
        }
    });
    // Qt reports the target as the row before which the item lands, counted before the move:
    // dragging the first of three items to the end gives `start` 0 and `row` 3.
    connect(list->model(), &QAbstractItemModel::rowsMoved, this,
            [self](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                if (self) {
                    // Queued because `moveItem()` renders and so clears the very list whose model
                    // is still sending this signal. The page may vanish before the queued call
                    // runs, hence the second check.
                    QMetaObject::invokeMethod(self, [self, start, row] {
                        if (self) {
                            self->moveItem(start, row);
                        }
                    }, Qt::QueuedConnection);
                }
            });
    rows()->addWidget(list);
    if (message_ || error_) {
        rows()->addWidget(practiceColouredLabel(this, errorText(), true, QStringLiteral("configuration-error")));
    }
    auto* buttons = new QWidget;
    const bool sideBySide = width() >= 400;
    auto* buttonRow = new QBoxLayout(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(sideBySide ? 12 : 8);
    auto* add = practiceActionButton(this, appFeatureText(this, QStringLiteral("添加条目")), false, practice_glyph::add,
                                     QStringLiteral("configuration-add-item"));
    // A configuration takes up to 1000 items through this button: at 999 one more can be added, at
    // 1000 it is disabled.
    add->setEnabled(canEdit && items_.size() < 1000);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self) {
            auto editing = self->editItem(std::nullopt);
            Q_UNUSED(editing);
        }
    });
    // `saving_` is tested first because both states hold while a creation is being sent.
    const QString saveText = saving_   ? appFeatureText(this, QStringLiteral("正在保存…"))
                             : pinned_ ? appFeatureText(this, QStringLiteral("重试原请求"))
                                       : appFeatureText(this, QStringLiteral("保存配置"));
    auto* save = practiceActionButton(this, saveText, true, std::nullopt, QStringLiteral("configuration-save"));
    // Unlike the fields, this button stays enabled while a creation is pinned, as resending is one
    // of the two ways out of that state; discarding is the other.
    save->setEnabled(!saving_);
    connect(save, &QPushButton::clicked, this, [self] {
        if (self) {
            auto saving = self->save();
            Q_UNUSED(saving);
        }
    });
    buttonRow->addWidget(add, 1);
    buttonRow->addWidget(save, 1);
    rows()->addWidget(buttons);
    if (pinned_ && !saving_) {
        auto* discard = practiceTextButton(appFeatureText(this, QStringLiteral("恢复原请求")),
                                           QStringLiteral("configuration-discard-pinned"));
        connect(discard, &QPushButton::clicked, this, [self] {
            if (self) {
                auto discarding = self->discardPinned();
                Q_UNUSED(discarding);
            }
        });
        rows()->addWidget(discard, 0, Qt::AlignLeft);
    }
    rows()->addStretch(1);
}

PracticeItemEditor::PracticeItemEditor(std::optional<PracticeConfigurationItem> item, QString fallbackKey,
                                       QWidget* parent)
    : PracticeColumnPage({.objectName = QStringLiteral("practice-item-editor"), .maxWidth = 820,
                          .padding = QMargins(20, 20, 20, 20)},
                         parent),
      item_(std::move(item)),
      fallbackKey_(std::move(fallbackKey)) {
    name_ = new QLineEdit(item_ ? item_->name() : QString());
    name_->setObjectName(QStringLiteral("item-name"));
    name_->setMaxLength(150);
    summary_ = new QLineEdit(item_ ? item_->summary() : QString());
    summary_->setObjectName(QStringLiteral("item-summary"));
    summary_->setMaxLength(20000);
    markdown_ = new QPlainTextEdit(item_ ? item_->markdown() : QString());
    markdown_->setObjectName(QStringLiteral("item-markdown"));
    // Connected after the field received its starting text, so loading an item does not trigger
    // it.
    connect(markdown_, &QPlainTextEdit::textChanged, this, [this] {
        // Qt counts the closing paragraph separator as a character, so an empty document reports
        // 1; subtracting it gives the length of the text.
        if (markdown_->document()->characterCount() - 1 > kItemMarkdownLimit) {
            // Typed or pasted past the limit: the text keeps its first characters.
            const QSignalBlocker blocker(markdown_);
            // Signals are blocked here because `setPlainText` would otherwise enter this handler
            // again. It also puts the cursor at the start, so the next line moves it to the end.
            markdown_->setPlainText(markdown_->toPlainText().left(kItemMarkdownLimit));
            markdown_->moveCursor(QTextCursor::End);
        }
        showPreview();
    });
    render();
}

bool PracticeItemEditor::wideMode() const { return AppAdaptiveLayout::isExpandedLandscape(this) && width() >= 1000; }

void PracticeItemEditor::resizeEvent(QResizeEvent* event) {
    PracticeColumnPage::resizeEvent(event);
    // `wide_` holds the mode last drawn, so resizing rebuilds the page only when the mode flips.
    // In expanded landscape, going from 990 to 1010 renders once, and from 1010 to 1100 not at
    // all.
    if (wideMode() != wide_) {
        render();
    }
}

void PracticeItemEditor::showPreview() {
    if (!previewHolder_) {
        return;
    }
    QLayout* holder = previewHolder_->layout();
    // A taken layout item belongs to the caller and does not own its widget, so both are deleted,
    // the widget first while the item can still name it.
    while (QLayoutItem* item = holder->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* rendered = new AppDocumentMarkdown(markdown_->toPlainText(), false);
    rendered->setObjectName(QStringLiteral("item-markdown-preview"));
    holder->addWidget(rendered);
}

void PracticeItemEditor::save() {
    const std::optional<PracticeConfigurationItem> item = practiceConfigurationItemFromEditor(
        item_, fallbackKey_, name_->text(), summary_->text(), markdown_->toPlainText());
    if (!item) {
        // The fields keep what was typed, since `render()` reuses them; only the error line is
        // added.
        error_ = appFeatureText(this, QStringLiteral("名称和学习正文均须填写"));
        render();
        return;
    }
    // The JSON text is the result that `PracticeConfigurationEditor::editItem()` waits for and
    // parses.
    closeAppDialog(this, QString::fromStdString(item->toJson().dump()));
}

void PracticeItemEditor::render() {
    // Stored before anything is built, because the width, the toggle and the placing of the
    // preview below all follow this one value.
    wide_ = wideMode();
    setContentMaxWidth(wide_ ? 1180 : 820);
    setTitle(appFeatureText(this, QStringLiteral("编辑条目")));
    for (QWidget* field : {static_cast<QWidget*>(name_), static_cast<QWidget*>(summary_), static_cast<QWidget*>(markdown_)}) {
        if (field->parentWidget()) {
            // These fields sit in the nested form, not directly in the page's rows, so they are
            // removed through their parent's layout.
            field->parentWidget()->layout()->removeWidget(field);
            field->setParent(nullptr);
        }
    }
    clearRows();
    // The old holder goes with the cleared rows; resetting the pointer makes `showPreview()` do
    // nothing until a new one exists.
    previewHolder_ = nullptr;
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->addStretch(1);
    if (!wide_) {
        auto* toggle = practiceTextButton(appFeatureText(this, preview_ ? QStringLiteral("编辑") : QStringLiteral("预览")),
                                          QStringLiteral("item-preview-toggle"));
        connect(toggle, &QPushButton::clicked, this, [this] {
            // The choice is kept while the page is wide, where it has no effect, and applies again
            // once the page is narrow.
            preview_ = !preview_;
            render();
        });
        actionRow->addWidget(toggle);
    }
    auto* save = practiceActionButton(this, appFeatureText(this, QStringLiteral("保存")), true, std::nullopt,
                                      QStringLiteral("item-save"));
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    actionRow->addWidget(save);
    rows()->addWidget(actions);

    auto* form = new QWidget;
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(practiceLabel(appFeatureText(this, QStringLiteral("条目名称")), AppTextStyle::labelLarge));
    fields->addWidget(name_);
    fields->addWidget(practiceLabel(appFeatureText(this, QStringLiteral("简短说明")), AppTextStyle::labelLarge));
    fields->addWidget(summary_);
    fields->addWidget(practiceLabel(appFeatureText(this, QStringLiteral("学习正文（Markdown）")), AppTextStyle::labelLarge));
    markdown_->setMinimumHeight(markdown_->fontMetrics().lineSpacing() * (wide_ ? 10 : 15));
    fields->addWidget(markdown_);
    const bool previewInPlace = preview_ && !wide_;
    // Set both ways on each render because the same field is reused and may still be hidden from
    // an earlier preview. It comes after `addWidget`, since showing a widget without a parent
    // would open it as a window.
    markdown_->setVisible(!previewInPlace);
    if (previewInPlace) {
        previewHolder_ = new QWidget;
        fields->addWidget(previewHolder_);
    }
    if (!error_.isEmpty()) {
        fields->addWidget(practiceColouredLabel(this, error_, true, QStringLiteral("item-error")));
    }
    fields->addStretch(1);
    if (wide_) {
        // The form on the left half, the live preview on the right.
        auto* halves = new QWidget;
        auto* row = new QHBoxLayout(halves);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addWidget(form, 1);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::VLine);
        divider->setObjectName(QStringLiteral("item-preview-divider"));
        row->addWidget(divider);
        auto* side = new QWidget;
        auto* sideColumn = new QVBoxLayout(side);
        sideColumn->setContentsMargins(0, 0, 0, 0);
        sideColumn->setSpacing(16);
        sideColumn->addWidget(practiceLabel(appFeatureText(this, QStringLiteral("预览")), AppTextStyle::titleMedium));
        previewHolder_ = new QWidget;
        sideColumn->addWidget(previewHolder_);
        sideColumn->addStretch(1);
        row->addWidget(side, 1);
        rows()->addWidget(halves);
    } else {
        rows()->addWidget(form);
    }
    // A holder exists in the wide layout and in the narrow preview, not while editing in the
    // narrow one. Its layout must be in place before `showPreview()`, which fills it.
    if (previewHolder_) {
        auto* holder = new QVBoxLayout(previewHolder_);
        holder->setContentsMargins(0, 0, 0, 0);
        showPreview();
    }
    rows()->addStretch(1);
}

}  // namespace verdane
