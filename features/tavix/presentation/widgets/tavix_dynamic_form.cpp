/*
 * Runs an editable form described by a schema: it holds the answers, builds the inputs, validates
 * and reports drafts. What is typed into text and number fields lives in texts_, other answers in
 * answers_, and currentDraftAnswers() merges the two. initialize() fills both and calls build(),
 * which creates all widgets anew; refresh() then only updates cards, progress and error lines in
 * place. An edit writes to its store and goes through notifyChanged(), which drops outdated server
 * issues, refreshes and hands the draft to onChanged.
 */
#include "features/tavix/presentation/widgets/tavix_dynamic_form.h"

#include "core/di/guard.h"
#include "core/widgets/diagnostics/error_details_button.h"
#include "core/json/json_text.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/tavix/domain/tavix_texts.h"
#include "features/tavix/presentation/widgets/form_goal_field.h"
#include "features/tavix/presentation/widgets/tavix_form_controls.h"
#include "features/tavix/presentation/widgets/tavix_long_text_editor.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QApplication>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

std::string tavixKey(const QString& key) { return json::toStd(key); }

QString tavixStarred(const TavixFormField& field) {
    return field.required ? field.label + QStringLiteral(" *") : field.label;
}

// A multi-line input that grows with its text from `lines` lines.
class TavixGrowingTextEdit : public QPlainTextEdit {
public:
    // The scroll bar is off and the vertical policy fixed, so the height comes from sizeHint()
    // alone; each text change has to tell the layout to ask for it again.
    TavixGrowingTextEdit(QString text, int lines, QWidget* parent) : QPlainTextEdit(std::move(text), parent), lines_(lines) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override {
        // A plain text document measures its height in lines, not pixels. With lines_ at 5, a text
        // of 3 lines shows 5, and one of 7 lines shows 8, leaving one spare line.
        const int shown = std::max(lines_, int(document()->size().height()) + 1);
        const QMargins margins = contentsMargins();
        return {QPlainTextEdit::sizeHint().width(),
                fontMetrics().lineSpacing() * shown + margins.top() + margins.bottom() + 30};
    }

private:
    int lines_;
};

// A choice field's answer in the shape its validation and its controls read:
// a list of texts for several choices, a flag for yes/no, else one text.
Json choiceValue(const TavixAnswers& answers, const TavixFormField& field) {
    const Json& stored = tavix_json::at(answers, tavixKey(field.fieldKey));
    // Several choices always come out as a list: null gives [], a single stored "a" gives ["a"],
    // and list entries are turned into texts so they compare equal to option values.
    if (field.type == tavix_field_type::multipleChoice) {
        Json list = Json::array();
        if (stored.is_array()) {
            for (const Json& each : stored) {
                list.push_back(json::toStd(json::textForm(each)));
            }
        } else if (!stored.is_null()) {
            list.push_back(json::toStd(json::textForm(stored)));
        }
        return list;
    }
    // Null is kept apart from false, so an unanswered yes/no field does not look like a "no".
    if (stored.is_null()) {
        return Json();
    }
    // A list stored for a single choice counts by its first entry: ["b", "c"] reads as "b".
    const QString single = stored.is_array() && !stored.empty() ? json::textForm(stored.front()) : json::textForm(stored);
    if (field.type == tavix_field_type::boolean) {
        return single == u"true";
    }
    return json::toStd(single);
}

}  // namespace

// Initial answers that are no object are replaced by an empty one, so later lookups by key have an
// object to work on. They are kept for resetAnswers() without an argument.
TavixDynamicForm::TavixDynamicForm(TavixFormSchema schema, TavixAnswers initialAnswers, TavixDynamicFormOptions options,
                                   QWidget* parent)
    : QWidget(parent),
      schema_(std::move(schema)),
      initialAnswers_(initialAnswers.is_object() ? std::move(initialAnswers) : Json::object()),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("tavix-dynamic-form"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    initialize(std::nullopt);
}

TavixDynamicForm::~TavixDynamicForm() = default;

void TavixDynamicForm::setSchema(TavixFormSchema schema) {
    // With an equal fingerprint the widgets, typed texts, errors and collapsed sections all stay,
    // and only the stored schema is exchanged.
    if (tavixSchemaFingerprint(schema) == fingerprint_) {
        schema_ = std::move(schema);
        return;
    }
    // Carried over from the old schema's fields, sanitised again against the new one.
    const TavixAnswers draft = currentDraftAnswers();
    // The draft must be taken before this line, because currentDraftAnswers() walks the fields of
    // schema_ to merge the typed texts.
    schema_ = std::move(schema);
    initialize(draft);
}

// Controls receive the enabled state when they are made, so a change needs a rebuild. Answers,
// collapsed sections and errors live in members that build() does not clear, and survive it.
void TavixDynamicForm::setFormEnabled(bool enabled) {
    if (options_.enabled == enabled) {
        return;
    }
    options_.enabled = enabled;
    build();
}

void TavixDynamicForm::resetAnswers(std::optional<TavixAnswers> answers) { initialize(std::move(answers)); }

// Starts the form over: clears the answers, errors and collapsed sections, loads the given answers
// or the initial ones, and rebuilds the view.
void TavixDynamicForm::initialize(std::optional<TavixAnswers> answers) {
    texts_.clear();
    answers_ = Json::object();
    collapsedSections_.clear();
    showErrors_ = false;
    serverIssues_.clear();
    serverIssueAnswers_.clear();
    serverIssueErrors_.clear();
    // Answers that are absent or no object fall back to the initial ones.
    const TavixAnswers source = answers && answers->is_object() ? *answers : initialAnswers_;
    if (schema_.isUsable()) {
        schemaGrouped_ = schema_.schemaVersion() == 2;
        for (const TavixFormField& field : schema_.fields()) {
            const std::string key = tavixKey(field.fieldKey);
            // A value the sanitiser refuses is left out, so the field starts unanswered.
            if (source.contains(key)) {
                if (auto value = sanitizeTavixInitialAnswer(field, source.at(key))) {
                    answers_[key] = std::move(*value);
                }
            }
            // Each text and number field gets an entry, even an empty one: having an entry is how
            // currentDraftAnswers() and the large editor's callback recognise such a field.
            if (tavix_field_type::isText(field.type) || tavix_field_type::isNumber(field.type)) {
                const Json& value = tavix_json::at(answers_, key);
                texts_.insert(field.fieldKey, value.is_null() ? QString() : json::textForm(value));
            }
        }
    } else {
        // Without a usable schema nothing can be checked against fields, so the answers are kept
        // whole and currentDraftAnswers() returns them unchanged.
        answers_ = source;
    }
    // buildField() stamps this number on its rows. A rebuild from setFormEnabled() keeps it, while
    // new answers or a new schema raise it.
    ++generation_;
    fingerprint_ = tavixSchemaFingerprint(schema_);
    build();
}

// Merges texts_ over a copy of answers_. A non-empty text replaces the stored answer as a string,
// so a number field typed as 12 gives "12"; an emptied one removes its key, unless the empty text
// counts as an answer.
TavixAnswers TavixDynamicForm::currentDraftAnswers() const {
    TavixAnswers draft = answers_;
    if (!schema_.isUsable()) {
        return draft;
    }
    for (const TavixFormField& field : schema_.fields()) {
        const auto text = texts_.constFind(field.fieldKey);
        if (text == texts_.constEnd()) {
            continue;
        }
        const std::string key = tavixKey(field.fieldKey);
        if (!text->isEmpty()) {
            draft[key] = json::toStd(*text);
        } else if (hasExplicitEmptyText(field)) {
            draft[key] = "";
        } else {
            draft.erase(key);
        }
    }
    return draft;
}

// For a version 2 schema, an empty text differs from no answer: once answers_ holds a string for
// the field, clearing the input yields "" in the draft, while a field never filled stays absent.
bool TavixDynamicForm::hasExplicitEmptyText(const TavixFormField& field) const {
    return schemaGrouped_ && tavix_field_type::isText(field.type) &&
           tavix_json::at(answers_, tavixKey(field.fieldKey)).is_string();
}

// Gives the answers only if the local rules pass and no server issue is left. Otherwise it turns
// error display on, opens the sections concerned and returns nullopt.
std::optional<TavixAnswers> TavixDynamicForm::validateAnswers(bool allowIncomplete) {
    if (!schema_.isUsable()) {
        return std::nullopt;
    }
    // Remembered so that fieldError() later judges single fields as strictly as this check did.
    lastAllowIncomplete_ = allowIncomplete;
    const TavixAnswerValidation result =
        validateTavixAnswers(schema_, currentDraftAnswers(),
                             {.allowIncomplete = allowIncomplete, .requireFilledText = options_.requireFilledText});
    // A server issue blocks even locally valid answers until its field's answer changes, when
    // notifyChanged() drops it.
    if (result.isValid() && serverIssues_.isEmpty()) {
        refresh();
        return result.answers;
    }
    showErrors_ = true;
    // An error line inside a collapsed card would not be seen, so each section with an issue is
    // opened.
    for (const TavixFieldIssue& issue : result.issues) {
        collapsedSections_.remove(tavixSectionIdForField(schema_, issue.field.fieldKey));
    }
    for (const QString& key : serverIssues_.keys()) {
        collapsedSections_.remove(tavixSectionIdForField(schema_, key));
    }
    refresh();
    return std::nullopt;
}

// Attaches a refusal from the server to its field and scrolls there. An issue for a field the
// schema does not have is ignored.
QCoro::Task<> TavixDynamicForm::showServerIssue(TavixFieldIssue issue, std::exception_ptr error) {
    const QString key = issue.field.fieldKey;
    if (!schema_.isUsable() || !schema_.fieldByKey(key)) {
        co_return;
    }
    serverIssues_.insert(key, issue);
    serverIssueErrors_.insert(key, error);
    // The refused answer is kept as text for notifyChanged() to compare with. If "abc" was
    // refused, typing "abcd" removes the issue, and going back to "abc" does not restore it.
    serverIssueAnswers_.insert(key, json::dump(tavix_json::at(currentDraftAnswers(), tavixKey(key))));
    auto revealing = revealField(key, true);
    co_await std::move(revealing);
}

// Validates, opens the field's section, waits for the layout and scrolls the field into view.
QCoro::Task<> TavixDynamicForm::revealField(QString fieldKey, bool allowIncomplete) {
    validateAnswers(allowIncomplete);
    const QString section = tavixSectionIdForField(schema_, fieldKey);
    // validateAnswers() opens only sections that have an issue; a field without one may still be
    // in a collapsed section.
    if (collapsedSections_.contains(section)) {
        setCollapsed(section, false);
    }
    const auto self = guardOf(this);
    // A zero timer gives the event loop one turn, so a card just opened can be laid out before
    // positions are measured.
    QTimer frame;
    frame.setSingleShot(true);
    auto framed = qCoro(&frame, &QTimer::timeout);
    frame.start(0);
    co_await std::move(framed);
    if (!self) {
        co_return;
    }
    // Looked up after the wait, because a rebuild in the meantime replaces the rows.
    QWidget* row = self->fieldRows_.value(fieldKey);
    if (!row) {
        co_return;
    }
    // Goes on to the top instead of stopping at the first scroll area, so nested areas each bring
    // the row into view.
    for (QWidget* up = row->parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget()) {
            continue;
        }
        const int top = row->mapTo(area->widget(), QPoint(0, 0)).y();
        // Leaves 12% of the view above the row: at 500 in a view 600 high it scrolls to 500 - 72 =
        // 428, and a row at 50 gives 0 rather than a negative offset.
        const int offset = std::max(0, top - int(area->viewport()->height() * 0.12));
        auto scrolling = AppMotion::scrollTo(area->verticalScrollBar(), AppMotion::duration(self.get()), offset);
        co_await std::move(scrolling);
        // The scrolling takes time, so the form may have been destroyed before the next ancestor
        // is visited.
        if (!self) {
            co_return;
        }
    }
}

// Gives the message to show under a field. Before the first failed validation there is none,
// except for a field with a server issue.
std::optional<QString> TavixDynamicForm::fieldError(const QString& fieldKey) const {
    const TavixFormField* field = schema_.fieldByKey(fieldKey);
    if (!field || !schema_.isUsable() || (!showErrors_ && !serverIssues_.contains(fieldKey))) {
        return std::nullopt;
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    // The server's issue goes before the local rules and hides what they would say.
    if (const auto issue = serverIssues_.constFind(field->fieldKey); issue != serverIssues_.constEnd()) {
        return tavixFieldIssueText(texts, *issue);
    }
    const std::string key = tavixKey(fieldKey);
    Json value = tavix_json::at(answers_, key);
    std::optional<bool> present;
    // Text is judged as typed, from texts_. Blanks alone do not count as present, but an explicit
    // empty text does.
    if (tavix_field_type::isText(field->type)) {
        const QString text = texts_.value(fieldKey);
        value = Json(json::toStd(text));
        present = !text.trimmed().isEmpty() || hasExplicitEmptyText(*field);
    } else if (tavix_field_type::isNumber(field->type)) {
        value = Json(json::toStd(texts_.value(fieldKey)));
    } else if (field->type == tavix_field_type::singleChoice || field->type == tavix_field_type::multipleChoice ||
               field->type == tavix_field_type::boolean) {
        // For several choices choiceValue() gives [] even without an answer, so presence is read
        // from answers_ instead of from the value.
        value = choiceValue(answers_, *field);
        present = answers_.contains(key);
    }
    // Where `present` was not set above, as for a goal, any value other than null counts as
    // present.
    const auto local = validateTavixField(*field, value,
                                          {.grouped = schema_.isGrouped(),
                                           .present = present.value_or(!value.is_null()),
                                           .requireFilledText = options_.requireFilledText,
                                           .allowIncomplete = lastAllowIncomplete_});
    return local ? std::optional(tavixFieldIssueText(texts, *local)) : std::nullopt;
}

// The one path after an edit. Outdated server issues go first, so that refresh() no longer draws
// them, and the owner is told last.
void TavixDynamicForm::notifyChanged() {
    const TavixAnswers draft = currentDraftAnswers();
    // keys() returns a separate list, so entries can be removed from the map inside the loop.
    for (const QString& key : serverIssues_.keys()) {
        if (json::dump(tavix_json::at(draft, tavixKey(key))) != serverIssueAnswers_.value(key)) {
            serverIssues_.remove(key);
            serverIssueAnswers_.remove(key);
            serverIssueErrors_.remove(key);
        }
    }
    refresh();
    if (options_.onChanged) {
        options_.onChanged(currentDraftAnswers());
    }
}

void TavixDynamicForm::setCollapsed(const QString& sectionId, bool collapsed) {
    if (collapsed) {
        collapsedSections_.insert(sectionId);
    } else {
        collapsedSections_.remove(sectionId);
    }
    refresh();
}

void TavixDynamicForm::toggleAll() {
    // Takes the focus away first, so that no input inside a card about to collapse keeps receiving
    // keys.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    // Opens everything only if all sections are collapsed. With 2 of 3 collapsed, the first press
    // collapses the third and the next one opens all three.
    const bool allCollapsed = !sections_.isEmpty() && collapsedSections_.size() == sections_.size();
    collapsedSections_.clear();
    if (!allCollapsed) {
        for (const TavixFormSection& section : sections_) {
            collapsedSections_.insert(section.id);
        }
    }
    refresh();
}

// Empty for a form with fewer than two sections, which has no progress line.
QString TavixDynamicForm::progressText() const { return progress_ ? progress_->text() : QString(); }

// Replaces the whole view from schema_, texts_ and answers_, changing none of them. The cards are
// made first and receive their real state from refresh() at the end.
void TavixDynamicForm::build() {
    if (content_) {
        // The old view may still be on its way through the event that replaced it.
        content_->hide();
        content_->deleteLater();
    }
    // These maps point at widgets of the old view, and the entries of controlSyncs_ capture its
    // editors. They must be empty before new fields register themselves, or refresh() and
    // setText() could reach deleted widgets.
    cards_.clear();
    fieldRows_.clear();
    errorLabels_.clear();
    errorSlots_.clear();
    detailButtons_.clear();
    controlSyncs_.clear();
    progress_ = nullptr;
    progressBar_ = nullptr;
    toggleAll_ = nullptr;
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("tavix-form-content"));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    layout_->addWidget(content_);
    // An unusable schema shows only the notice, and refresh() returns early for it as well.
    if (!schema_.isUsable()) {
        sections_.clear();
        column->addWidget(new TavixFormSchemaNotice(schema_, content_));
        return;
    }
    sections_ = tavixFormSections(schema_);
    // The progress label, its bar and the toggle button are made together or not at all, which is
    // why refresh() tests progress_ alone before using all three.
    if (sections_.size() >= 2) {
        auto* header = new QWidget(content_);
        auto* rows = new QVBoxLayout(header);
        rows->setContentsMargins(0, 0, 0, 0);
        auto* line = new QHBoxLayout;
        progress_ = new QLabel(header);
        progress_->setObjectName(QStringLiteral("tavix-form-progress"));
        line->addWidget(progress_, 1);
        toggleAll_ = new QPushButton(header);
        toggleAll_->setObjectName(QStringLiteral("tavix-form-toggle-all"));
        toggleAll_->setFlat(true);
        connect(toggleAll_, &QPushButton::clicked, this, &TavixDynamicForm::toggleAll);
        line->addWidget(toggleAll_);
        rows->addLayout(line);
        progressBar_ = new QProgressBar(header);
        progressBar_->setTextVisible(false);
        progressBar_->setMaximumHeight(4);
        progressBar_->setRange(0, int(sections_.size()));
        rows->addWidget(progressBar_);
        column->addWidget(header);
    }
    int number = 0;
    for (const TavixFormSection& section : sections_) {
        auto* body = new QWidget;
        auto* fields = new QVBoxLayout(body);
        fields->setContentsMargins(0, 0, 0, 0);
        fields->setSpacing(14);
        if (section.description) {
            auto* description = new PlainTextLabel(*section.description, body);
            description->setWordWrap(true);
            fields->addWidget(description);
        }
        for (const TavixFormField& field : section.fields) {
            fields->addWidget(buildField(field, section.grouped));
        }
        // Copied for the closure, which is called long after the loop's reference has ended.
        const QString sectionId = section.id;
        // The expanded, complete and summary values are only starting ones. For an ungrouped
        // section the card's title stands for the field's label, so it takes the object name that
        // buildField() gives the label of a grouped field.
        auto* card = new TavixQuestionCard(
            {.number = ++number,
             .title = section.title,
             .titleKey = section.grouped || section.fields.isEmpty()
                             ? QString()
                             : QStringLiteral("tavix-form-field-title-") + section.fields.first().fieldKey,
             .expanded = true,
             .complete = false,
             .summary = {},
             .onToggle =
                 [this, sectionId] {
                     if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
                         focused->clearFocus();
                     }
                     setCollapsed(sectionId, !collapsedSections_.contains(sectionId));
                 }},
            body, content_);
        card->setObjectName(QStringLiteral("tavix-question-") + section.id);
        cards_.insert(section.id, card);
        column->addWidget(card);
    }
    refresh();
    // A form already on screen gets no new show event, so the fresh content has its colours
    // applied here; otherwise showEvent() does it.
    if (isVisible()) {
        tavixApplyThemeColours(content_);
    }
}

void TavixDynamicForm::showEvent(QShowEvent* event) {
    tavixApplyThemeColours(this);
    QWidget::showEvent(event);
}

// Updates the present widgets without making inputs anew, so the focus and the text cursor survive
// each keystroke. It adds only error labels and details buttons, when a field first needs them.
void TavixDynamicForm::refresh() {
    if (!schema_.isUsable()) {
        return;
    }
    const TavixAnswers draft = currentDraftAnswers();
    const AppLocalizations texts = AppLocalizations::of(this);
    int complete = 0;
    for (const TavixFormSection& section : sections_) {
        const bool done = tavixSectionComplete(section, draft, schema_.isGrouped(), options_.requireFilledText);
        complete += done ? 1 : 0;
        if (TavixQuestionCard* card = cards_.value(section.id)) {
            card->update(!collapsedSections_.contains(section.id), done, tavixSectionSummary(texts, section, draft));
        }
    }
    if (progress_) {
        progress_->setText(tavixFormProgressText(texts, complete, int(sections_.size())));
        progressBar_->setValue(complete);
        // The button names what the next press does, by the same test as toggleAll().
        const bool allCollapsed = collapsedSections_.size() == sections_.size();
        toggleAll_->setText(allCollapsed ? appInlineText(this, "全部展开", "全部展開", "Expand all")
                                         : appInlineText(this, "全部收起", "全部收起", "Collapse all"));
        toggleAll_->setIcon(style()->standardIcon(allCollapsed ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp));
    }
    // errorSlots_ has an entry for each field built, so this loop covers fields with and without
    // an error.
    for (auto slot = errorSlots_.constBegin(); slot != errorSlots_.constEnd(); ++slot) {
        const QString& key = slot.key();
        const std::optional<QString> error = fieldError(key);
        QLabel* label = errorLabels_.value(key);
        // Once made, the label stays and is hidden while there is no error. Its colours are
        // applied here, since it arrives after the form's own were set.
        if (error && !label) {
            label = new QLabel;
            label->setObjectName(QStringLiteral("tavix-form-field-error-") + key);
            label->setWordWrap(true);
            tavixSetColourRole(label, "error");
            slot.value()->addWidget(label);
            tavixApplyThemeColours(label);
            errorLabels_.insert(key, label);
        }
        if (label) {
            if (label->text() != error.value_or(QString())) {
                label->setText(error.value_or(QString()));
            }
            // True when the label is in the wrong state: hidden with an error, or not hidden
            // without one. isHidden() is used because a label in a collapsed card is not visible
            // even when it should be shown there.
            if (label->isHidden() == error.has_value()) {
                label->setVisible(error.has_value());
            }
        }
        // Only a server failure has details to open. The button goes once notifyChanged() has
        // dropped the failure, and a newer failure replaces the error in the existing button.
        const auto failure = serverIssueErrors_.constFind(key);
        auto* details = static_cast<ErrorDetailsButton*>(detailButtons_.value(key));
        if (failure == serverIssueErrors_.constEnd()) {
            if (details) {
                details->deleteLater();
                detailButtons_.remove(key);
            }
        } else if (!details) {
            auto* button = new ErrorDetailsButton(ErrorObject(*failure));
            slot.value()->addWidget(button);
            detailButtons_.insert(key, button);
        } else {
            details->setError(ErrorObject(*failure));
        }
    }
}

// Builds one field's row and registers it: errorSlots_ lets refresh() place its errors, fieldRows_
// lets revealField() find it.
QWidget* TavixDynamicForm::buildField(const TavixFormField& field, bool grouped) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("tavix-form-field-") + field.fieldKey);
    row->setProperty("tavixGeneration", generation_);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // An ungrouped field has its label as the card's title, so only grouped fields carry one in
    // the row.
    if (grouped) {
        auto* label = new QLabel(tavixStarred(field), row);
        label->setObjectName(QStringLiteral("tavix-form-field-title-") + field.fieldKey);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    if (field.description) {
        auto* description = new PlainTextLabel(*field.description, row);
        description->setWordWrap(true);
        tavixSetColourRole(description, "muted");
        layout->addWidget(description);
    }
    QWidget* control = buildControl(field);
    control->setAccessibleName(tavixStarred(field));
    layout->addWidget(control);
    // The error line is made the first time the field has an error (see errorLabel).
    auto* errorSlot = new QVBoxLayout;
    errorSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(errorSlot);
    errorSlots_.insert(field.fieldKey, errorSlot);
    if (tavix_field_type::isText(field.type)) {
        if (expandIcon_.isNull()) {
            expandIcon_ = style()->standardIcon(QStyle::SP_TitleBarMaxButton);
        }
        auto* expand = new QPushButton(expandIcon_, appInlineText(this, "展开编辑", "展開編輯", "Expand editor"), row);
        expand->setObjectName(QStringLiteral("tavix-form-expand-") + field.fieldKey);
        expand->setFlat(true);
        expand->setEnabled(options_.enabled);
        const QString key = field.fieldKey;
        connect(expand, &QPushButton::clicked, this, [this, key] { expandEditor(key); });
        layout->addWidget(expand, 0, Qt::AlignRight);
    }
    fieldRows_.insert(field.fieldKey, row);
    return row;
}

// Changes the store and the inline editor without reporting an edit; the caller has to call
// notifyChanged(). Fields that registered no sync only have their text stored.
void TavixDynamicForm::setText(const QString& fieldKey, const QString& text) {
    texts_.insert(fieldKey, text);
    if (const auto sync = controlSyncs_.value(fieldKey)) {
        sync();
    }
}

// Makes the input for the field's type, filled from the stores. Each branch writes changes back to
// its store and then calls notifyChanged().
QWidget* TavixDynamicForm::buildControl(const TavixFormField& field) {
    const QString key = field.fieldKey;
    const bool enabled = options_.enabled;
    if (tavix_field_type::isText(field.type)) {
        const bool longText = field.type == tavix_field_type::longText;
        auto* editor = new TavixGrowingTextEdit(texts_.value(key), longText ? 5 : 1, nullptr);
        editor->setObjectName(QStringLiteral("tavix-form-input-") + key);
        editor->setReadOnly(!enabled);
        tavixMarkInput(editor);
        if (longText) {
            editor->setPlaceholderText(appInlineText(this, "写下你的想法…", "寫下你的想法…", "Write your thoughts…"));
        }
        connect(editor, &QPlainTextEdit::textChanged, this, [this, editor, key, field] {
            QString text = editor->toPlainText();
            // The limit counts code points, so an emoji that takes two units in a QString counts
            // once. With a limit of 3, "ab😀cd" is cut to "ab😀" and never in the middle of a
            // character's pair.
            if (field.constraints.maxLength && tavixCodePointCount(text) > *field.constraints.maxLength) {
                const QList<uint> points = text.toUcs4();
                text = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                                         qsizetype(*field.constraints.maxLength));
                // Without the blocker, setPlainText() would run this handler again. The new text
                // resets the cursor, so it is moved to the end.
                const QSignalBlocker blocker(editor);
                editor->setPlainText(text);
                editor->moveCursor(QTextCursor::End);
            }
            texts_.insert(key, text);
            // A grouped form also keeps the string in answers_, which is how
            // hasExplicitEmptyText() later knows that an empty input was emptied on purpose.
            if (schema_.isGrouped()) {
                answers_[tavixKey(key)] = json::toStd(text);
            }
            notifyChanged();
        });
        controlSyncs_.insert(key, [this, editor, key] {
            // Blocks the edit handler, so a text set by the form is not reported as typed. This
            // also silences the editor's own growth signal, so its geometry is updated by hand.
            const QSignalBlocker blocker(editor);
            editor->setPlainText(texts_.value(key));
            editor->updateGeometry();
        });
        return editor;
    }
    if (tavix_field_type::isNumber(field.type)) {
        const auto changed = [this, key](const QString& text) {
            texts_.insert(key, text);
            notifyChanged();
        };
        // An integer field whose constraints give a slider range gets a slider, any other number
        // an input line; both report their value as text into texts_.
        if (const auto range = tavixIntegerSliderRange(field)) {
            return new TavixIntegerSliderField(*range, texts_.value(key), enabled, !field.required, changed);
        }
        return new TavixNumberField(field, texts_.value(key), enabled, changed);
    }
    if (field.type == tavix_field_type::goal) {
        const auto goalChanged = [this, key, field](const std::optional<TavixGoalAnswer>& answer) {
            const Json value = tavixGoalAnswerJson(answer);
            // An optional goal left unanswered has its key removed instead of being stored as an
            // empty value, so the draft reads as if the field had never been touched.
            if (isUnansweredOptionalGoal(field, value)) {
                answers_.erase(tavixKey(key));
            } else {
                answers_[tavixKey(key)] = value;
            }
            notifyChanged();
        };
        // No error text is passed, because the form shows the field's errors in its own line below
        // the control.
        return new FormGoalField(TavixGoalAnswer::fromJson(tavix_json::at(answers_, tavixKey(key))), enabled, goalChanged);
    }
    if (field.type == tavix_field_type::singleChoice || field.type == tavix_field_type::multipleChoice ||
        field.type == tavix_field_type::boolean) {
        return buildChoices(field);
    }
    auto* unsupported = new QLabel(appInlineText(this, "暂不支持的字段类型：", "暫不支援的欄位類型：", "Unsupported field type: ") +
                                   field.type);
    return unsupported;
}

QWidget* TavixDynamicForm::buildChoices(const TavixFormField& field) {
    const QString key = field.fieldKey;
    const bool multiple = field.type == tavix_field_type::multipleChoice;
    QList<TavixFormOption> options = field.constraints.options;
    // The option values are the texts "true" and "false", the same forms choiceValue() and the
    // toggle below compare with.
    if (field.type == tavix_field_type::boolean) {
        options = {{QStringLiteral("true"), appInlineText(this, "是", "是", "Yes")},
                   {QStringLiteral("false"), appInlineText(this, "否", "否", "No")}};
    }
    QSet<QString> selected;
    const Json value = choiceValue(answers_, field);
    if (value.is_array()) {
        for (const Json& each : value) {
            selected.insert(json::textForm(each));
        }
    } else if (!value.is_null()) {
        selected.insert(json::textForm(value));
    }
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    if (field.type != tavix_field_type::boolean) {
        layout->addWidget(new QLabel(multiple ? appInlineText(this, "多选", "多選", "Choose multiple")
                                              : appInlineText(this, "单选", "單選", "Choose one"),
                                     box));
    }
    // The grid never changes its selection itself; the form decides and tells it.
    auto gridRef = std::make_shared<QPointer<TavixChoiceGrid>>();
    // The toggle exists before the grid it has to update, so it reaches the grid through a shared
    // holder filled in afterwards. The QPointer inside turns null when the grid is deleted.
    const auto toggle = [this, key, field, multiple, gridRef](const QString& option) {
        const std::string jsonKey = tavixKey(key);
        if (multiple) {
            Json list = choiceValue(answers_, field);
            // A tap adds or removes the option: with ["a", "b"] stored, "a" leaves ["b"] and "c"
            // gives ["a", "b", "c"]. Removing the last one stores [], so the field's key stays.
            const auto found = std::find(list.begin(), list.end(), Json(json::toStd(option)));
            if (found != list.end()) {
                list.erase(found);
            } else {
                list.push_back(json::toStd(option));
            }
            answers_[jsonKey] = list;
        } else if (field.type == tavix_field_type::boolean) {
            answers_[jsonKey] = option == u"true";
        } else {
            // A single choice is replaced, and a tap on the chosen option keeps it chosen.
            answers_[jsonKey] = json::toStd(option);
        }
        // Read back from the stored answer, so the grid shows exactly what the form holds.
        QSet<QString> now;
        const Json chosen = choiceValue(answers_, field);
        if (chosen.is_array()) {
            for (const Json& each : chosen) {
                now.insert(json::textForm(each));
            }
        } else {
            now.insert(json::textForm(chosen));
        }
        if (*gridRef) {
            (*gridRef)->setSelected(now);
        }
        notifyChanged();
    };
    auto* real = new TavixChoiceGrid(options, selected, multiple, options_.enabled, toggle, box);
    *gridRef = real;
    real->setObjectName(QStringLiteral("tavix-form-choices-") + key);
    layout->addWidget(real);
    return box;
}

// Opens the large editor on the current text. open() returns at once, so the result comes back
// through the callback.
void TavixDynamicForm::expandEditor(const QString& fieldKey) {
    const TavixFormField* field = schema_.fieldByKey(fieldKey);
    if (!field || !options_.enabled) {
        return;
    }
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    // The callback may come after the form is gone, disabled or given a schema without this field;
    // in each case the text is dropped.
    QPointer<TavixDynamicForm> form(this);
    auto* editor = new TavixLongTextEditor(*field, texts_.value(fieldKey), [form, fieldKey](const QString& text) {
        if (!form || !form->options_.enabled || !form->texts_.contains(fieldKey)) {
            return;
        }
        // setText() updates the inline editor with its signals blocked, so the steps its edit
        // handler would take, storing the grouped answer and notifying, are done here.
        form->setText(fieldKey, text);
        if (form->schema_.isGrouped()) {
            form->answers_[tavixKey(fieldKey)] = json::toStd(text);
        }
        form->notifyChanged();
    }, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

}  // namespace verdane
