/*
 * Builds the editing form of one composer action and keeps it in step with the controller. Edits
 * leave through updateAction under actionId_, and sync brings the controller's state back into the
 * widgets. The error checks don't look at the draft: they read flags that sync sets just before it
 * validates. Seeds are chosen in dialogs that run as coroutines, so the card may be gone when one
 * finishes. The image chips and the picker are rebuilt when the stored images no longer match what
 * they show.
 */
#include "features/practice/presentation/widgets/practice_action_card_body.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_validated_field.h"
#include "features/goals/presentation/widgets/custom_seed_selector_dialog.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"
#include "features/goals/presentation/widgets/predefined_seed_selector_dialog.h"
#include "features/personal/presentation/widgets/seed_partner_picker.h"
#include "features/practice/presentation/widgets/practice_composer_section.h"
#include "features/practice/presentation/widgets/practice_composer_texts.h"
#include "features/verdane/presentation/widgets/action_association_selector.h"
#include "features/verdane/presentation/widgets/action_content_input_formatter.h"
#include "features/verdane/presentation/widgets/action_rank_selector.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "features/verdane/presentation/widgets/image_selection_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {

namespace {

constexpr int practiceTitleLimit = 150;
constexpr char32_t chipCloseGlyph = 0xE5CD;  // close
constexpr char32_t detailsOpenGlyph = 0xE5CE;    // expand_less
constexpr char32_t detailsClosedGlyph = 0xE5CF;  // expand_more

// One removable chip: its label and a small close button.
QWidget* practiceImageChip(const QString& label, const QString& key, const QColor& color,
                           std::function<void()> remove) {
    auto* chip = new QWidget;
    chip->setObjectName(key);
    // The key serves as object name and as selector, which keeps the border on the chip itself and
    // off the label and button inside it. It has to be a plain identifier to work as a selector.
    chip->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 12px; }")
                            .arg(key, color.name(QColor::HexArgb)));
    auto* line = new QHBoxLayout(chip);
    line->setContentsMargins(10, 2, 2, 2);
    line->setSpacing(2);
    auto* text = new QLabel(label);
    setAppTextStyle(text, AppTextStyle::labelMedium);
    line->addWidget(text);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("practice-image-chip-remove"));
    close->setAutoRaise(true);
    close->setFixedSize(28, 28);
    close->setStyleSheet(QStringLiteral("QToolButton { min-width: 28px; min-height: 28px; padding: 0; }"));
    close->setIcon(QIcon(practiceGlyphPixmap(chipCloseGlyph, color, 16)));
    // With the button as context object, the connection and the moved-in callback end together
    // with the chip.
    QObject::connect(close, &QToolButton::clicked, close, std::move(remove));
    line->addWidget(close);
    return chip;
}

// An unset rank stays nullopt and doesn't turn into 0, so the selector can tell "none chosen" from
// a number.
std::optional<int> practiceRankOf(const PracticeActionDraft& draft) {
    return draft.actionRank ? std::optional<int>(int(*draft.actionRank)) : std::nullopt;
}

// Equal stretch shares the width among the parts, and top alignment keeps them in line when one is
// taller than its neighbours.
QWidget* practiceRow(QList<QWidget*> parts, int spacing = 12) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts) {
        layout->addWidget(part, 1, Qt::AlignTop);
    }
    return row;
}

}  // namespace

// The text fields get their draft texts before their change signals are connected, so filling them
// isn't sent to the controller as an edit. Polarity, seed counts, the partner link and image chips
// aren't filled here; they appear with the first sync.
PracticeActionCardBody::PracticeActionCardBody(ProviderContainer& container,
                                               std::shared_ptr<PracticeEntryComposerController> controller,
                                               QString actionId, QWidget* parent)
    : QWidget(parent), container_(container), controller_(std::move(controller)), actionId_(std::move(actionId)) {
    setObjectName(QStringLiteral("practice-action-body-") + actionId_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Null when the form has no action with this id; the fields below then start empty.
    const PracticeComposerAction* card = draft();

    title_ = new GoalFormTextField({.label = appFeatureText(parent, QStringLiteral("发生了什么")), .maxLines = 4});
    title_->setObjectName(QStringLiteral("practice-action-title-") + actionId_);
    title_->counter()->hide();
    title_->plainTextEdit()->setPlainText(card ? card->title : QString());
    installActionTextCharacterLimit(title_->plainTextEdit(), practiceTitleLimit);
    practiceFitLines(title_->plainTextEdit());
    // The check reports what sync decided and doesn't read the text itself, so typing alone raises
    // no error before the state has come back through sync.
    title_->setCheck([this]() -> std::optional<QString> {
        if (titleMissing_) {
            return appInlineText(this, "请输入行为内容", "請輸入行為內容", "Please enter action content");
        }
        return std::nullopt;
    });
    connect(title_, &GoalFormTextField::changed, this, [this] {
        // The text is copied into the lambda, so the update doesn't depend on the field when the
        // controller applies it.
        const QString text = title_->text();
        controller_->updateAction(actionId_, [text](PracticeComposerAction& a) { a.title = text; });
    });
    layout->addWidget(title_);

    description_ =
        new GoalFormTextField({.label = appFeatureText(parent, QStringLiteral("具体描述（可选）")), .maxLines = 5});
    description_->setObjectName(QStringLiteral("practice-action-description-") + actionId_);
    description_->counter()->hide();
    description_->plainTextEdit()->setPlainText(card ? card->description : QString());
    practiceFitLines(description_->plainTextEdit(), 2);
    connect(description_, &GoalFormTextField::changed, this, [this] {
        const QString text = description_->text();
        controller_->updateAction(actionId_, [text](PracticeComposerAction& a) { a.description = text; });
    });
    layout->addWidget(description_);

    details_ = new QWidget;
    details_->setObjectName(QStringLiteral("practice-action-details-") + actionId_);
    auto* detailsColumn = new QVBoxLayout(details_);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    detailsColumn->setSpacing(12);
    detailsToggle_ = new QToolButton;
    detailsToggle_->setObjectName(QStringLiteral("practice-action-details-toggle"));
    detailsToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    detailsToggle_->setAutoRaise(true);
    detailsToggle_->setText(appInlineText(parent, "评级、种子与图片", "評級、種子與圖片", "Rating, seeds & photos"));
    detailsToggle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(detailsToggle_, &QToolButton::clicked, this, [this] {
        actionClearFocus(this);
        setDetailsExpanded(!detailsExpanded());
    });
    detailsColumn->addWidget(detailsToggle_);
    detailsBody_ = new QWidget;
    auto* detailsLayout = new QVBoxLayout(detailsBody_);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->setSpacing(12);

    // A polarity button only writes the type. Its selected look follows in sync, which compares
    // the stored type for both buttons, so choosing one also releases the other.
    positive_ = new ActionPolarityButton(appInlineText(parent, "正面行为", "正面行為", "Positive"),
                                         actionPositiveColor(), false, [this] {
                                             controller_->updateAction(actionId_, [](PracticeComposerAction& a) {
                                                 a.type = QStringLiteral("POSITIVE");
                                             });
                                         });
    positive_->setObjectName(QStringLiteral("practice-action-positive-") + actionId_);
    negative_ = new ActionPolarityButton(appInlineText(parent, "负面行为", "負面行為", "Negative"),
                                         actionNegativeColor(), false, [this] {
                                             controller_->updateAction(actionId_, [](PracticeComposerAction& a) {
                                                 a.type = QStringLiteral("NEGATIVE");
                                             });
                                         });
    negative_->setObjectName(QStringLiteral("practice-action-negative-") + actionId_);
    rank_ = new ActionRankSelector(card ? practiceRankOf(*card) : std::nullopt,
                                   [this](int rank) {
                                       controller_->updateAction(
                                           actionId_, [rank](PracticeComposerAction& a) { a.actionRank = rank; });
                                   });
    rank_->setObjectName(QStringLiteral("practice-action-rank-") + actionId_);
    // Both buttons and the rank selector share one validated field, since the type error concerns
    // the pair and not a single button. The rank itself is not checked.
    typeCheck_ = new AppValidatedField(practiceRow({positive_, negative_, rank_}), [this]() -> std::optional<QString> {
        if (typeMissing_) {
            return appInlineText(this, "请选择正面或负面行为", "請選擇正面或負面行為",
                                 "Choose a positive or negative action");
        }
        return std::nullopt;
    });
    detailsLayout->addWidget(typeCheck_);

    // A QCoro task starts running at once and carries on after its task object is dropped, so the
    // handler can return while the dialog is open.
    seeds_ = new ActionAssociationSelector({.onTap = [this] {
        auto picking = pickSeeds();
        Q_UNUSED(picking);
    }});
    seeds_->setObjectName(QStringLiteral("practice-action-seeds-") + actionId_);
    seedCheck_ = new AppValidatedField(seeds_, [this]() -> std::optional<QString> {
        if (seedMissing_) {
            return appInlineText(this, "请至少选择一个种子", "請至少選擇一個種子", "Please select at least one seed");
        }
        return std::nullopt;
    });
    customSeeds_ = new ActionAssociationSelector({.onTap = [this] {
        auto picking = pickCustomSeeds();
        Q_UNUSED(picking);
    }});
    customSeeds_->setObjectName(QStringLiteral("practice-action-custom-seeds-") + actionId_);
    detailsLayout->addWidget(practiceRow({seedCheck_, customSeeds_}));

    // The seed partner picker stands above the partner-name field and fills it.
    partnerPicker_ = new SeedPartnerPicker(container_, [this](QString userId, std::optional<QString> name,
                                                              std::optional<QString> permission) {
        // partner_ is created further down, so this callback must not arrive with a name before
        // the constructor has got that far.
        if (name) {
            partner_->lineEdit()->setText(*name);
        }
        controller_->updateAction(actionId_, [userId, name, permission](PracticeComposerAction& a) {
            // The link, name and permission change in one update. An empty user id becomes
            // nullopt, which removes the link; without a name or permission the stored one stays.
            // For example, an empty id with no name unlinks the partner but keeps the typed name.
            a.seedPartnerUserId = userId.isEmpty() ? std::nullopt : std::optional<QString>(userId);
            if (name) {
                a.seedPartner = *name;
            }
            a.seedPartnerPermission = permission.value_or(a.seedPartnerPermission);
        });
    });
    partnerPicker_->setObjectName(QStringLiteral("practice-action-partner-picker-") + actionId_);
    detailsLayout->addWidget(partnerPicker_);
    partner_ = new GoalFormTextField({.label = appFeatureText(parent, QStringLiteral("种子伙伴（可选）"))});
    partner_->setObjectName(QStringLiteral("practice-action-partner-") + actionId_);
    partner_->counter()->hide();
    partner_->lineEdit()->setText(card ? card->seedPartner : QString());
    connect(partner_, &GoalFormTextField::changed, this, [this] {
        const QString text = partner_->text();
        controller_->updateAction(actionId_, [text](PracticeComposerAction& a) { a.seedPartner = text; });
    });
    detailsLayout->addWidget(partner_);

    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("practice-action-images-") + actionId_);
    // rebuildChips casts this layout back to AppWrapLayout, so the type set here and the cast
    // there have to change together.
    new AppWrapLayout(8, 8, chips_, AppWrapLayout::Lines::start);
    detailsLayout->addWidget(chips_);
    // The holder keeps the picker's place in the column while rebuildPicker swaps the widget
    // inside it.
    pickerHolder_ = new QWidget;
    new QVBoxLayout(pickerHolder_);
    pickerHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addWidget(pickerHolder_);
    rebuildPicker();

    detailsColumn->addWidget(detailsBody_);
    layout->addWidget(details_);
    // Runs last because it needs the toggle and the body; besides folding the details it gives the
    // toggle its first icon.
    setDetailsExpanded(false);
}

// Looks the action up anew on each call and gives null once the id is no longer in the form. Treat
// the pointer as short-lived: the pickers below read it before they wait, not after.
const PracticeComposerAction* PracticeActionCardBody::draft() const {
    return controller_->state().form.action(actionId_);
}

QPlainTextEdit* PracticeActionCardBody::titleEdit() const { return title_->plainTextEdit(); }
QPlainTextEdit* PracticeActionCardBody::descriptionEdit() const { return description_->plainTextEdit(); }
QLineEdit* PracticeActionCardBody::partnerEdit() const { return partner_->lineEdit(); }

// isHidden reports the widget's own explicit state, so the answer is right even while the card or
// a parent isn't on screen; isVisible would be false then.
bool PracticeActionCardBody::detailsExpanded() const { return !detailsBody_->isHidden(); }

// The body's visibility is the sole record of the expanded state. Showing or hiding it elsewhere
// would leave the toggle with the wrong arrow.
void PracticeActionCardBody::setDetailsExpanded(bool expanded) {
    detailsBody_->setVisible(expanded);
    const QColor muted = AppTheme::of(this)->scheme.onSurfaceVariant;
    detailsToggle_->setIcon(QIcon(practiceGlyphPixmap(expanded ? detailsOpenGlyph : detailsClosedGlyph, muted, 20)));
}

// Collects the messages left by the last validation without running the checks again; the order
// follows the card from top to bottom.
QStringList PracticeActionCardBody::errorTexts() const {
    QStringList texts;
    for (const AppValidatedField* field : {title_->validated(), typeCheck_, seedCheck_}) {
        if (field->errorText()) {
            texts.push_back(*field->errorText());
        }
    }
    return texts;
}

// Widgets are left as they are when the state no longer holds this action. The order inside
// matters: flags first, then validation, which reads them, then the displayed values.
void PracticeActionCardBody::sync(const PracticeComposerState& state) {
    const PracticeComposerAction* card = state.form.action(actionId_);
    if (!card) {
        return;
    }
    const PracticeActionDraft& d = *card;
    const PracticeType practiceType = controller_->practiceType();
    const bool input = practiceHasActionInput(*card);
    // A title of spaces counts as missing. A card without input is spared as long as the form has
    // entries; if it has none, the blank card is flagged, so an empty form still shows one error
    // to act on. In that case typeMissing_ and seedMissing_ stay false, because both need input.
    titleMissing_ = state.showErrors && d.title.trimmed().isEmpty() && (input || !practiceHasEntries(state.form));
    typeMissing_ = state.showErrors && input && d.type != QLatin1String("POSITIVE") && d.type != QLatin1String("NEGATIVE");
    // Seeds are required for the standard practice type alone, and custom seeds don't stand in for
    // them: one custom seed with an empty seedIds still counts as missing.
    seedMissing_ = state.showErrors && input && practiceType == PracticeType::standard && d.seedIds.empty();
    if (state.showErrors) {
        title_->validated()->validate();
        typeCheck_->validate();
        seedCheck_->validate();
    }
    // setPlainText moves the cursor to the start and drops the undo history, so it runs only for a
    // real difference. When the user's own keystroke comes back through the controller, the texts
    // match and the field is left alone.
    if (title_->text() != d.title) {
        title_->plainTextEdit()->setPlainText(d.title);
    }
    // Any other type, such as an empty one, leaves both buttons unselected.
    positive_->setSelected(d.type == QLatin1String("POSITIVE"));
    negative_->setSelected(d.type == QLatin1String("NEGATIVE"));
    rank_->setRank(practiceRankOf(d));
    // A fresh parameter set is passed, so the tap handler has to be given again; leaving it out
    // would hand over an empty one.
    seeds_->setParams({.label = appInlineText(this, "关联种子", "關聯種子", "Related Seeds"),
                       .valueText = d.seedIds.empty() ? appInlineText(this, "请选择种子", "請選擇種子", "Select seeds")
                                                      : practiceSelectedCountText(this, int(d.seedIds.size())),
                       .hasValue = !d.seedIds.empty(),
                       .onTap = [this] {
                           auto picking = pickSeeds();
                           Q_UNUSED(picking);
                       }});
    customSeeds_->setParams(
        {.label = appInlineText(this, "自定义种子", "自訂種子", "Custom Seeds"),
         .valueText = d.customSeedIds.isEmpty() ? appInlineText(this, "未选择", "未選擇", "Not selected")
                                                : practiceSelectedCountText(this, int(d.customSeedIds.size())),
         .hasValue = !d.customSeedIds.isEmpty(),
         .onTap = [this] {
             auto picking = pickCustomSeeds();
             Q_UNUSED(picking);
         }});
    // While a partner is linked by user id the name can't be typed over, which keeps name and id
    // from drifting apart. Clearing the link opens the field again.
    partner_->lineEdit()->setReadOnly(d.seedPartnerUserId && !d.seedPartnerUserId->isEmpty());
    partnerPicker_->setValue(d.seedPartnerUserId, d.seedPartnerPermission);
    rebuildChips(d);
    // The draft has no picked files but the widget still shows some, so the widget is out of date.
    // If the user removes the last file, both sides are empty and no rebuild follows.
    if (card->pickedImages.isEmpty() && picker_ && !picker_->selectedImages().isEmpty()) {
        // The picked files were kept on this device (they show as local images now).
        rebuildPicker();
    }
}

// Compares a list of the images with the one shown last and keeps the existing chips when nothing
// changed. The prefixes keep the two kinds apart: a.png moving from local to uploaded turns
// "path:a.png" into "name:a.png" and counts as a change.
void PracticeActionCardBody::rebuildChips(const PracticeActionDraft& d) {
    QStringList shown;
    for (const QString& path : d.localImagePaths) {
        shown.push_back(QStringLiteral("path:") + path);
    }
    for (const QString& name : d.imageNames) {
        shown.push_back(QStringLiteral("name:") + name);
    }
    if (shown == shownChips_) {
        return;
    }
    shownChips_ = shown;
    auto* layout = static_cast<AppWrapLayout*>(chips_->layout());
    layout->clear();
    const QColor color = AppTheme::of(this)->scheme.primary;
    for (const QString& path : d.localImagePaths) {
        layout->addWidget(practiceImageChip(appInlineText(this, "本地图片", "本地圖片", "Local images"),
                                            QStringLiteral("practice-local-image"), color, [this, path] {
                                                // The path is captured by value because the draft
                                                // behind d may have changed by the time of the
                                                // click. removeOne takes out a single entry, so a
                                                // path listed twice keeps its other chip.
                                                controller_->updateAction(actionId_, [path](PracticeComposerAction& a) {
                                                    a.localImagePaths.removeOne(path);
                                                });
                                            }));
    }
    for (const QString& name : d.imageNames) {
        layout->addWidget(practiceImageChip(appInlineText(this, "已上传图片", "已上傳圖片", "Uploaded images"),
                                            QStringLiteral("practice-uploaded-image"), color, [this, name] {
                                                controller_->updateAction(actionId_, [name](PracticeComposerAction& a) {
                                                    a.imageNames.removeOne(name);
                                                });
                                            }));
    }
    // Hides the strip once its last chip has gone, so the column spends no spacing on an empty
    // row.
    chips_->setVisible(!shown.isEmpty());
}

// Replaces the picker with a new, empty one; on the first call there is no old one to remove.
void PracticeActionCardBody::rebuildPicker() {
    if (picker_) {
        // Hiding takes the old picker out of the layout's space at once, while deleteLater keeps
        // it alive until control is back in the event loop. A direct delete could destroy it while
        // one of its own callbacks is still running.
        picker_->hide();
        picker_->deleteLater();
    }
    picker_ = new ImageSelectionWidget(
        container_,
        [this](const QStringList& files) {
            // The whole list replaces the draft's picked files; nothing is appended.
            controller_->updateAction(actionId_, [files](PracticeComposerAction& a) { a.pickedImages = files; });
        },
        3);
    picker_->setObjectName(QStringLiteral("practice-action-picker-") + actionId_);
    pickerHolder_->layout()->addWidget(picker_);
}

// Lets the user choose predefined seeds and stores the result. It ends without a dialog when the
// action is gone or the controller is locked.
QCoro::Task<> PracticeActionCardBody::pickSeeds() {
    const PracticeComposerAction* card = draft();
    if (!card || controller_->locked()) {
        co_return;
    }
    actionClearFocus(this);
    // The card can be deleted while the dialog is open, so members are reached through this guard
    // after the wait.
    const auto self = guardOf(this);
    QList<int> chosen;
    // The dialog works with int ids while the draft stores qint64, hence the conversion here and
    // back again below.
    for (const qint64 seed : card->seedIds) {
        chosen.push_back(int(seed));
    }
    const bool negative = card->type == QLatin1String("NEGATIVE");
    auto picking = PredefinedSeedSelectorDialog::pick(this, chosen, negative, false);
    const std::optional<QList<int>> picked = co_await std::move(picking);
    // No value means the dialog gave no result, and the stored seeds stay. An empty list is a
    // result and clears them.
    if (!self || !picked) {
        co_return;
    }
    std::vector<qint64> seeds;
    for (const int seed : *picked) {
        seeds.push_back(seed);
    }
    // Capturing by reference relies on updateAction running the change before it returns, since
    // seeds is a local of this coroutine.
    self->controller_->updateAction(self->actionId_, [&](PracticeComposerAction& a) { a.seedIds = seeds; });
}

// Takes the same steps as pickSeeds, including the guard after the wait, but the ids are strings
// and pass through without conversion.
QCoro::Task<> PracticeActionCardBody::pickCustomSeeds() {
    const PracticeComposerAction* card = draft();
    if (!card || controller_->locked()) {
        co_return;
    }
    actionClearFocus(this);
    const auto self = guardOf(this);
    const bool negative = card->type == QLatin1String("NEGATIVE");
    auto picking = CustomSeedSelectorDialog::pick(this, container_, card->customSeedIds, negative);
    const std::optional<QStringList> picked = co_await std::move(picking);
    if (!self || !picked) {
        co_return;
    }
    self->controller_->updateAction(self->actionId_,
                                    [&](PracticeComposerAction& a) { a.customSeedIds = *picked; });
}

}  // namespace verdane
