/*
 * Edits one commitment draft: its text, the action it belongs to and its time limit. The widgets
 * keep no draft of their own. An edit goes to the shared controller through updateCommitment, and
 * sync() brings the widgets into line with the state it is given. The link and timing areas are
 * built empty, so they need a first sync(). They are then rebuilt only when a signature string of
 * what they show has changed, so typing in the text field leaves the buttons alone.
 */
#include "features/practice/presentation/widgets/practice_commitment_card_body.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/controls/app_validated_field.h"
#include "features/practice/domain/practice_time.h"
#include "features/practice/presentation/widgets/practice_composer_texts.h"
#include "core/widgets/controls/app_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

namespace {

// QLineEdit holds typed and pasted content to this many characters.
constexpr int practiceCommitmentLimit = 30;

// The Chinese source text of a duration, which the caller passes to appFeatureText. Of the offered
// durations only 1440 has no case and falls to the default, one day. A duration added to the list
// needs its own case here, or its button would read one day too.
QString practiceDurationSource(int minutes) {
    switch (minutes) {
        case 15:
            return QStringLiteral("15 分钟");
        case 60:
            return QStringLiteral("1 小时");
        case 180:
            return QStringLiteral("3 小时");
        case 10080:
            return QStringLiteral("7 天");
        default:
            return QStringLiteral("1 天");
    }
}

QLabel* practiceCommitmentHeading(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    setAppTextStyle(label, AppTextStyle::labelLarge);
    return label;
}

// takeAt() hands the item over, so it is deleted here. Its widget is hidden at once but deleted
// later, because the rebuild may run inside the click of a button that sits in this very layout,
// such as the deadline's reset button.
void practiceClearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

PracticeCommitmentCardBody::PracticeCommitmentCardBody(std::shared_ptr<PracticeEntryComposerController> controller,
                                                       QString commitmentId, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), commitmentId_(std::move(commitmentId)) {
    setObjectName(QStringLiteral("practice-commitment-body-") + commitmentId_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    content_ = new QLineEdit;
    content_->setObjectName(QStringLiteral("practice-commitment-content-") + commitmentId_);
    content_->setMaxLength(practiceCommitmentLimit);
    content_->setMinimumHeight(44);
    const QString label = appFeatureText(parent, QStringLiteral("下次准备怎么做"));
    AppInputDecoration decoration;
    decoration.labelText = label;
    auto* decorated = new AppInputDecorator(content_, appAdaptiveInputDecoration(parent, decoration));
    // The check reads contentMissing_ at the moment it is validated, so sync() has to set the flag
    // before it calls validate().
    contentCheck_ = new AppValidatedField(new AppAdaptiveFieldLabel(label, decorated), [this]() -> std::optional<QString> {
        if (contentMissing_) {
            return appInlineText(this, "请输入承诺内容", "請輸入承諾內容", "Enter commitment content");
        }
        return std::nullopt;
    });
    // The text is set before textChanged is connected, so filling the field from the draft does
    // not count as an edit.
    if (const PracticeCommitmentDraft* draft = controller_->state().form.commitment(commitmentId_)) {
        content_->setText(draft->content);
    }
    // The draft is looked up again by id for each edit. No pointer into the form is kept, since
    // the form's drafts can be replaced between two edits.
    connect(content_, &QLineEdit::textChanged, this, [this](const QString& text) {
        controller_->updateCommitment(commitmentId_, [text](PracticeCommitmentDraft& c) { c.content = text; });
    });
    layout->addWidget(contentCheck_);

    layout->addWidget(practiceCommitmentHeading(appFeatureText(parent, QStringLiteral("关联行为"))));
    links_ = new QWidget;
    links_->setObjectName(QStringLiteral("practice-commitment-links"));
    new AppWrapLayout(8, 8, links_, AppWrapLayout::Lines::start);
    layout->addWidget(links_);
    timing_ = new QWidget;
    timing_->setObjectName(QStringLiteral("practice-commitment-timing"));
    new QVBoxLayout(timing_);
    timing_->layout()->setContentsMargins(0, 0, 0, 0);
    timing_->layout()->setSpacing(8);
    layout->addWidget(timing_);
}

std::optional<QString> PracticeCommitmentCardBody::errorText() const { return contentCheck_->errorText(); }

// Brings the card into line with `state`. If the draft is no longer in the form, the card is left
// as it is.
void PracticeCommitmentCardBody::sync(const PracticeComposerState& state) {
    const PracticeCommitmentDraft* draft = state.form.commitment(commitmentId_);
    if (!draft) {
        return;
    }
    // Blank content is an error only once errors are shown and practiceHasEntries finds nothing in
    // the form. Content of two spaces trims to empty and is reported in that case, but it is
    // accepted while practiceHasEntries is true.
    contentMissing_ = state.showErrors && draft->content.trimmed().isEmpty() && !practiceHasEntries(state.form);
    // Once errors are shown, each sync checks again, so the message also goes away after the
    // content is filled in.
    if (state.showErrors) {
        contentCheck_->validate();
    }
    // While the user types, the draft already equals the field. Setting the text regardless would
    // move the cursor to the end and drop the undo history.
    if (content_->text() != draft->content) {
        content_->setText(draft->content);
    }
    rebuildLinks(state, *draft);
    rebuildTiming(*draft);
}

// Offers "independent" first, then the form's own actions, then the linked existing ones. The
// click of a button writes its action id to the draft, or no id for "independent".
void PracticeCommitmentCardBody::rebuildLinks(const PracticeComposerState& state,
                                              const PracticeCommitmentDraft& draft) {
    struct Choice {
        std::optional<QString> actionId;
        QString label;
        QString key;
    };
    std::vector<Choice> choices;
    choices.push_back({std::nullopt, appFeatureText(this, QStringLiteral("独立承诺")),
                       QStringLiteral("practice-commitment-independent-") + commitmentId_});
    for (const PracticeComposerAction& action : state.form.actions) {
        // A blank title would give an empty button, so the action's polarity name stands in.
        // Otherwise the title is shown untrimmed.
        const QString title = action.title.trimmed();
        choices.push_back({action.actionId,
                           title.isEmpty() ? practicePolarityName(this, action.type) : action.title,
                           QStringLiteral("practice-commitment-link-") + commitmentId_ + u'-' + action.actionId});
    }
    for (const Json& linked : state.form.linkedActions) {
        const QString id = practiceLinkedRecordId(linked, "actionId");
        choices.push_back({id, practiceLinkedRecordId(linked, "title"),
                           QStringLiteral("practice-commitment-link-") + commitmentId_ + u'-' + id});
    }
    // The selected id leads the signature because a button's selected look is fixed when it is
    // built: choosing another action must rebuild the row. The keys and labels follow, so a
    // renamed, added or removed action does the same. The signature is not empty even without
    // actions, which makes the first sync build the row.
    QString signature = draft.actionId.value_or(QString());
    for (const Choice& choice : choices) {
        signature += u'\n' + choice.key + u'\t' + choice.label;
    }
    if (signature == shownLinks_) {
        return;
    }
    shownLinks_ = signature;
    auto* layout = static_cast<AppWrapLayout*>(links_->layout());
    layout->clear();
    for (const Choice& choice : choices) {
        // Copied for the click handler, since `choices` is gone when this method returns.
        const std::optional<QString> target = choice.actionId;
        // Two empty optionals compare equal, so "independent" is the selected button when the
        // draft has no action.
        auto* button = new AppSelectionButton(
            choice.label, draft.actionId == target,
            [this, target] {
                controller_->updateCommitment(commitmentId_, [target](PracticeCommitmentDraft& c) { c.actionId = target; });
            },
            target ? std::optional<int>(2) : std::nullopt);
        button->setObjectName(choice.key);
        // Action titles can be long, so their buttons are held to a width; the fixed "independent"
        // label needs no such bound.
        if (target) {
            button->setMaximumWidth(260);
        }
        layout->addWidget(button);
    }
}

// Shows either the kept deadline with its reset button or the row of durations, never both.
void PracticeCommitmentCardBody::rebuildTiming(const PracticeCommitmentDraft& draft) {
    // The prefix keeps the two forms apart: 60 minutes gives "minutes:60", which no deadline value
    // can equal. While a deadline is set, a change of minutes does not alter the signature.
    const QString signature = draft.deadlineAt ? QStringLiteral("deadline:%1").arg(*draft.deadlineAt)
                                               : QStringLiteral("minutes:%1").arg(draft.minutes);
    if (signature == shownTiming_) {
        return;
    }
    shownTiming_ = signature;
    practiceClearLayout(timing_->layout());
    auto* column = static_cast<QVBoxLayout*>(timing_->layout());
    if (draft.deadlineAt) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("practice-commitment-deadline"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(practiceCommitmentHeading(appFeatureText(this, QStringLiteral("截止时间"))));
        auto* time = new QLabel(practiceTime(AppLocalizations::of(this), *draft.deadlineAt));
        time->setObjectName(QStringLiteral("practice-commitment-deadline-time"));
        line->addWidget(time, 1);
        auto* reset = new QPushButton(appFeatureText(this, QStringLiteral("重新设置")));
        reset->setObjectName(QStringLiteral("practice-commitment-deadline-reset"));
        reset->setFlat(true);
        // Only the deadline is cleared. The draft's minutes stay, so the next sync shows the
        // durations with that value selected.
        connect(reset, &QPushButton::clicked, this, [this] {
            controller_->updateCommitment(commitmentId_, [](PracticeCommitmentDraft& c) { c.deadlineAt.reset(); });
        });
        line->addWidget(reset);
        column->addWidget(row);
        return;
    }
    column->addWidget(practiceCommitmentHeading(appFeatureText(this, QStringLiteral("从保存起的承诺期限"))));
    auto* buttons = new QWidget;
    auto* wrap = new AppWrapLayout(8, 8, buttons, AppWrapLayout::Lines::start);
    // If the draft's minutes are none of the offered values, no button is selected.
    for (const int minutes : durations) {
        auto* button = new AppSelectionButton(appFeatureText(this, practiceDurationSource(minutes)),
                                              draft.minutes == minutes, [this, minutes] {
                                                  controller_->updateCommitment(
                                                      commitmentId_,
                                                      [minutes](PracticeCommitmentDraft& c) { c.minutes = minutes; });
                                              });
        button->setObjectName(QStringLiteral("practice-commitment-duration-%1").arg(minutes));
        wrap->addWidget(button);
    }
    column->addWidget(buttons);
}

}  // namespace verdane
