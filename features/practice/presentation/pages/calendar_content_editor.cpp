/*
 * Lets the user rename a plan and choose the order of its items, with a live preview. original_
 * keeps the order the editor was given, items_ the order shown and saved, and order_ the mode that
 * produced it. arrange and drag change items_ and order_, then schedule render, which rebuilds the
 * page from these fields; only the two text fields survive a rebuild. save hands the trimmed name
 * and the ids in items_ order to the save_ callback, then closes the route or shows the failure.
 * Everything runs on the widget's thread, and saving_ blocks a second save while one is pending.
 */
#include "features/practice/presentation/pages/calendar_content_editor.h"

#include "core/localization/app_inline_text.h"
#include "core/platform/settled.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/practice/application/practice_save_outcome.h"
#include "features/practice/presentation/widgets/calendar_glyphs.h"
#include "features/practice/presentation/widgets/calendar_page_frame.h"
#include "features/practice/presentation/widgets/practice_action_button_style.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_failure_text.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// An item of the order preview: a card with its position in a small square,
// its name on at most two lines and a drag handle at the end.
class ContentItemRowDelegate : public QStyledItemDelegate {
public:
    ContentItemRowDelegate(const AppColorScheme& scheme, QString dragTip, QObject* parent)
        : QStyledItemDelegate(parent), scheme_(scheme), dragTip_(std::move(dragTip)) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Room for two text lines plus 20 pixels, but at least 56. A line spacing of 16 gives 52
        // and so 56, a spacing of 20 gives 60. paint insets the text by 4 pixels above and below,
        // so two lines still fit.
        return {option.rect.width(), std::max(56, option.fontMetrics.lineSpacing() * 2 + 20)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1-pixel outline on whole pixels, which keeps it sharp
        // and inside the card.
        const QRectF card = QRectF(cardRect(option.rect)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QPen(scheme_.outlineVariant, 1));
        painter->setBrush(option.state & QStyle::State_MouseOver
                              ? compositeOver(withAlpha(scheme_.onSurface, 0.04), scheme_.surfaceContainerLowest)
                              : scheme_.surfaceContainerLowest);
        painter->drawRoundedRect(card, 12, 12);
        const QRect badge = badgeRect(option.rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(scheme_.primaryContainer);
        painter->drawRoundedRect(badge, 6, 6);
        QFont number = option.font;
        number.setBold(true);
        painter->setFont(number);
        painter->setPen(scheme_.onPrimaryContainer);
        painter->drawText(badge, Qt::AlignCenter, QString::number(index.row() + 1));
        verdaneGlyphIcon(calendar_glyph::dragIndicator, scheme_.onSurfaceVariant, 24).paint(painter, handleRect(option.rect));
        // The name takes what lies between badge and handle, with 12 pixels kept free on both
        // sides. In a row 400 wide starting at 0, the badge ends at 39 and the handle starts at
        // 359, so the text starts at 51 and is 296 wide.
        const QRect text(badge.right() + 12, option.rect.top() + 4, handleRect(option.rect).left() - 12 - badge.right() - 12,
                         option.rect.height() - 8);
        painter->setFont(option.font);
        painter->setPen(scheme_.onSurface);
        const QFontMetrics metrics(option.font);
        const QString name = index.data(Qt::DisplayRole).toString();
        // Two lines at most: the second ends in an ellipsis when the name runs on.
        QTextLayout layout(name, option.font);
        layout.beginLayout();
        QStringList lines;
        for (int line = 0; line < 2; ++line) {
            QTextLine row = layout.createLine();
            // An invalid line means the name is used up, so a short name leaves one line and an
            // empty name none.
            if (!row.isValid()) {
                break;
            }
            row.setLineWidth(text.width());
            // The second line takes the whole rest of the name (-1), not just what fits. Otherwise
            // elidedText would get a text that already fits and would show no ellipsis for the
            // part cut off.
            lines.push_back(name.mid(row.textStart(), line == 1 ? -1 : row.textLength()));
        }
        layout.endLayout();
        if (lines.size() == 2) {
            lines[1] = metrics.elidedText(lines[1].trimmed(), Qt::ElideRight, text.width());
        }
        // The lines are joined with a newline and drawn without word wrap, so the breaks stay
        // where the layout put them.
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, lines.join(QLatin1Char('\n')).trimmed());
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // The tip shows on the handle widened by 8 pixels on each side, the same area in which
        // ContentItemList lets a drag begin. Change both margins together.
        if (event->type() == QEvent::ToolTip && handleRect(option.rect).adjusted(-8, -8, 8, 8).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), dragTip_, view);
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return index.isValid();
    }

    static QRect cardRect(const QRect& row) { return row.adjusted(0, 2, 0, -2); }
    static QRect badgeRect(const QRect& row) { return {row.left() + 12, row.center().y() - 14, 28, 28}; }
    // Painting, the tooltip and the drag test all take the handle's place from here, so the drawn
    // handle and the area that responds move together.
    static QRect handleRect(const QRect& row) { return {row.right() - 40, row.center().y() - 12, 24, 24}; }

private:
    AppColorScheme scheme_;
    QString dragTip_;
};

// The preview list: a row is picked up only by its handle, so a press on the
// name or a scroll gesture over it leaves the order alone.
class ContentItemList : public QListWidget {
public:
    explicit ContentItemList(bool editable) : editable_(editable) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        const QModelIndex index = indexAt(at);
        // Dragging is decided anew for each press and must be set before the base class handles
        // it, since the base class reads this setting when the mouse moves on. It narrows the drag
        // mode that render sets for the whole list. A press below the last row has no valid index
        // and turns dragging off.
        setDragEnabled(editable_ && index.isValid() &&
                       ContentItemRowDelegate::handleRect(visualRect(index)).adjusted(-8, -8, 8, 8).contains(at));
        QListWidget::mousePressEvent(event);
    }

private:
    bool editable_;
};


// An unconfirmed save may have reached the service, so it gets its own text instead of the one for
// the error.
QString contentFailureText(const QWidget* context, const std::exception_ptr& error, bool unconfirmed) {
    if (unconfirmed) {
        return appInlineText(context, "暂时无法确认保存结果。内容已保留，重试不会重复添加。",
                             "暫時無法確認儲存結果。內容已保留，重試不會重複新增。",
                             "Unable to confirm the save. Your content is retained; retrying will not add a duplicate.");
    }
    return practiceCalendarFailureText(context, error);
}

}  // namespace

CalendarContentEditor::CalendarContentEditor(QString planName, std::vector<CalendarContentItem> items, SaveStep save,
                                             QWidget* parent)
    : QWidget(parent), original_(items), items_(std::move(items)), save_(std::move(save)) {
    setObjectName(QStringLiteral("calendar-content-editor"));
    name_ = new QLineEdit(planName);
    name_->setObjectName(QStringLiteral("calendar-content-name"));
    name_->setMaxLength(150);
    // Typing a name only updates the confirm button and does not render, so the page is not
    // rebuilt at each key. confirm_ is replaced by every render, hence the lookup through the
    // member.
    connect(name_, &QLineEdit::textChanged, this, [this] {
        if (confirm_) {
            confirm_->setEnabled(canSave());
        }
    });
    step_ = new QLineEdit(QStringLiteral("2"));
    step_->setObjectName(QStringLiteral("calendar-order-step"));
    // textEdited reports the user's typing but not setText, so only real input rearranges the
    // items.
    connect(step_, &QLineEdit::textEdited, this, [this] { arrange(PracticeContentOrder::fixedStep); });
    frame_ = new CalendarPageFrame(820, [this] { render(); });
    body_ = frame_->body();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    render();
}

bool CalendarContentEditor::canSave() const {
    // The step counts only in fixedStep mode; an unusable step left in the field does not block
    // saving under another order. A name made of spaces does, because save would trim it to
    // nothing.
    const bool validOrder = order_ != PracticeContentOrder::fixedStep || parseFixedContentStep(step_->text());
    return !saving_ && validOrder && !name_->text().trimmed().isEmpty();
}

void CalendarContentEditor::arrange(PracticeContentOrder order) {
    if (!editable()) {
        return;
    }
    // The mode changes even if the step below cannot be parsed. items_ then keeps its last order,
    // render shows the step error and canSave refuses until the step is valid.
    order_ = order;
    switch (order) {
        case PracticeContentOrder::original:
            items_ = original_;
            break;
        case PracticeContentOrder::fixedStep:
            if (const std::optional<qint64> step = parseFixedContentStep(step_->text())) {
                // Computed from original_, not from the order on screen, so trying step 2 and then
                // step 3 gives the same result as step 3 alone. The shuffle below starts from
                // original_ as well.
                items_ = fixedStepContentOrder(original_, *step);
            }
            break;
        case PracticeContentOrder::random:
            items_ = shuffledContentOrder(original_);
            break;
        // Manual mode starts from the order now shown, whichever mode produced it.
        case PracticeContentOrder::manual:
            break;
    }
    // The call usually comes from a signal of a button that render is about to clear away, so the
    // rebuild waits until the event loop runs again. With this as context, the timer is dropped if
    // the editor is destroyed first.
    QTimer::singleShot(0, this, [this] { render(); });
}

void CalendarContentEditor::drag(int from, int to) {
    if (!editable() || from < 0 || from >= int(items_.size())) {
        return;
    }
    order_ = PracticeContentOrder::manual;
    // The list reports the target as the row before which the item lands, counted before its
    // removal. Moving down therefore needs one less: in A B C D, moving A from 0 to 3 gives target
    // 2 and B C A D. Moving up needs no correction: D from 3 to 1 gives A D B C.
    const int target = std::clamp(from < to ? to - 1 : to, 0, int(items_.size()) - 1);
    const CalendarContentItem moved = items_[size_t(from)];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + target, moved);
    // Deferred because the list's model is still emitting rowsMoved, and render replaces that
    // list.
    QTimer::singleShot(0, this, [this] { render(); });
}

QCoro::Task<> CalendarContentEditor::save() {
    if (!canSave()) {
        co_return;
    }
    const auto self = QPointer<CalendarContentEditor>(this);
    // Set before the first suspension, so another click finds canSave false and returns. The
    // render below then shows the disabled button and drops the previous error.
    saving_ = true;
    errorText_.reset();
    render();
    QStringList ids;
    for (const CalendarContentItem& item : items_) {
        ids.push_back(item.id);
    }
    // settled brings a failure back as saved.error instead of throwing at the co_await, so the
    // lines that reset saving_ run after a failure too.
    auto saving = settled(save_(name_->text().trimmed(), ids));
    const Settled<void> saved = co_await std::move(saving);
    // The editor may have been destroyed during the wait. Nothing may touch a member before this
    // check.
    if (!self) {
        co_return;
    }
    saving_ = false;
    if (!saved.error) {
        if (AppPageRoute* route = AppPageRoute::of(this)) {
            route->close();
        }
        co_return;
    }
    // Kept as a member because it also turns the confirm button's label into Retry. A later
    // attempt does not clear it at the start; only the next failure sets it again.
    unconfirmed_ = practiceSaveFailure(saved.error).outcomeOpen();
    errorText_ = contentFailureText(this, saved.error, unconfirmed_);
    render();
}

void CalendarContentEditor::render() {
    // The two fields keep their text and focus across renders.
    name_->setParent(nullptr);
    step_->setParent(nullptr);
    // Both fields have been detached by now, so they are not among the widgets cleared from the
    // body. A new field that must outlive a render needs the same step above.
    frame_->clearBody();
    const auto theme = AppTheme::of(this);
    confirm_ = new QPushButton(unconfirmed_ ? appInlineText(this, "重试", "重試", "Retry")
                                            : appInlineText(this, "确认", "確認", "Confirm"));
    confirm_->setObjectName(QStringLiteral("calendar-content-confirm"));
    confirm_->setFlat(true);
    confirm_->setEnabled(canSave());
    connect(confirm_, &QPushButton::clicked, this, [this] {
        // The task is let go on purpose: a QCoro coroutine starts at the call and runs on without
        // its Task object. save reports a failed save_ through errorText_, so no result is lost
        // here.
        auto saving = this->save();
        Q_UNUSED(saving);
    });
    AppRefreshAppBar::Params bar;
    bar.title = appInlineText(this, "践行内容与顺序", "踐行內容與順序", "Content and order");
    bar.actions = {confirm_};
    frame_->setAppBar(std::move(bar));
    name_->setPlaceholderText(appInlineText(this, "计划名称", "計劃名稱", "Plan name"));
    if (errorText_) {
        auto* error = new QLabel(*errorText_);
        error->setObjectName(QStringLiteral("calendar-content-error"));
        error->setWordWrap(true);
        error->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.error.name()));
        body_->addWidget(error);
    }
    auto* nameLabel = new QLabel(appInlineText(this, "计划名称", "計劃名稱", "Plan name"));
    body_->addWidget(nameLabel);
    name_->setEnabled(editable());
    body_->addWidget(name_);

    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(appInlineText(this, "条目顺序", "條目順序", "Item order"));
    setAppTextStyle(heading, AppTextStyle::titleMedium);
    column->addWidget(heading);
    auto* modes = new QWidget;
    auto* modesLayout = new AppWrapLayout(8, 8, modes);
    const std::pair<PracticeContentOrder, QString> choices[] = {
        {PracticeContentOrder::original, appInlineText(this, "默认顺序", "預設順序", "Original order")},
        {PracticeContentOrder::fixedStep, appInlineText(this, "固定步长滚动", "固定步長滾動", "Fixed step")},
        {PracticeContentOrder::random, appInlineText(this, "随机排列", "隨機排列", "Random order")},
        {PracticeContentOrder::manual, appInlineText(this, "手动调整", "手動調整", "Manual order")},
    };
    for (const auto& [mode, label] : choices) {
        std::function<void()> press;
        // While the page is not editable the button gets an empty function. arrange makes the same
        // check for calls that come by another way.
        if (editable()) {
            press = [this, mode = mode] { arrange(mode); };
        }
        auto* button = new AppSelectionButton(label, order_ == mode, press);
        button->setObjectName(QStringLiteral("calendar-order-") + practiceContentOrderName(mode));
        modesLayout->addWidget(button);
    }
    column->addWidget(modes);
    auto* hint = new QLabel(appInlineText(this, "选择排列方式，下面即时预览；也可以拖动微调。",
                                          "選擇排列方式，下方即時預覽；也可以拖動微調。",
                                          "Choose an order and preview it below, or drag items to fine-tune it."));
    hint->setWordWrap(true);
    column->addWidget(hint);
    // Outside fixedStep mode the field is not put back into the page and has no parent, so it must
    // stay hidden or it would appear as a window of its own.
    step_->setVisible(order_ == PracticeContentOrder::fixedStep);
    if (order_ == PracticeContentOrder::fixedStep) {
        column->addWidget(new QLabel(appInlineText(this, "步长", "步長", "Step size")));
        step_->setEnabled(editable());
        column->addWidget(step_);
        // The same test as in canSave, so this message and a disabled confirm button go together.
        if (!parseFixedContentStep(step_->text())) {
            auto* error = new QLabel(appInlineText(this, "请输入 1 至 2147483647 之间的整数",
                                                   "請輸入 1 至 2147483647 之間的整數",
                                                   "Enter a whole number from 1 to 2147483647."));
            error->setObjectName(QStringLiteral("calendar-order-step-error"));
            error->setWordWrap(true);
            error->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.error.name()));
            column->addWidget(error);
        }
        // As the text describes it, step 2 over four items gives 1, 3, 2, 4: after 3 the count
        // wraps to 1, which is used, and moves on to 2.
        auto* stepHint = new QLabel(
            appInlineText(this, "从第 1 项开始，每次按步长前进；到末尾后循环，重复位置自动顺延，不会遗漏条目。",
                          "從第 1 項開始，每次按步長前進；到末尾後循環，重複位置自動順延，不會遺漏條目。",
                          "Start at item 1 and advance by the step size. Wrap at the end and skip used positions so "
                          "every item appears once."));
        stepHint->setWordWrap(true);
        column->addWidget(stepHint);
    }
    if (order_ == PracticeContentOrder::random) {
        auto* randomHint = new QLabel(appInlineText(this, "选择后即生成预览；可重新打乱，确认后固定使用此顺序。",
                                                    "選擇後即產生預覽；可重新打亂，確認後固定使用此順序。",
                                                    "Preview a random order, or shuffle again. Once confirmed, the "
                                                    "plan keeps this order."));
        randomHint->setWordWrap(true);
        column->addWidget(randomHint);
        auto* shuffle = new QPushButton(appInlineText(this, "重新打乱", "重新打亂", "Shuffle again"));
        shuffle->setObjectName(QStringLiteral("calendar-order-shuffle"));
        practiceActionButtonStyle(this).applyTo(shuffle);
        shuffle->setEnabled(editable());
        // Choosing random again through arrange draws a fresh order from original_; pressing the
        // mode button a second time does the same.
        connect(shuffle, &QPushButton::clicked, this, [this] { arrange(PracticeContentOrder::random); });
        column->addWidget(shuffle, 0, Qt::AlignLeft);
    }
    body_->addWidget(new PracticeCardSurface(card, {}));

    auto* listHeading = new QLabel(QString::number(items_.size()) +
                                   appInlineText(this, " 个条目 · 顺序预览", " 個條目 · 順序預覽", " items · Order preview"));
    listHeading->setObjectName(QStringLiteral("calendar-content-count"));
    setAppTextStyle(listHeading, AppTextStyle::titleSmall);
    body_->addWidget(listHeading);
    // The list fixes its editable state when it is built, so a change of editable() takes effect
    // through the next render.
    list_ = new ContentItemList(editable());
    list_->setObjectName(QStringLiteral("calendar-content-items"));
    list_->setDragDropMode(editable() ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->viewport()->setAutoFillBackground(false);
    // A view does not own its delegate, so list_ is passed as parent and deletes it along with
    // itself.
    list_->setItemDelegate(new ContentItemRowDelegate(
        theme->scheme, appInlineText(this, "拖动调整顺序", "拖曳調整順序", "Drag to reorder"), list_));
    for (const auto& item : items_) {
        auto* row = new QListWidgetItem(item.name);
        // The rows are only a view: save reads the ids from items_, which drag has to keep in step
        // with the list.
        row->setData(Qt::UserRole, item.id);
        list_->addItem(row);
    }
    // An empty list reports -1 here, which the next line raises to 0, leaving a minimum height of
    // 8. Five rows of 56 give 288, while ten would give 568 and are held to 480, beyond which the
    // list can scroll.
    const int rowHeight = list_->sizeHintForRow(0);
    list_->setMinimumHeight(std::min(480, std::max(rowHeight, 0) * int(items_.size()) + 8));
    // Each render makes a new list with a new model, so the connection is made again here. The
    // last argument is the row before which the item was dropped, as drag expects.
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) { drag(start, row); });
    body_->addWidget(list_);
    body_->addStretch(1);
}

}  // namespace verdane
