/*
 * Shows an action's commitments as cards and keeps their countdowns current. The constructor and
 * setCommitments fill commitments_; refresh, which ticker_ also runs at each tick, drops the old
 * cards and builds new ones from that list and one clock reading. The card buttons start
 * completeCommitment or deleteCommitment, coroutines that ask for confirmation, call the
 * controller and report the outcome in a snack bar. Neither coroutine changes commitments_, so the
 * cards follow a completed or deleted commitment only once setCommitments delivers a new list.
 */
#include "features/verdane/presentation/widgets/action_commitment_section.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "core/platform/local_time.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/presentation/widgets/action_confirm_dialog.h"
#include "features/verdane/presentation/widgets/action_form_painting.h"
#include "features/verdane/presentation/widgets/action_view_icons.h"
#include "features/verdane/presentation/widgets/verdane_commitment_card.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

const QColor kCommitmentGreen(0x2E, 0x7D, 0x32);
const QColor kCommitmentRed(0xD3, 0x2F, 0x2F);
const QColor kCommitmentOrange(0xEF, 0x6C, 0x00);

// A creation time at epoch zero counts as not recorded, just like an invalid one. The card then
// shows a hint in place of the date and leaves out the duration row and the progress bar.
bool commitmentRecorded(const QDateTime& timestamp) {
    return timestamp.isValid() && timestamp.toMSecsSinceEpoch() != 0;
}

class CommitmentProgressBar : public QWidget {
public:
    // `fraction` is not clamped here, so the caller has to keep it between 0 and 1. On a bar 200
    // pixels wide, 0.25 fills the first 50.
    CommitmentProgressBar(double fraction, QColor color) : fraction_(fraction), color_(std::move(color)) {
        setObjectName(QStringLiteral("commitment-progress-bar"));
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The pale track goes down first over the full width, and the filled part is painted on
        // top of it.
        painter.setBrush(actionTint(color_, 0.18));
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 3, 3);
    }

private:
    double fraction_;
    QColor color_;
};

// A square icon button: the icon in its colour on a light tint of it.
class CommitmentIconButton : public QToolButton {
public:
    CommitmentIconButton(VerdaneIcon icon, QColor color, QString tooltip) : icon_(icon), color_(std::move(color)) {
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setToolTip(tooltip);
        // The button has a painted icon and no text, so the tooltip doubles as the name a screen
        // reader announces.
        setAccessibleName(tooltip);
        setAutoRaise(true);
    }

protected:
    // Replaces the painting of QToolButton altogether, so the pressed state has to be drawn here:
    // the tint doubles from 0.14 to 0.28 while the button is down.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(actionTint(color_, isDown() ? 0.28 : 0.14));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        paintVerdaneIcon(painter, rect(), icon_, 20, color_);
    }

private:
    VerdaneIcon icon_;
    QColor color_;
};

// `pixelSize` in logical pixels, fractions kept.
QLabel* commitmentLabel(const QString& text, double pixelSize, int weight, const QColor& color, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    // At 96 logical dots per inch a pixel is 0.75 point, so 12 pixels become 9 points. The size is
    // set in points because setPixelSize takes whole numbers only and would lose the fractions
    // that actionCommitmentRowFontSize returns.
    font.setPointSizeF(pixelSize * 0.75);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setWordWrap(false);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

// Merges by id on a copy of the action's own list. Own commitments A and B with a controller list
// of a newer B and a C that names this action give A, newer B, C.
QList<domain::CommitmentEntity> actionCommitmentCollection(const domain::ActionEntity& action,
                                                           const QList<domain::CommitmentEntity>& all) {
    QList<domain::CommitmentEntity> collection = action.commitments;
    for (const domain::CommitmentEntity& commitment : all) {
        const bool ownId = std::any_of(action.commitments.begin(), action.commitments.end(),
                                       [&](const domain::CommitmentEntity& own) { return own.id == commitment.id; });
        // A commitment belongs here if it names this action or if its id is among the action's
        // own, so an own commitment is still updated when the controller's copy carries another
        // action id.
        if (commitment.actionId != action.id && !ownId) {
            continue;
        }
        // Searches the growing result and not the action's own list, so an id that occurs twice in
        // `all` overwrites its earlier entry and does not produce a second card.
        auto found = std::find_if(collection.begin(), collection.end(),
                                  [&](const domain::CommitmentEntity& kept) { return kept.id == commitment.id; });
        if (found != collection.end()) {
            *found = commitment;
        } else {
            collection.append(commitment);
        }
    }
    return collection;
}

QString actionCommitmentDuration(const QWidget* context, qint64 m) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const auto n = [](qint64 v) { return QString::number(v); };
    // h counts all whole hours, hh only those left after whole days. 1530 minutes give h 25, r 30,
    // d 1 and hh 1.
    const qint64 h = m / 60, r = m % 60, d = m / 1440, hh = (m % 1440) / 60;
    if (m < 60) {
        return l10n.pick(n(m) + QStringLiteral("分钟"), n(m) + QStringLiteral("分鐘"), n(m) + QStringLiteral(" min"));
    }
    if (m < 1440) {
        if (r != 0) {
            return l10n.pick(n(h) + QStringLiteral("小时") + n(r) + QStringLiteral("分钟"),
                             n(h) + QStringLiteral("小時") + n(r) + QStringLiteral("分鐘"),
                             n(h) + QStringLiteral(" hr ") + n(r) + QStringLiteral(" min"));
        }
        return l10n.pick(n(h) + QStringLiteral("小时"), n(h) + QStringLiteral("小時"), n(h) + QStringLiteral(" hr"));
    }
    // From one day on, the minutes are dropped as soon as a whole hour is left over: 1530 reads as
    // 1 day 1 hour. They appear only when no hour remains, so 1470 reads as 1 day 30 minutes.
    if (hh > 0) {
        return l10n.pick(n(d) + QStringLiteral("天") + n(hh) + QStringLiteral("小时"),
                         n(d) + QStringLiteral("天") + n(hh) + QStringLiteral("小時"),
                         n(d) + QStringLiteral(" days ") + n(hh) + QStringLiteral(" hr"));
    }
    if (r == 0) {
        return l10n.pick(n(d) + QStringLiteral("天"), n(d) + QStringLiteral("天"), n(d) + QStringLiteral(" days"));
    }
    return l10n.pick(n(d) + QStringLiteral("天 ") + n(r) + QStringLiteral("分钟"),
                     n(d) + QStringLiteral("天 ") + n(r) + QStringLiteral("分鐘"),
                     n(d) + QStringLiteral(" days ") + n(r) + QStringLiteral(" min"));
}

QString actionCommitmentRemaining(const QWidget* context, const domain::CommitmentEntity& commitment,
                                  const QDateTime& now) {
    const TextLanguage language = AppLocalizations::of(context).language();
    if (commitment.status != CommitmentStatus::pending) {
        return commitmentSettledText(language, commitment.status);
    }
    // A missing deadline counts as zero time remaining, and a deadline already passed gives a
    // negative number.
    const qint64 remaining = commitment.deadline ? now.msecsTo(*commitment.deadline) : 0;
    return commitmentCountdownText(language, std::chrono::milliseconds(remaining));
}

// Adds the widest label, a gap of 8 and the widest value, because the grid lines both up in
// columns. The two may come from different rows, so measuring row by row would give a size that is
// too large.
double actionCommitmentRowFontSize(const QFont& base, const QStringList& labels, const QStringList& values,
                                   double width) {
    // buildCard rounds the label column up and adds 1, together less than 2 pixels more than
    // measured, which the 2 held back here cover. The lower bound keeps the budget positive for
    // very narrow widths.
    const double budget = std::max(1.0, width - 2);
    const auto need = [&](double size) {
        const auto widest = [&](const QStringList& texts, bool value) {
            QFont font = base;
            font.setPointSizeF(size * 0.75);
            // Values are measured in the heavier weight buildCard draws them in; measured as
            // normal text they could come out too narrow.
            font.setWeight(value ? QFont::Medium : QFont::Normal);
            const QFontMetricsF metrics(font);
            double most = 0;
            for (const QString& text : texts) {
                most = std::max(most, metrics.horizontalAdvance(text));
            }
            return most;
        };
        return widest(labels, false) + 8 + widest(values, true);
    };
    // Tested separately because the search below only approaches 12 and would return slightly less
    // even when 12 fits.
    if (need(12) <= budget) {
        return 12;
    }
    // Bisects between 1 and 12: if 6.5 is too wide, 3.75 is tried next. Sixteen halvings narrow
    // the range of 11 to less than 0.001 pixel.
    double low = 1, high = 12;
    for (int step = 0; step < 16; ++step) {
        const double mid = (low + high) / 2;
        if (need(mid) > budget) {
            high = mid;
        } else {
            low = mid;
        }
    }
    // `low` is the largest size found to fit, whereas the last `mid` may have been too wide. If no
    // tried size fits, `low` is still 1, which was never measured, so the text can exceed the
    // width there.
    return low;
}

// An empty `clock` falls back to local time. The closing refresh shows the cards at once and not
// only after the first tick; it must come after cards_ is created, since it empties and fills that
// layout.
ActionCommitmentSection::ActionCommitmentSection(std::shared_ptr<ActionController> controller,
                                                 QList<domain::CommitmentEntity> commitments, Clock clock,
                                                 std::chrono::milliseconds tick, QWidget* parent)
    : QWidget(parent),
      controller_(std::move(controller)),
      commitments_(std::move(commitments)),
      clock_(clock ? std::move(clock) : Clock([] { return localTime::now(); })) {
    setObjectName(QStringLiteral("action-commitment-section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QLabel(appInlineText(this, "关联承诺", "關聯承諾", "Related Commitment"));
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    column->addWidget(heading);
    // The cards get a box and layout of their own, so refresh can clear that layout completely
    // without removing the heading.
    auto* cardsBox = new QWidget;
    cards_ = new QVBoxLayout(cardsBox);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(8);
    column->addWidget(cardsBox);
    ticker_ = new QTimer(this);
    ticker_->setInterval(int(tick.count()));
    connect(ticker_, &QTimer::timeout, this, &ActionCommitmentSection::refresh);
    ticker_->start();
    refresh();
}

void ActionCommitmentSection::setCommitments(QList<domain::CommitmentEntity> commitments) {
    commitments_ = std::move(commitments);
    refresh();
}

// Cards live only until the next refresh, by default one second, so no pointer to a card or its
// buttons should be kept across calls. Whatever must last belongs in the section's own fields.
void ActionCommitmentSection::refresh() {
    while (QLayoutItem* item = cards_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hiding takes the old card off the screen now, while deleteLater waits for the event
            // loop. Deleting it directly could destroy a button whose event is still being
            // handled.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting the item does not delete its
        // widget, so each needs its own step.
        delete item;
    }
    // Read once, so that the cards of one pass measure their remaining time from the same instant.
    const QDateTime now = clock_();
    for (const domain::CommitmentEntity& commitment : commitments_) {
        cards_->addWidget(buildCard(commitment, now));
    }
}

// Collects the detail rows first, because the font size depends on the widest of them, then lays
// out the content above a row with details and progress on the left and buttons on the right. Text
// is fitted to the section's width at this moment, so a resize takes effect at the next refresh.
QWidget* ActionCommitmentSection::buildCard(const domain::CommitmentEntity& commitment, const QDateTime& now) {
    const QColor secondary = appThemeSecondaryTextColor(this, QColor(0x75, 0x75, 0x75));
    const QColor primary = appThemePrimaryTextColor(this, QColor(0x21, 0x21, 0x21));
    const bool dark = AppTheme::of(this)->dark();
    const QColor green = dark ? QColor(0x81, 0xC7, 0x84) : kCommitmentGreen;
    const QString noDeadline = appInlineText(this, "未设置截止时间", "未設定截止時間", "No deadline");
    const AppLocalizations l10n = AppLocalizations::of(this);

    // The two lists must grow in pairs: the grid below walks the labels and takes the value at the
    // same index.
    QStringList labels, values;
    labels << appInlineText(this, "截止时间", "截止時間", "Deadline");
    values << (commitment.deadline ? formatLocalizedDateTime(l10n, *commitment.deadline) : noDeadline);
    labels << appInlineText(this, "创建时间", "建立時間", "Created");
    values << (commitmentRecorded(commitment.timestamp) ? formatLocalizedDateTime(l10n, commitment.timestamp)
                                                        : appFeatureText(this, QStringLiteral("查看详情获取实际时间")));
    if (commitment.completedAt) {
        labels << appInlineText(this, "完成时间", "完成時間", "Completed");
        values << formatLocalizedDateTime(l10n, *commitment.completedAt);
    }
    // The duration needs both a recorded start and a deadline to be shown. Its value is the stored
    // timeFrame, passed on as minutes, and not a difference worked out here.
    if (commitmentRecorded(commitment.timestamp) && commitment.deadline) {
        labels << appInlineText(this, "持续时间", "持續時間", "Duration");
        values << actionCommitmentDuration(this, commitment.timeFrame);
    }

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* content = new PlainTextLabel(commitment.content);
    content->setObjectName(QStringLiteral("commitment-content"));
    content->setWordWrap(true);
    column->addWidget(content);

    auto* rowBox = new QWidget;
    // Room for two buttons of 32 and the gap of 6, 70 in all, so a card with only the delete
    // button does not get a shorter row than one with both.
    rowBox->setMinimumHeight(2 * 32 + 6);
    auto* row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    // Both steps keep the width positive. A section 400 wide gives 368 and then 332 for the rows;
    // at 60 the result is 28, too small for the second deduction, and is used as it is.
    const double inner = std::max(1, width() - 32);
    const double rowsWidth = inner > 36 ? inner - 36 : inner;
    const double size = actionCommitmentRowFontSize(font(), labels, values, rowsWidth);
    // Has to match the size and normal weight that commitmentLabel gives the labels, or the column
    // width measured here would not suit them.
    QFont labelFont = font();
    labelFont.setPointSizeF(size * 0.75);
    double labelColumn = 0;
    for (const QString& label : labels) {
        labelColumn = std::max(labelColumn, QFontMetricsF(labelFont).horizontalAdvance(label));
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < labels.size(); ++i) {
        auto* label = commitmentLabel(labels[i], size, QFont::Normal, secondary, "commitment-detail-label");
        // One shared width makes the values start at the same position in each row. Rounding up
        // and adding a pixel keeps the widest label from being clipped.
        label->setFixedWidth(int(std::ceil(labelColumn)) + 1);
        grid->addWidget(label, i, 0);
        grid->addWidget(commitmentLabel(values[i], size, QFont::Medium, primary, "commitment-detail-value"), i, 1);
    }
    left->addLayout(grid);

    // With a deadline but no recorded creation time neither branch applies: the bar would have no
    // starting point, so the progress part is left out.
    if (!commitment.deadline) {
        left->addWidget(commitmentLabel(noDeadline, 13, QFont::Normal, secondary, "commitment-progress-none"));
    } else if (commitmentRecorded(commitment.timestamp)) {
        const qint64 remainingMs = now.msecsTo(*commitment.deadline);
        const bool overdue = remainingMs < 0;
        QColor bar;
        switch (commitment.status) {
            case CommitmentStatus::expired:
            case CommitmentStatus::unfulfilled:
                bar = kCommitmentRed;
                break;
            case CommitmentStatus::fulfilled:
                bar = kCommitmentGreen;
                break;
            // A pending commitment turns red as soon as its deadline passes, even though its
            // status is still pending.
            case CommitmentStatus::pending:
                bar = overdue ? kCommitmentRed : kCommitmentOrange;
                break;
        }
        // The text uses `green`, which is lighter in the dark theme, while the bar keeps the fixed
        // green. Expired and unfulfilled commitments get secondary text beside their red bar.
        const QColor remainingColor = commitment.status == CommitmentStatus::fulfilled            ? green
                                      : overdue && commitment.status == CommitmentStatus::pending ? kCommitmentRed
                                                                                                  : secondary;
        auto* header = new QHBoxLayout;
        header->addWidget(commitmentLabel(appInlineText(this, "进度", "進度", "Progress"), 13, QFont::Normal, secondary,
                                          "commitment-progress-label"));
        header->addStretch();
        header->addWidget(commitmentLabel(actionCommitmentRemaining(this, commitment, now), 13, QFont::Medium,
                                          remainingColor, "commitment-countdown-fitted-box"));
        left->addLayout(header);
        left->addWidget(
            new CommitmentProgressBar(commitmentProgress(commitment.timestamp, *commitment.deadline, now), bar));
    }
    row->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch();
    // Copied for the click handlers: `commitment` refers into commitments_, which setCommitments
    // may replace before a button is pressed.
    const QString id = commitment.id;
    const QString text = commitment.content;
    // An unfulfilled commitment can still be completed afterwards; an expired or fulfilled one can
    // only be deleted.
    if (commitment.status == CommitmentStatus::pending || commitment.status == CommitmentStatus::unfulfilled) {
        auto* complete =
            new CommitmentIconButton(actionIcons::checkBox, green, appInlineText(this, "完成", "完成", "Complete"));
        complete->setObjectName(QStringLiteral("commitment-complete"));
        // The returned task is dropped. A QCoro task starts at once and runs on without its
        // handle, so nobody is left to receive an error and the coroutine has to deal with it
        // itself.
        connect(complete, &QToolButton::clicked, this, [this, id, text] { completeCommitment(id, text); });
        buttons->addWidget(complete);
    }
    auto* remove = new CommitmentIconButton(actionIcons::deleteIcon, kCommitmentRed,
                                            appInlineText(this, "删除", "刪除", "Delete"));
    remove->setObjectName(QStringLiteral("commitment-delete"));
    connect(remove, &QToolButton::clicked, this, [this, id, text] { deleteCommitment(id, text); });
    buttons->addWidget(remove);
    row->addLayout(buttons);
    column->addWidget(rowBox);

    AppAdaptiveContentPanel::Params params;
    params.fill = actionTint(kCommitmentOrange, dark ? 0.14 : 0.07);
    auto* panel = new AppAdaptiveContentPanel(body, params);
    panel->setObjectName(QStringLiteral("commitment-card-") + commitment.id);
    return panel;
}

// The parameters are taken by value because the coroutine outlives the click that started it.
// References could dangle once a refresh has removed the card.
QCoro::Task<> ActionCommitmentSection::completeCommitment(QString id, QString content) {
    // The section may be destroyed while the dialog is open or the controller is working, so
    // `self` is tested after each wait before the widget is used again.
    const auto self = guardOf(this);
    auto asking = showActionConfirmDialog(
        this, {.title = appInlineText(this, "确认完成", "確認完成", "Confirm Complete"),
               .question = appInlineText(this, "确定要将这个承诺标记为已完成吗？", "確定要將這個承諾標記為已完成嗎？",
                                         "Mark this commitment as completed?"),
               .subject = content,
               .subjectBold = true,
               .confirmLabel = appInlineText(this, "完成", "完成", "Complete"),
               .confirmColor = kCommitmentGreen});
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    // This local pointer keeps the controller alive until the call has finished, even if the
    // section and its controller_ are destroyed during the wait.
    const std::shared_ptr<ActionController> controller = controller_;
    std::optional<QString> failed;
    // A failure can arrive as an exception or as a value in the controller's state. Both end up in
    // `failed`, and when it stays empty the step counts as done.
    try {
        auto completing = controller->completeCommitment(id);
        co_await std::move(completing);
        if (const std::optional<Failure> failure = controller->state().failure) {
            failed = failure->message();
        }
    } catch (const std::exception& error) {
        failed = QString::fromUtf8(error.what());
    }
    // The controller call has ended by now; without the section there is merely no widget left to
    // show the message on.
    if (!self) {
        co_return;
    }
    if (failed) {
        RefreshSnackBarOptions red;
        red.backgroundColor = kCommitmentRed;
        RefreshSnackBar::show(
            self.get(), appInlineText(self.get(), "操作失败: ", "操作失敗: ", "Operation failed: ") + *failed, red);
    } else {
        RefreshSnackBarOptions greenBar;
        greenBar.backgroundColor = kCommitmentGreen;
        RefreshSnackBar::show(
            self.get(),
            appInlineText(self.get(), "承诺已标记为完成", "承諾已標記為完成", "Commitment marked as completed"),
            greenBar);
    }
}

// Follows the same course as completeCommitment, so a change to the guarding or error handling of
// one usually belongs in the other too.
QCoro::Task<> ActionCommitmentSection::deleteCommitment(QString id, QString content) {
    const auto self = guardOf(this);
    auto asking = showActionConfirmDialog(
        this,
        {.title = appInlineText(this, "确认删除", "確認刪除", "Confirm Delete"),
         .question = appInlineText(this, "确认要删除这个承诺吗？", "確認要刪除這個承諾嗎？", "Delete this commitment?"),
         .subject = content,
         .subjectBold = true,
         .confirmLabel = appInlineText(this, "删除", "刪除", "Delete"),
         .confirmColor = kCommitmentRed});
    // Cancelling and dismissing both come back as false and end here, before the controller is
    // called.
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed) {
        co_return;
    }
    const std::shared_ptr<ActionController> controller = controller_;
    std::optional<QString> failed;
    try {
        auto deleting = controller->deleteCommitment(id);
        co_await std::move(deleting);
        // Read right after the wait: a failure the controller stores without throwing would
        // otherwise be reported as a successful deletion.
        if (const std::optional<Failure> failure = controller->state().failure) {
            failed = failure->message();
        }
    } catch (const std::exception& error) {
        failed = QString::fromUtf8(error.what());
    }
    if (!self) {
        co_return;
    }
    RefreshSnackBarOptions options;
    // `failed` picks both colour and text, so a red bar goes with the error message and a green
    // one with the success message.
    options.backgroundColor = failed ? kCommitmentRed : kCommitmentGreen;
    RefreshSnackBar::show(self.get(),
                          failed ? appInlineText(self.get(), "删除失败: ", "刪除失敗: ", "Delete failed: ") + *failed
                                 : appInlineText(self.get(), "承诺删除成功", "承諾刪除成功", "Commitment deleted"),
                          options);
}

}  // namespace verdane
