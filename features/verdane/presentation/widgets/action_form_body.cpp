/*
 * Holds the input form for one action: text fields, polarity, rank, seeds, goals and a partner, as
 * one widget whose owner reads the result through values(). The typed text lives in the fields and
 * the other choices in members; setters store a choice, call sync() to push the members into the
 * widgets and then emit changed(). The selector dialogs run as coroutines and end in the same
 * setters, and edits to the text fields also go through sync() and changed(). Required input is
 * judged in two ways, quietly by ready() and through the form's validated fields by validate().
 */
#include "features/verdane/presentation/widgets/action_form_body.h"

#include "features/personal/presentation/widgets/seed_partner_picker.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/widgets/controls/app_validated_field.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/widgets/custom_seed_selector_dialog.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"
#include "features/goals/presentation/widgets/predefined_seed_selector_dialog.h"
#include "features/verdane/presentation/widgets/action_association_selector.h"
#include "features/verdane/presentation/widgets/action_content_input_formatter.h"
#include "features/verdane/presentation/widgets/action_form_texts.h"
#include "features/verdane/presentation/widgets/action_rank_selector.h"
#include "features/verdane/presentation/widgets/action_view_icons.h"
#include "features/verdane/presentation/widgets/goal_selector_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace verdane {
namespace {

QWidget* actionFormRow(QList<QWidget*> parts) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget* part : parts) {
        layout->addWidget(part, 1, Qt::AlignTop);
    }
    return row;
}

}  // namespace

ActionFormBody::ActionFormBody(ProviderContainer& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
    setObjectName(QStringLiteral("action-form-body"));
    // Refers to options_, since the options parameter has just been moved from.
    const ActionFormValues& initial = options_.initial;
    type_ = initial.type;
    rankValue_ = initial.rank;
    seedIds_ = initial.seedIds;
    customSeedIds_ = initial.customSeedIds;
    goalIds_ = initial.goalIds;
    partnerUserId_ = initial.partnerUserId;
    partnerPermission_ = initial.partnerPermission;

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(14);

    content_ = new GoalFormTextField({.label = ActionFormTexts::contentLabel(parent),
                                      .hint = ActionFormTexts::contentHint(parent),
                                      .required = true,
                                      .counterLimit = ActionContentInputFormatter::maxLength,
                                      .maxLines = 5});
    content_->setObjectName(QStringLiteral("action-content-field"));
    // Blank text is judged after trimming but the length before it, so spaces at the ends count
    // towards the limit. ready() applies the same two tests and has to change with this one.
    content_->setCheck([this]() -> std::optional<QString> {
        const QString text = content_->text();
        if (text.trimmed().isEmpty()) {
            return ActionFormTexts::contentEmpty(this);
        }
        if (text.size() > ActionContentInputFormatter::maxLength) {
            return ActionFormTexts::contentTooLong(this);
        }
        return std::nullopt;
    });
    // The starting texts are put in before the changed signals are connected below. A change
    // reaching sync() at this point would use buttons and selectors that do not exist yet.
    content_->plainTextEdit()->setPlainText(initial.content);
    ActionContentInputFormatter::install(content_->plainTextEdit());

    description_ = new GoalFormTextField({.label = ActionFormTexts::descriptionLabel(parent),
                                          .hint = ActionFormTexts::descriptionHint(parent),
                                          .counterLimit = 500,
                                          .maxLines = 8});
    description_->setObjectName(QStringLiteral("action-description-field"));
    description_->plainTextEdit()->setPlainText(initial.description);
    installActionTextCharacterLimit(description_->plainTextEdit(), 500);

    partner_ = new GoalFormTextField({.label = ActionFormTexts::partnerLabel(parent),
                                      .hint = ActionFormTexts::partnerHint(parent),
                                      .counterLimit = 50});
    partner_->setObjectName(QStringLiteral("action-partner-field"));
    partner_->lineEdit()->setText(initial.partnerText);
    installActionTextCharacterLimit(partner_->lineEdit(), 50);

    // The seed partner picker stands above the partner-name field and fills it.
    partnerPicker_ = new SeedPartnerPicker(container_, [this](QString userId, std::optional<QString> name,
                                                              std::optional<QString> permission) {
        // A partner picked without a permission keeps the permission already held.
        setPartner(userId, std::move(name), permission.value_or(partnerPermission_));
    }, this);
    for (GoalFormTextField* field : {content_, description_, partner_}) {
        connect(field, &GoalFormTextField::changed, this, &ActionFormBody::fieldChanged);
        if (field == partner_) {
            layout_->addWidget(partnerPicker_);
        }
        layout_->addWidget(field);
    }
    // The shared field sizes a multi-line edit without the theme's 14-pixel
    // padding above and below; give its lines that room back after each resize.
    for (QPlainTextEdit* edit : {content_->plainTextEdit(), description_->plainTextEdit()}) {
        const auto fit = [edit] { edit->setFixedHeight(edit->height() + 16); };
        connect(edit, &QPlainTextEdit::textChanged, edit, fit);
        fit();
    }
    // 150 units always fit the five lines the field grows to.
    content_->plainTextEdit()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    positive_ = new ActionPolarityButton(ActionFormTexts::positive(parent), actionPositiveColor(), false,
                                         [this] { setType(domain::ActionType::positive); });
    positive_->setObjectName(QStringLiteral("action-type-positive"));
    negative_ = new ActionPolarityButton(ActionFormTexts::negative(parent), actionNegativeColor(), false,
                                         [this] { setType(domain::ActionType::negative); });
    negative_->setObjectName(QStringLiteral("action-type-negative"));
    rank_ = new ActionRankSelector(rankValue_, [this](int rank) { setRank(rank); });
    layout_->addWidget(actionFormRow({positive_, negative_, rank_}));

    // Made with just a tap handler; label and value come from the sync() at the end of the
    // constructor.
    seeds_ = new ActionAssociationSelector({.onTap = [this] { showSeedSelector(); }});
    seeds_->setObjectName(QStringLiteral("action-seed-selector"));
    // Wraps the selector so that validation can report a missing seed. Custom seeds do not satisfy
    // the rule, and without seedRequired it passes with no seed at all.
    seedCheck_ = new AppValidatedField(seeds_, [this]() -> std::optional<QString> {
        if (options_.seedRequired && seedIds_.isEmpty()) {
            return ActionFormTexts::seedCheck(this);
        }
        return std::nullopt;
    });
    customSeeds_ = new ActionAssociationSelector({.onTap = [this] { showCustomSeedSelector(); }});
    customSeeds_->setObjectName(QStringLiteral("action-custom-seed-selector"));
    layout_->addWidget(actionFormRow({seedCheck_, customSeeds_}));

    goals_ = new ActionAssociationSelector({});
    goals_->setObjectName(QStringLiteral("action-goal-selector"));
    layout_->addWidget(goals_);
    // Spare height stays below the fields.
    layout_->addStretch(1);

    // Set before the first sync(), which can read the goals through offeredGoals(). Later goal
    // changes refresh the goal selector even while the form is untouched.
    goalController_ = container_.read(goalControllerProvider);
    goalController_->listen(this, [this](const GoalState&) { sync(); });
    sync();
}

QPlainTextEdit* ActionFormBody::contentEdit() const { return content_->plainTextEdit(); }
QPlainTextEdit* ActionFormBody::descriptionEdit() const { return description_->plainTextEdit(); }
QLineEdit* ActionFormBody::partnerEdit() const { return partner_->lineEdit(); }

// The last layout item is the stretch, so inserting at count() - 1 puts the section above it. A
// fresh form has 8 items: the first section goes to index 7 and the next to 8, so sections keep
// the order of the calls.
void ActionFormBody::addSection(QWidget* section) { layout_->insertWidget(layout_->count() - 1, section); }

// Goes directly under the content field, so of two accessories the one added later stands higher.
void ActionFormBody::addContentAccessory(QWidget* row) { layout_->insertWidget(layout_->indexOf(content_) + 1, row); }

void ActionFormBody::carryInContentField(QWidget* control) { content_->setTrailingAccessory(control); }

ActionFormValues ActionFormBody::values() const {
    ActionFormValues values;
    values.content = content_->text();
    values.description = description_->text();
    values.partnerText = partner_->text();
    values.partnerUserId = partnerUserId_;
    values.partnerPermission = partnerPermission_;
    values.type = type_;
    values.rank = rankValue_;
    values.seedIds = seedIds_;
    values.customSeedIds = customSeedIds_;
    values.goalIds = goalIds_;
    return values;
}

// Answers without touching the form, so it can be asked at any time: a content of three spaces
// gives false, and so does a missing seed when seeds are required.
bool ActionFormBody::ready() const {
    const QString text = content_->text();
    return !text.trimmed().isEmpty() && text.size() <= ActionContentInputFormatter::maxLength &&
           (!options_.seedRequired || !seedIds_.isEmpty());
}

// The flag is set first and stays set, so from the first attempt on sync() repeats the checks
// after each change and the messages follow the input. Before that, sync() leaves the checks
// alone.
bool ActionFormBody::validate() {
    validatedOnce_ = true;
    return validateAppForm(this);
}

// The offer depends on the seeds and custom seeds now chosen, so it is worked out on each call and
// not stored.
QList<Goal> ActionFormBody::offeredGoals() const {
    return actionOfferedGoals(goalController_->state().goals, seedIds_, customSeedIds_);
}

void ActionFormBody::unfocusAll() {
    for (QWidget* field : {static_cast<QWidget*>(contentEdit()), static_cast<QWidget*>(descriptionEdit()),
                           static_cast<QWidget*>(partnerEdit())}) {
        field->clearFocus();
    }
}

// A negative action keeps no goals, so they are cleared before sync() and changed(), and listeners
// of this change read values without them. Going back to positive does not restore them.
void ActionFormBody::setType(domain::ActionType type) {
    unfocusAll();
    type_ = type;
    if (type == domain::ActionType::negative) {
        goalIds_.clear();
    }
    sync();
    Q_EMIT changed();
}

// sync() runs before the signal here and in the other setters, so a listener finds the widgets
// already matching values().
void ActionFormBody::setSeedIds(QList<qint64> seedIds) {
    seedIds_ = std::move(seedIds);
    sync();
    Q_EMIT changed();
}

void ActionFormBody::setCustomSeedIds(QStringList customSeedIds) {
    customSeedIds_ = std::move(customSeedIds);
    sync();
    Q_EMIT changed();
}

void ActionFormBody::setGoalIds(QStringList goalIds) {
    goalIds_ = std::move(goalIds);
    sync();
    Q_EMIT changed();
}

void ActionFormBody::setRank(qint64 rank) {
    rankValue_ = rank;
    sync();
    Q_EMIT changed();
}

// Without a displayName the typed name stays. The id and permission are stored before setText(),
// because a new text can run fieldChanged() and with it sync(), which must see the new partner. A
// linked partner's field is read-only, yet setText() still works, as read-only blocks only the
// user.
void ActionFormBody::setPartner(std::optional<QString> userId, std::optional<QString> displayName, QString permission) {
    partnerUserId_ = std::move(userId);
    partnerPermission_ = std::move(permission);
    if (displayName) {
        partner_->lineEdit()->setText(*displayName);
    }
    sync();
    Q_EMIT changed();
}

QCoro::Task<> ActionFormBody::showSeedSelector() {
    unfocusAll();
    const auto self = guardOf(this);
    // The predefined seed dialog works with int ids, the form with qint64; an id has to fit an int
    // to survive the way there and back.
    QList<int> initial;
    for (qint64 id : seedIds_) {
        initial.append(int(id));
    }
    // Names for negative actions are asked for only while creating; an edit form passes false
    // whatever the type.
    const bool negativeNames = !options_.editing && type_ == domain::ActionType::negative;
    auto picking = PredefinedSeedSelectorDialog::pick(this, initial, negativeNames, false);
    const std::optional<QList<int>> picked = co_await std::move(picking);
    // No result leaves the choice as it was, while an empty list is a result and clears the seeds.
    if (!self || !picked) {
        co_return;
    }
    QList<qint64> ids;
    for (int id : *picked) {
        ids.append(id);
    }
    self->setSeedIds(ids);
}

QCoro::Task<> ActionFormBody::showCustomSeedSelector() {
    unfocusAll();
    const auto self = guardOf(this);
    const bool negativeNames = !options_.editing && type_ == domain::ActionType::negative;
    auto picking = CustomSeedSelectorDialog::pick(this, container_, customSeedIds_, negativeNames);
    const std::optional<QStringList> picked = co_await std::move(picking);
    if (!self || !picked) {
        co_return;
    }
    self->setCustomSeedIds(*picked);
}

QCoro::Task<> ActionFormBody::showGoalSelector() {
    unfocusAll();
    const auto self = guardOf(this);
    // The offer is taken when the dialog opens, from the seeds chosen at that moment.
    auto picking = showGoalSelectorDialog(this, offeredGoals(), goalIds_);
    const std::optional<QStringList> picked = co_await std::move(picking);
    if (!self || !picked) {
        co_return;
    }
    self->setGoalIds(*picked);
}

void ActionFormBody::fieldChanged() {
    sync();
    Q_EMIT changed();
}

// Pushes the state into the widgets without emitting changed() itself, which lets setters, text
// edits and goal updates all call it.
void ActionFormBody::sync() {
    positive_->setSelected(type_ == domain::ActionType::positive);
    negative_->setSelected(type_ == domain::ActionType::negative);
    rank_->setRank(rankValue_ ? std::optional<int>(int(*rankValue_)) : std::nullopt);
    // A linked user fixes the partner's name, so the field cannot be typed in; an empty id counts
    // as no link.
    partner_->lineEdit()->setReadOnly(partnerUserId_ && !partnerUserId_->isEmpty());
    partnerPicker_->setValue(partnerUserId_, partnerPermission_.isEmpty() ? std::nullopt
                                                                          : std::optional<QString>(partnerPermission_));

    seeds_->setParams({.label = ActionFormTexts::seedsLabel(this),
                       .valueText = seedIds_.isEmpty() ? ActionFormTexts::seedsNone(this)
                                                       : ActionFormTexts::selectedCount(this, int(seedIds_.size())),
                       .hasValue = !seedIds_.isEmpty(),
                       .onTap = [this] { showSeedSelector(); }});
    customSeeds_->setParams({.label = ActionFormTexts::customSeedsLabel(this),
                             .valueText = customSeedIds_.isEmpty()
                                              ? ActionFormTexts::notSelected(this)
                                              : ActionFormTexts::selectedCount(this, int(customSeedIds_.size())),
                             .hasValue = !customSeedIds_.isEmpty(),
                             .onTap = [this] { showCustomSeedSelector(); }});

    // Goals need a positive type and at least one seed of either kind: positive with one custom
    // seed shows the selector, positive with no seeds or a negative type hides it.
    const bool showGoals = type_ == domain::ActionType::positive && (!seedIds_.isEmpty() || !customSeedIds_.isEmpty());
    goals_->setVisible(showGoals);
    if (showGoals) {
        const bool offered = !offeredGoals().isEmpty();
        ActionAssociationSelector::Params params{.label = ActionFormTexts::goalsLabel(this)};
        params.trailingIcon = options_.editing ? actionIcons::chevronRight : actionIcons::flag;
        // Three cases in order: nothing to offer, which wins even if goals are already chosen;
        // some chosen, shown as a count; none chosen, shown as a prompt. With 2 offered and 1
        // chosen, the text is the count for 1 and hasValue is set.
        if (!offered) {
            params.valueText = options_.editing
                                   ? appInlineText(this, "请先选择种子", "請先選擇種子", "Select seeds first")
                                   : appInlineText(this, "没有相关的未完成目标", "沒有相關的未完成目標",
                                                   "No related incomplete goals");
        } else if (!goalIds_.isEmpty()) {
            params.valueText = ActionFormTexts::selectedCount(this, int(goalIds_.size()));
            params.hasValue = true;
        } else {
            params.valueText = options_.editing ? ActionFormTexts::notSelected(this)
                                                : appInlineText(this, "点击选择目标", "點擊選擇目標", "Select goals");
        }
        // params starts without a tap handler, so an empty offer gives the selector nothing to
        // open.
        if (offered) {
            params.onTap = [this] { showGoalSelector(); };
        }
        goals_->setParams(std::move(params));
    }
    if (validatedOnce_) {
        // findChildren() searches the whole tree, so validated fields inside sections added
        // through addSection() are checked again too.
        for (AppValidatedField* field : findChildren<AppValidatedField*>()) {
            field->validate();
        }
    }
}

}  // namespace verdane
