/*
 * Lays out a form's answers for reading, built once in the constructor from a schema and an
 * answers object. An unusable schema yields only a notice; a grouped one yields a panel for each
 * question, a flat one a panel for each field. The paths share tavixAnswerBlock() for a field's
 * label, chip, description and value, and tavixAnswerPanel() for the frame around it. Colour roles
 * are marked while building and applied when the list is shown.
 */
#include "features/tavix/presentation/widgets/tavix_answer_list.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/tavix/domain/tavix_texts.h"
#include "features/tavix/presentation/widgets/tavix_ui.h"

#include <QLabel>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The layout's own spacing is 0 and each optional part brings its gap with it, so a field without
// a chip or description leaves no hole. `parent` also supplies the language.
QWidget* tavixAnswerBlock(const TavixFormField& field, const Json& value, bool changed, QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("tavix-answer-") + field.fieldKey);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* label = new PlainTextLabel(field.label, block);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (changed) {
        layout->addSpacing(6);
        layout->addWidget(TavixStatusChip::primary(appInlineText(parent, "有变化", "有變化", "Changed"), block), 0,
                          Qt::AlignLeft);
    }
    if (field.description) {
        layout->addSpacing(6);
        auto* description = new PlainTextLabel(*field.description, block);
        description->setWordWrap(true);
        tavixSetColourRole(description, "muted");
        layout->addWidget(description);
    }
    layout->addSpacing(10);
    // An answer that is missing arrives here as null, and the wording for it is left to
    // displayTavixAnswerValue().
    auto* shown = new PlainTextLabel(displayTavixAnswerValue(AppLocalizations::of(parent), field, value), block);
    shown->setObjectName(QStringLiteral("tavix-answer-value"));
    shown->setWordWrap(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont large = shown->font();
    large.setPointSizeF(large.pointSizeF() + 1);
    shown->setFont(large);
    layout->addWidget(shown);
    return block;
}

TavixContentPanel* tavixAnswerPanel(QWidget* child, const QString& name, QWidget* parent) {
    TavixPanelLook look;
    look.bordered = true;
    auto* panel = new TavixContentPanel(child, look, parent);
    panel->setObjectName(QStringLiteral("tavix-answer-panel-") + name);
    return panel;
}

}  // namespace

void TavixAnswerList::showEvent(QShowEvent* event) {
    tavixApplyThemeColours(this);
    QWidget::showEvent(event);
}

TavixAnswerList::TavixAnswerList(const TavixFormSchema& schema, const TavixAnswers& answers,
                                 QSet<QString> changedFieldKeys, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    if (!schema.isUsable()) {
        layout->addWidget(new TavixFormSchemaNotice(schema, this));
        return;
    }
    // Looks an answer up by field key; a key the answers do not have gives null, so a schema field
    // always gets its block.
    const auto valueOf = [&](const TavixFormField& field) -> Json {
        return tavix_json::at(answers, json::toStd(field.fieldKey));
    };
    if (schema.isGrouped()) {
        for (const TavixFormQuestion& question : schema.questions()) {
            const QList<TavixFormField> fields = schema.fieldsFor(question);
            QWidget* content = nullptr;
            // A question listed as single-field shows that field's block alone, without a question
            // section around it. The emptiness test guards fields.first(); a listed question with
            // no fields falls through to the section.
            if (schema.singleFieldQuestionKeys().contains(question.questionKey) && !fields.isEmpty()) {
                content = tavixAnswerBlock(fields.first(), valueOf(fields.first()),
                                           changedFieldKeys.contains(fields.first().fieldKey), this);
            } else {
                QList<QWidget*> blocks;
                for (const TavixFormField& field : fields) {
                    // The wrapper adds 16 below each block, which separates the fields inside one
                    // section.
                    auto* spaced = new QWidget;
                    auto* column = new QVBoxLayout(spaced);
                    column->setContentsMargins(0, 0, 0, 16);
                    column->addWidget(tavixAnswerBlock(field, valueOf(field), changedFieldKeys.contains(field.fieldKey), this));
                    blocks.append(spaced);
                }
                content = new TavixFormQuestionSection(question, blocks, this);
            }
            layout->addWidget(tavixAnswerPanel(content, QStringLiteral("question-") + question.questionKey, this));
        }
        return;
    }
    QList<TavixFormField> fields = schema.fields();
    // A flat schema without fields would show nothing, so a plain field is made for each stored
    // answer, with the key as its label: {"mood": 3} gives one panel labelled "mood". The lookup
    // by valueOf() then works as for real fields.
    if (fields.isEmpty() && answers.is_object()) {
        for (const auto& [key, value] : answers.items()) {
            TavixFormField raw;
            raw.fieldKey = json::toQt(key);
            raw.label = raw.fieldKey;
            fields.append(raw);
        }
    }
    for (const TavixFormField& field : fields) {
        layout->addWidget(tavixAnswerPanel(
            tavixAnswerBlock(field, valueOf(field), changedFieldKeys.contains(field.fieldKey), this), field.fieldKey, this));
    }
}

}  // namespace verdane
