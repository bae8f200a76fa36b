/*
 * Builds the modal view of one action record and runs the edit and delete flows started from it.
 * The title row, body and buttons are made first, since the base dialog needs them in its
 * constructor. The body then gets a fixed information panel and, below it, one container that
 * rebuild() replaces whenever the verdane, goal or custom seed state changes. The dialog works on
 * its own copy of the action, which is not updated here, so a saved edit closes it. Editing and
 * deleting are coroutines that check a guard after each wait, because the dialog can be gone by
 * then.
 */
#include "features/verdane/presentation/widgets/action_dialog_fit.h"
#include "features/verdane/presentation/widgets/action_detail_dialog.h"

#include "core/widgets/text/plain_text_label.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/verdane/presentation/widgets/action_ai_hooks.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/error/app_exceptions.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "core/network/media/image_cache_service.h"
#include "core/network/media/media_providers.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/goals/application/custom_seed_controller.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "features/goals/presentation/widgets/goal_detail_dialog.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/presentation/widgets/action_colors.h"
#include "features/verdane/presentation/widgets/action_commitment_section.h"
#include "features/verdane/presentation/widgets/action_confirm_dialog.h"
#include "features/verdane/presentation/widgets/action_form_painting.h"
#include "features/verdane/presentation/widgets/action_image_tiles.h"
#include "features/verdane/presentation/widgets/action_rank.h"
#include "features/verdane/presentation/widgets/action_seed_chips.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "features/verdane/presentation/widgets/cached_network_image_widget.h"
#include "features/verdane/presentation/widgets/edit_action_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

QLabel* actionDetailBadge(const QString& text, const QColor& color, bool circle = false) {
    auto* badge = new QLabel(text);
    const QColor fill = actionTint(color, 0.15);
    badge->setAlignment(Qt::AlignCenter);
    // The chained arg() calls each fill the lowest marker left, so their order must match %1 to
    // %6: text colour, then red, green, blue and alpha of the tint, then the radius. A circle
    // badge gets a 13-pixel radius instead of 8.
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); border-radius: %6px; "
                                        "padding: 3px 10px; font-weight: 600; }")
                             .arg(color.name())
                             .arg(fill.red())
                             .arg(fill.green())
                             .arg(fill.blue())
                             .arg(fill.alphaF())
                             .arg(circle ? 13 : 8));
    return badge;
}

QLabel* actionDetailSecondary(const QWidget* context, const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, appThemeSecondaryTextColor(context, QColor(0x75, 0x75, 0x75)));
    label->setPalette(palette);
    return label;
}

QLabel* actionDetailHeading(const QString& text) {
    auto* heading = new QLabel(text);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    return heading;
}

// The three texts are simplified Chinese, traditional Chinese and English, and only English has a
// singular: 1 gives "1 image", 3 gives "3 images".
QString actionDetailImageCount(const QWidget* context, int count) {
    const QString n = QString::number(count);
    return AppLocalizations::of(context).pick(n + QStringLiteral(" 张"), n + QStringLiteral(" 張"),
                                              count == 1 ? QStringLiteral("1 image") : n + QStringLiteral(" images"));
}

}  // namespace

// Widgets made before the dialog object exists, kept together so that one constructor can hand
// them to the base class and also keep its own pointers to the buttons.
struct ActionDetailDialog::Parts {
    QWidget* title;
    QWidget* body;
    QPushButton* remove;
    QPushButton* edit;
    QPushButton* ok;
};

// Static because it runs while the constructor arguments are still being worked out, before any
// member can be used; the texts and theme come from context instead.
ActionDetailDialog::Parts ActionDetailDialog::makeParts(const domain::ActionEntity& action, QWidget* context) {
    Parts parts{};
    parts.title = new QWidget;
    auto* row = new QHBoxLayout(parts.title);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(appInlineText(context, "行为详情页", "行為詳情頁", "Action Details"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    row->addWidget(title, 1);
    auto* type = actionDetailBadge(actionTypeText(context, action.type), actionTypeColor(action.type));
    type->setObjectName(QStringLiteral("action-detail-type"));
    row->addWidget(type);
    // The stored rank is narrowed to int for ActionRank. A missing rank stays empty, and a rank
    // whose letter is empty adds no chip, so the title row then ends with the type badge.
    const std::optional<int> rank = action.actionRank ? std::optional<int>(int(*action.actionRank)) : std::nullopt;
    if (!ActionRank::letter(rank).isEmpty()) {
        const bool glass = AppThemeVisuals::of(context).family == AppThemeFamily::liquidGlass;
        auto* chip = actionDetailBadge(ActionRank::letter(rank), ActionRank::color(rank), glass);
        chip->setObjectName(QStringLiteral("action-detail-rank"));
        row->addWidget(chip);
    }
    parts.body = new QWidget;
    parts.remove = new QPushButton(appInlineText(context, "删除", "刪除", "Delete"));
    parts.remove->setObjectName(QStringLiteral("action-detail-delete"));
    parts.remove->setFlat(true);
    parts.remove->setStyleSheet(QStringLiteral("QPushButton { color: #D32F2F; }"));
    parts.edit = new QPushButton(appInlineText(context, "编辑", "編輯", "Edit"));
    parts.edit->setObjectName(QStringLiteral("action-detail-edit"));
    parts.edit->setFlat(true);
    parts.ok = new QPushButton(appInlineText(context, "确定", "確定", "OK"));
    parts.ok->setObjectName(QStringLiteral("action-detail-ok"));
    return parts;
}

// Passes action on as a copy, not moved: the order in which arguments are evaluated is
// unspecified, so a move could leave makeParts() reading an emptied entity.
ActionDetailDialog::ActionDetailDialog(ProviderContainer& container, domain::ActionEntity action, QWidget* context)
    : ActionDetailDialog(container, action, context, makeParts(action, context)) {}

ActionDetailDialog::ActionDetailDialog(ProviderContainer& container, domain::ActionEntity action, QWidget* context,
                                       Parts parts)
    : AppAdaptiveAlertDialog(
          [&] {
              // Runs before the base class is constructed, so it may use the parts but no member
              // of this object.
              AppAdaptiveAlertDialogParams params;
              params.title = AppDialogTitle(parts.title);
              params.content = parts.body;
              params.actions = {parts.remove, parts.edit, parts.ok};
              params.maxWidth = 900;
              params.scrollable = true;
              return params;
          }(),
          context),
      container_(container),
      action_(std::move(action)),
      controller_(container.read(verdaneControllerProvider)),
      delete_(parts.remove),
      edit_(parts.edit),
      ok_(parts.ok) {
    setObjectName(QStringLiteral("action-detail-dialog"));
    new ActionDialogFit(this, 760);
    body_ = new QVBoxLayout(parts.body);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(14);
    // Added once and outside rebuild(), because everything in it comes from action_, which stays
    // the same for the dialog's life.
    body_->addWidget(buildInformationPanel());
    connect(ok_, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    connect(edit_, &QPushButton::clicked, this, [this] { showEditDialog(); });
    connect(delete_, &QPushButton::clicked, this, [this] { showDeleteConfirmDialog(); });
    // The callbacks ignore the state they are given, since rebuild() reads the current state of
    // the controllers itself. The direct call after them fills the first view without waiting for
    // a change.
    controller_->listen(this, [this](const VerdaneState&) { rebuild(); });
    container_.read(goalControllerProvider)->listen(this, [this](const GoalState&) { rebuild(); });
    container_.read(customSeedControllerProvider)->listen(this, [this](const CustomSeedState&) { rebuild(); });
    rebuild();
    preloadImages();
}

void ActionDetailDialog::preloadImages() {
    if (action_.imageNames.isEmpty()) {
        return;
    }
    const std::shared_ptr<ImageCacheService> urls = container_.read(imageCacheServiceProvider);
    // Fire and forget: thumbnails that miss a URL show their own error view.
    urls->preloadImageUrls(action_.imageNames);
}

// Builds the part of the body that depends on the action alone. Optional pieces are left out when
// empty, so a bare action shows its title, a divider and the creation time.
QWidget* ActionDetailDialog::buildInformationPanel() {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* title = new PlainTextLabel(action_.title);
    title->setObjectName(QStringLiteral("action-detail-title"));
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    column->addWidget(title);
    if (action_.description && !action_.description->isEmpty()) {
        auto* description = actionDetailSecondary(this, *action_.description);
        description->setObjectName(QStringLiteral("action-detail-description"));
        column->addWidget(description);
    }
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(
        QStringLiteral("color: %1;").arg(appThemeNeutralBorderColor(this, QColor(0xE0, 0xE0, 0xE0)).name()));
    column->addWidget(divider);

    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(16);
    rows->setVerticalSpacing(6);
    rows->setColumnMinimumWidth(0, 88);
    rows->setColumnStretch(1, 1);
    // addRow captures row by reference and advances it, so skipped entries leave no gap: the image
    // count sits in grid row 2 with a seed partner and in row 1 without one.
    int row = 0;
    const auto addRow = [&](const QString& label, const QString& value, const char* name) {
        rows->addWidget(actionDetailSecondary(this, label), row, 0, Qt::AlignTop);
        auto* shown = new QLabel(value);
        shown->setObjectName(QString::fromLatin1(name));
        shown->setWordWrap(true);
        rows->addWidget(shown, row, 1);
        ++row;
    };
    addRow(appInlineText(this, "创建时间", "建立時間", "Created"),
           formatLocalizedDateTime(AppLocalizations::of(this), action_.timestamp), "action-detail-created");
    if (action_.seedPartner && !action_.seedPartner->isEmpty()) {
        addRow(appInlineText(this, "种子伙伴", "種子夥伴", "Seed partner"), *action_.seedPartner,
               "action-detail-partner");
    }
    if (!action_.imageNames.isEmpty()) {
        addRow(appInlineText(this, "图片数量", "圖片數量", "Images"),
               actionDetailImageCount(this, int(action_.imageNames.size())), "action-detail-image-count");
    }
    column->addLayout(rows);

    if (!action_.localImagePaths.isEmpty()) {
        auto* locals = new QWidget;
        locals->setObjectName(QStringLiteral("action-detail-local-images"));
        auto* wrap = new AppWrapLayout(8, 8, locals, AppWrapLayout::Lines::start);
        for (const QString& path : action_.localImagePaths) {
            // The handler copies path, because the loop variable is a reference and the tap comes
            // later.
            auto* tile = new ActionImageTile(path, [this, path] { showLocalImageViewer(this, path); }, {});
            tile->deleteButton()->hide();
            wrap->addWidget(tile);
        }
        column->addWidget(locals);
    }
    if (!action_.imageNames.isEmpty()) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(divider->styleSheet());
        column->addWidget(line);
        auto* images = new QWidget;
        images->setObjectName(QStringLiteral("action-detail-images"));
        auto* wrap = new AppWrapLayout(8, 8, images);
        for (const QString& name : action_.imageNames) {
            wrap->addWidget(new CachedNetworkImageWidget(
                container_, {.imageName = name, .size = {90, 90}, .radius = 8, .onTap = [this, name] {
                                 showFullScreenCachedImage(this, container_, name);
                             }}));
        }
        column->addWidget(images);
    }
    auto* panel = new AppAdaptiveContentPanel(inner, {});
    panel->setObjectName(QStringLiteral("action-detail-information-panel"));
    return panel;
}

// Returns null when there are no chips, so that rebuild() adds neither an empty widget nor its
// spacing. The custom seed state is read on each call, which is how changed custom seeds reach the
// chips.
QWidget* ActionDetailDialog::buildSeedSection() {
    const QList<ActionSeedChip> chips =
        actionSeedChips(this, action_, container_.read(customSeedControllerProvider)->state().seeds);
    if (chips.isEmpty()) {
        return nullptr;
    }
    // The parent is only temporary: adding the section to the layout of dynamic_ moves it under
    // dynamic_, so the two are deleted together.
    auto* section = new QWidget(body_->parentWidget());
    section->setObjectName(QStringLiteral("action-detail-seeds"));
    auto* wrap = new AppWrapLayout(6, 6, section, AppWrapLayout::Lines::start);
    const bool negative = action_.type == domain::ActionType::negative;
    for (const ActionSeedChip& chip : chips) {
        // The colour depends on two questions, custom or not and negative or not: a custom seed is
        // orange in a negative action and blue otherwise, any other seed red or green.
        const AppColorSwatch swatch = chip.custom ? (negative ? actionOrangeSwatch() : AppColorSwatch::blue())
                                                  : (negative ? actionRedSwatch() : AppColorSwatch::green());
        auto* view = new AppAssociationChip(chip.label, swatch);
        view->setProperty("actionSeedChip", chip.label);
        wrap->addWidget(view);
    }
    return section;
}

// Goals are shown for a positive action only. The loop runs over the controller's goals, not over
// goalIds, so the order is the controller's and an id without a loaded goal is dropped: ids a, b,
// c with goals c, a loaded show c, then a.
QWidget* ActionDetailDialog::buildRelatedGoals() {
    if (action_.type != domain::ActionType::positive || action_.goalIds.isEmpty()) {
        return nullptr;
    }
    QList<Goal> shown;
    for (const Goal& goal : container_.read(goalControllerProvider)->state().goals) {
        if (action_.goalIds.contains(goal.id)) {
            shown.append(goal);
        }
    }
    // Checked again after the lookup, so the heading never stands without a goal under it.
    if (shown.isEmpty()) {
        return nullptr;
    }
    auto* section = new QWidget(body_->parentWidget());
    section->setObjectName(QStringLiteral("action-detail-goals"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(actionDetailHeading(appInlineText(this, "关联目标", "關聯目標", "Related Goals")));
    for (const Goal& goal : shown) {
        auto* texts = new QWidget;
        auto* lines = new QVBoxLayout(texts);
        lines->setContentsMargins(0, 0, 0, 0);
        auto* name = new PlainTextLabel(goal.name);
        QFont font = name->font();
        font.setWeight(QFont::DemiBold);
        name->setFont(font);
        lines->addWidget(name);
        if (goal.description && !goal.description->isEmpty()) {
            auto* description = actionDetailSecondary(this, *goal.description);
            // Caps the description at about two lines: a line spacing of 16 gives 16 * 2 + 2 = 34
            // pixels.
            description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
            lines->addWidget(description);
        }
        // goal is copied into the handler, because the shown list is gone once this method
        // returns.
        auto* tile = new AppAdaptiveSelectorTile(
            texts, {.onTap = [this, goal] { GoalDetailDialog::show(this, container_, goal); }});
        tile->setObjectName(QStringLiteral("action-detail-goal-") + goal.id);
        column->addWidget(tile);
    }
    return section;
}

// Throws away the changeable part of the body and builds it anew from action_ and the controllers'
// current state. The blocks come in the order seeds, analysis, goals, commitments, and one whose
// builder returns null is skipped.
void ActionDetailDialog::rebuild() {
    if (dynamic_) {
        // A state change may start from a widget inside dynamic_, so the old container is deleted
        // later, from the event loop, and not under a running handler. Until then it must be out
        // of the layout and hidden, or old and new would show together. commitments_ points into
        // it and is cleared too.
        body_->removeWidget(dynamic_);
        dynamic_->hide();
        dynamic_->deleteLater();
        dynamic_ = nullptr;
        commitments_ = nullptr;
    }
    // Made inside the dialog, so its texts and colours follow the dialog's locale and theme.
    dynamic_ = new QWidget(body_->parentWidget());
    auto* column = new QVBoxLayout(dynamic_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    if (QWidget* seeds = buildSeedSection()) {
        column->addWidget(seeds);
    }
    // The analysis entry, only while its plugin is on.
    if (containsPlugin(*container_.read(enabledPluginsProvider), plugin_ids::singleActionAnalysis)) {
        // An empty builder and a builder that returns null both mean no entry.
        const ActionAnalysisEntryBuilder entry = *container_.read(actionAnalysisEntryProvider);
        if (QWidget* analysis = entry ? entry(container_, action_, dynamic_) : nullptr) {
            column->addWidget(analysis);
        }
    }
    if (QWidget* goals = buildRelatedGoals()) {
        column->addWidget(goals);
    }
    const QList<domain::CommitmentEntity> collection =
        actionCommitmentCollection(action_, controller_->state().allCommitments);
    if (!collection.isEmpty()) {
        commitments_ = new ActionCommitmentSection(controller_, collection, {}, std::chrono::seconds(1), dynamic_);
        column->addWidget(commitments_);
    }
    body_->addWidget(dynamic_);
}

// The guard is taken before the wait and tested after it, since the dialog can be destroyed while
// the editor is open. A saved edit closes this dialog, whose action_ still holds the old values; a
// cancelled one leaves it open.
QCoro::Task<> ActionDetailDialog::showEditDialog() {
    const auto self = guardOf(this);
    auto editing = showEditActionDialog(this, container_, action_);
    const bool saved = co_await std::move(editing);
    if (self && saved) {
        dismissAppDialog(self.get());
    }
}

// Asks, deletes, closes the dialog, then reports on the page beneath. The dialog closes after a
// failed delete as well, so the message there is what tells the two outcomes apart.
QCoro::Task<> ActionDetailDialog::showDeleteConfirmDialog() {
    const auto self = guardOf(this);
    auto asking =
        showActionConfirmDialog(this, {.title = appInlineText(this, "确认删除", "確認刪除", "Confirm Delete"),
                                       .question = appInlineText(this, "确定要删除这条行为记录吗？",
                                                                 "確定要刪除這條行為記錄嗎？", "Delete this action?"),
                                       .subject = action_.title,
                                       .confirmLabel = appInlineText(this, "删除", "刪除", "Delete"),
                                       .confirmColor = QColor(0xD3, 0x2F, 0x2F)});
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    // Keeps the controller alive in the coroutine frame, even if the dialog and its controller_ go
    // away during the delete.
    const std::shared_ptr<ActionController> controller = controller_;
    QWidget* window = self->parentWidget() ? self->window() : nullptr;
    std::exception_ptr failure;
    // The exception is stored so that success and failure share the closing steps below.
    try {
        auto deleting = controller->deleteAction(self->action_.id);
        co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // The snack bar belongs to the page under the dialog.
    QWidget* page = window && window->parentWidget() ? window->parentWidget() : window;
    // page is worked out before this call, while the dialog still has its window. From here on the
    // texts are looked up through page, because the dialog is closing.
    dismissAppDialog(self.get());
    if (!page) {
        co_return;
    }
    if (!failure) {
        RefreshSnackBarOptions green;
        green.backgroundColor = QColor(0x2E, 0x7D, 0x32);
        RefreshSnackBar::show(page, appInlineText(page, "行为删除成功", "行為刪除成功", "Action deleted"), green);
        co_return;
    }
    // The general text stands unless the failure is a BusinessException, whose own message
    // replaces it. Rethrowing is how the type behind an exception_ptr is found; the empty catch
    // keeps the general text.
    QString message =
        appInlineText(page, "删除失败，请稍后重试", "刪除失敗，請稍後重試", "Delete failed, please try again");
    try {
        std::rethrow_exception(failure);
    } catch (const BusinessException& refused) {
        message = refused.message();
    } catch (...) {
    }
    diagnosticErrorSnackBar(
        page, failure,
        {.message = message, .duration = std::chrono::milliseconds(3000), .backgroundColor = QColor(0xD3, 0x2F, 0x2F)});
}

// The handler captures a pointer, since capturing the reference by value would copy the container;
// the container must therefore outlive the open dialog. action is copied into the handler and
// again into the dialog.
QCoro::Task<> showActionDetailDialog(QWidget* context, ProviderContainer& container, domain::ActionEntity action) {
    ProviderContainer* shared = &container;
    auto showing = showAppAnchoredDialog(
        context, [context, shared, action] { return new ActionDetailDialog(*shared, action, context); });
    co_await std::move(showing);
}

}  // namespace verdane
