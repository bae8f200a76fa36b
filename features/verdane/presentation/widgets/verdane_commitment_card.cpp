/*
 * Paints a commitment as a card with its content, status, creation time, deadline progress and an
 * optional complete button. rebuild throws the child widgets away and makes them anew from
 * params_, while refresh updates only the countdown label and the bar. A timer runs while the
 * status is pending and calls refresh on each tick; syncCountdown starts and stops it. Completing
 * goes through a confirmation dialog and then the host's callback, and confirmComplete itself
 * leaves the card's status unchanged.
 */
#include "features/verdane/presentation/widgets/verdane_commitment_card.h"

#include "core/di/guard.h"
#include "core/error/platform_errors.h"
#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "core/platform/local_time.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_shapes.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/refresh/refresh_snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

using std::chrono::milliseconds;

constexpr char32_t commitmentCardCheckBoxGlyph = 0xE834;  // check_box
const QColor commitmentCardBlue = QColor::fromRgba(0xFF2196F3);
const QColor commitmentCardOrange = QColor::fromRgba(0xFFFF9800);
const QColor commitmentCardGreen = QColor::fromRgba(0xFF4CAF50);
const QColor commitmentCardRed = QColor::fromRgba(0xFFF44336);

// English doubles as the fallback for a value outside the listed cases.
QString commitmentCardPick(TextLanguage language, const QString& simplified, const QString& traditional,
                           const QString& english) {
    switch (language) {
        case TextLanguage::simplified:
            return simplified;
        case TextLanguage::traditional:
            return traditional;
        case TextLanguage::english:
            break;
    }
    return english;
}

QString commitmentCardNumber(qint64 value) { return QString::number(value); }

// Works on its own copy of the colour. The alpha runs from 0 to 1, so 0.2 gives 51 of 255.
QColor commitmentCardWithAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Expired and unfulfilled share the red at the end.
QColor commitmentCardStatusColor(CommitmentStatus status) {
    switch (status) {
        case CommitmentStatus::pending:
            return commitmentCardOrange;
        case CommitmentStatus::fulfilled:
            return commitmentCardGreen;
        case CommitmentStatus::expired:
        case CommitmentStatus::unfulfilled:
            break;
    }
    return commitmentCardRed;
}

// The card's content: the full text, cut to a number of lines with an ellipsis.
class CommitmentCardContentLabel : public QLabel {
public:
    // The label has no laid-out width yet, so it starts with the whole text; the first resize cuts
    // it.
    CommitmentCardContentLabel(QString text, std::optional<int> maxLines)
        : text_(std::move(text)), maxLines_(maxLines) {
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
        setText(text_);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    void setFullText(QString text) {
        text_ = std::move(text);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }
    // Another font changes how much fits on a line, so the text is cut again.
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            fit();
        }
    }

private:
    // Cuts from the stored full text and not from what is shown, so words come back when the card
    // grows wider. Without a line limit or a width the text stays whole. Setting the text can
    // cause another layout pass and resize, and the comparison ends that cycle once the result is
    // stable.
    void fit() {
        const QString shown = maxLines_ && width() > 0 ? appTextWithinLines(text_, font(), width(), *maxLines_) : text_;
        if (shown != text()) {
            setText(shown);
        }
    }
    QString text_;
    std::optional<int> maxLines_;
};

// One line of text that shrinks its font (never grows it) to fit its width.
class CommitmentCardFittedLabel : public QLabel {
public:
    // The Ignored policy keeps the text's length out of the layout, so the label takes the width
    // that is left over and adapts to it.
    explicit CommitmentCardFittedLabel(double size) : size_(size) {
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Ticks that produce the same text, such as a countdown in whole minutes, cause no new
    // measuring here.
    void setFittedText(const QString& shown) {
        if (shown != text()) {
            setText(shown);
            fit();
        }
    }
    // QLabel would ask for the width of its text. Zero lets the layout squeeze the label below
    // that, which is when fit shrinks the font.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    // Measures at the full size each time, so a shorter text gets its size back. With size 12, a
    // natural width of 120 and 90 available, the font becomes 12 * 90 / 120 = 9 pixels. The cast
    // rounds down, and the lower bound of 1 keeps the pixel size valid.
    void fit() {
        QFont shown = font();
        shown.setPixelSize(qRound(size_));
        const int natural = QFontMetrics(shown).horizontalAdvance(text());
        if (width() > 0 && natural > width()) {
            shown.setPointSizeF(-1);
            shown.setPixelSize(qMax(1, int(size_ * width() / natural)));
        }
        if (shown != font()) {
            setFont(shown);
        }
    }
    double size_;
};

// The deadline bar: 4 high, the fraction in the bar colour over the track.
class CommitmentCardBar : public QWidget {
public:
    CommitmentCardBar() { setFixedHeight(4); }
    void set(double fraction, QColor bar, QColor track) {
        fraction_ = fraction;
        bar_ = bar;
        track_ = track;
        update();
    }

protected:
    // The track fills the whole widget and the bar is drawn over it: a fraction of 0.25 on a width
    // of 200 covers 50. The fraction is expected between 0 and 1, which commitmentProgress
    // ensures.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), track_);
        painter.fillRect(QRectF(0, 0, width() * fraction_, height()), bar_);
    }

private:
    double fraction_ = 0;
    QColor bar_, track_;
};

// The weight is cast to QFont::Weight, so callers pass that enum's values. The colour is written
// with its alpha, since theme text colours may be translucent. The label has no parent until a
// layout takes it.
QLabel* commitmentCardLabel(const QString& text, double size, int weight, const QColor& color) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(qRound(size));
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

}  // namespace

// Turns a time span into words, with a negative span meaning overdue. Overdue text names only the
// largest whole unit, while time left mostly shows two units. Every conversion cuts fractions off,
// so the text never rounds up.
QString commitmentCountdownText(TextLanguage language, milliseconds remaining) {
    using namespace std::chrono;
    const auto pick = [language](const QString& s, const QString& t, const QString& e) {
        return commitmentCardPick(language, s, t, e);
    };
    const auto n = commitmentCardNumber;
    // A span of exactly zero is not overdue yet and reads "0 sec left".
    if (remaining < milliseconds::zero()) {
        // The sign is turned so that the units count upwards: 26 hours past the deadline reads as
        // 1 day, 90 minutes as 1 hour and 59 seconds as 0 minutes.
        const milliseconds overdue = -remaining;
        if (const qint64 days = duration_cast<hours>(overdue).count() / 24; days >= 1) {
            return pick(QStringLiteral("已逾期 ") + n(days) + QStringLiteral(" 天"),
                        QStringLiteral("已逾期 ") + n(days) + QStringLiteral(" 天"),
                        n(days) + QStringLiteral(" days overdue"));
        }
        if (const qint64 h = duration_cast<hours>(overdue).count(); h >= 1) {
            return pick(QStringLiteral("已逾期 ") + n(h) + QStringLiteral(" 小时"),
                        QStringLiteral("已逾期 ") + n(h) + QStringLiteral(" 小時"),
                        n(h) + QStringLiteral(" hours overdue"));
        }
        const qint64 m = duration_cast<minutes>(overdue).count();
        return pick(QStringLiteral("已逾期 ") + n(m) + QStringLiteral(" 分钟"),
                    QStringLiteral("已逾期 ") + n(m) + QStringLiteral(" 分鐘"), n(m) + QStringLiteral(" min overdue"));
    }
    // Each total covers the whole remaining span in its own unit; the branches below take
    // remainders where they show a second unit.
    const qint64 totalMinutes = duration_cast<minutes>(remaining).count();
    const qint64 totalSeconds = duration_cast<seconds>(remaining).count();
    const qint64 totalHours = duration_cast<hours>(remaining).count();
    const qint64 totalDays = totalHours / 24;
    if (totalMinutes < 1) {
        return pick(QStringLiteral("剩余 ") + n(totalSeconds) + QStringLiteral(" 秒"),
                    QStringLiteral("剩餘 ") + n(totalSeconds) + QStringLiteral(" 秒"),
                    n(totalSeconds) + QStringLiteral(" sec left"));
    }
    // Seconds are shown only close to the deadline: 870 seconds give 14 minutes and 870 % 60 = 30
    // seconds. From 15 minutes on they are left out.
    if (totalMinutes < 15) {
        const qint64 s = totalSeconds % 60;
        return pick(QStringLiteral("剩余 ") + n(totalMinutes) + QStringLiteral(" 分钟 ") + n(s) + QStringLiteral(" 秒"),
                    QStringLiteral("剩餘 ") + n(totalMinutes) + QStringLiteral(" 分鐘 ") + n(s) + QStringLiteral(" 秒"),
                    n(totalMinutes) + QStringLiteral(" min ") + n(s) + QStringLiteral(" sec left"));
    }
    // 50 hours become 50 / 24 = 2 days and 50 % 24 = 2 hours. Minutes are dropped at this range.
    if (totalDays >= 1) {
        const qint64 h = totalHours % 24;
        return pick(QStringLiteral("剩余 ") + n(totalDays) + QStringLiteral(" 天 ") + n(h) + QStringLiteral(" 小时"),
                    QStringLiteral("剩餘 ") + n(totalDays) + QStringLiteral(" 天 ") + n(h) + QStringLiteral(" 小時"),
                    n(totalDays) + QStringLiteral(" days ") + n(h) + QStringLiteral(" hr left"));
    }
    // What arrives here is 15 to 59 whole minutes, as shorter spans have returned above.
    if (totalHours < 1) {
        return pick(QStringLiteral("剩余 ") + n(totalMinutes) + QStringLiteral(" 分钟"),
                    QStringLiteral("剩餘 ") + n(totalMinutes) + QStringLiteral(" 分鐘"),
                    n(totalMinutes) + QStringLiteral(" min left"));
    }
    // Only spans from one hour to just under a day are left: 150 minutes read as 2 hours and 150 %
    // 60 = 30 minutes.
    const qint64 m = totalMinutes % 60;
    return pick(QStringLiteral("剩余 ") + n(totalHours) + QStringLiteral(" 小时 ") + n(m) + QStringLiteral(" 分钟"),
                QStringLiteral("剩餘 ") + n(totalHours) + QStringLiteral(" 小時 ") + n(m) + QStringLiteral(" 分鐘"),
                n(totalHours) + QStringLiteral(" hr ") + n(m) + QStringLiteral(" min left"));
}

QString commitmentStatusText(TextLanguage language, CommitmentStatus status) {
    switch (status) {
        case CommitmentStatus::pending:
            return commitmentCardPick(language, QStringLiteral("待履行"), QStringLiteral("待履行"),
                                      QStringLiteral("Pending"));
        case CommitmentStatus::fulfilled:
            return commitmentCardPick(language, QStringLiteral("已履行"), QStringLiteral("已履行"),
                                      QStringLiteral("Fulfilled"));
        case CommitmentStatus::expired:
            return commitmentCardPick(language, QStringLiteral("已过期"), QStringLiteral("已過期"),
                                      QStringLiteral("Expired"));
        case CommitmentStatus::unfulfilled:
            break;
    }
    return commitmentCardPick(language, QStringLiteral("未履行"), QStringLiteral("未履行"),
                              QStringLiteral("Unfulfilled"));
}

// Stands in the countdown's place once a commitment is no longer pending. Only fulfilled has its
// own wording here, "Completed" beside the chip's "Fulfilled"; the others repeat the chip's text.
QString commitmentSettledText(TextLanguage language, CommitmentStatus status) {
    if (status == CommitmentStatus::fulfilled) {
        return commitmentCardPick(language, QStringLiteral("已完成"), QStringLiteral("已完成"),
                                  QStringLiteral("Completed"));
    }
    return commitmentStatusText(language, status);
}

// The share of the time between creation and deadline that has passed: 4 days into a span of 10
// gives 0.4. A deadline at or before the creation time gives 0, which also avoids dividing by
// zero. The clamp holds the result at 1 after the deadline and at 0 if now lies before the
// creation time.
double commitmentProgress(const QDateTime& timestamp, const QDateTime& deadline, const QDateTime& now) {
    const qint64 total = timestamp.msecsTo(deadline);
    if (total < 1) {
        return 0;
    }
    return std::clamp(double(timestamp.msecsTo(now)) / double(total), 0.0, 1.0);
}

// The default clock has to be in place before rebuild, which reaches now() through refresh.
// Without a parent the widgets wait for event, but the countdown is set up in either case.
VerdaneCommitmentCard::VerdaneCommitmentCard(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    if (!params_.clock) {
        params_.clock = [] { return localTime::now(); };
    }
    setObjectName(QStringLiteral("verdane-commitment-card-surface-") + params_.commitment.id);
    setAttribute(Qt::WA_StyledBackground, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (parent) {
        rebuild();
    }
    syncCountdown();
}

QDateTime VerdaneCommitmentCard::now() const { return params_.clock(); }

// An empty action id counts as none. The answer selects the card's insets, text style, corner
// radius and accent colour.
bool VerdaneCommitmentCard::attached() const {
    return params_.commitment.actionId && !params_.commitment.actionId->isEmpty();
}

QColor VerdaneCommitmentCard::accentColor() const { return attached() ? commitmentCardOrange : commitmentCardBlue; }

bool VerdaneCommitmentCard::countdownRunning() const { return countdown_ && countdown_->isActive(); }

// Swaps the commitment in place. A card that is not built yet only stores it, since the first
// build will read it. The countdown is synced in both cases because the new status may start or
// end it.
void VerdaneCommitmentCard::setCommitment(domain::CommitmentEntity commitment) {
    params_.commitment = std::move(commitment);
    setObjectName(QStringLiteral("verdane-commitment-card-surface-") + params_.commitment.id);
    // The complete button and the deadline block depend on the status and the deadline.
    if (built_) {
        rebuild();
    }
    syncCountdown();
}

// The order matters. The trailing widget is detached first so that deleting the children spares
// it, and the old layout goes before build installs a new one. refresh comes last because build
// leaves the countdown text and the bar empty.
void VerdaneCommitmentCard::rebuild() {
    if (params_.trailing) {
        params_.trailing->setParent(nullptr);  // the host's view outlives the rebuild
    }
    delete layout();
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    build();
    built_ = true;
    refresh();
}

// Expects a card without layout or children, which rebuild sees to. Texts and colours are looked
// up through this widget, so they follow its current place, theme and language.
void VerdaneCommitmentCard::build() {
    const auto theme = AppTheme::of(this);
    const bool liquid = theme->liquid();
    const bool standalone = !attached();
    const TextLanguage language = AppLocalizations::of(this).language();
    const domain::CommitmentEntity& commitment = params_.commitment;

    auto* column = new QVBoxLayout(this);
    const int inset = standalone ? 16 : 12;
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* content = new CommitmentCardContentLabel(commitment.content, params_.maxLines);
    content->setObjectName(QStringLiteral("verdane-commitment-card-content"));
    setAppTextStyle(content, standalone ? AppTextStyle::titleMedium : AppTextStyle::titleSmall,
                    AppTextStyleChange{.weight = 600});
    content->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                               .arg(appThemePrimaryTextColor(this).name(QColor::HexArgb)));
    content_ = content;
    top->addWidget(content_, 1, Qt::AlignTop);

    const QColor statusColor = commitmentCardStatusColor(commitment.status);
    status_ = new QLabel(commitmentStatusText(language, commitment.status));
    status_->setObjectName(QStringLiteral("verdane-commitment-card-status"));
    QFont chipFont = status_->font();
    chipFont.setPixelSize(10);
    chipFont.setWeight(QFont::Medium);
    status_->setFont(chipFont);
    // The multi-argument form of arg takes strings only, so the numeric radius follows in a call
    // of its own. The background is the status colour at 20 percent.
    status_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 2px 6px;")
                               .arg(statusColor.name(), commitmentCardWithAlpha(statusColor, 0.2).name(QColor::HexArgb))
                               .arg(liquid ? 8 : 4));
    top->addWidget(status_, 0, Qt::AlignTop);
    column->addLayout(top);
    column->addSpacing(8);

    const QColor secondary = appThemeSecondaryTextColor(this, QColor::fromRgba(0xFF757575));
    created_ = commitmentCardLabel(appInlineText(this, "创建于", "建立於", "Created at") + QLatin1Char(' ') +
                                       formatLocalizedDateTime(AppLocalizations::of(this), commitment.timestamp),
                                   11, QFont::Normal, secondary);
    created_->setObjectName(QStringLiteral("verdane-commitment-card-created"));
    column->addWidget(created_);
    column->addSpacing(8);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    progressBlock_ = new QWidget;
    progressBlock_->setObjectName(QStringLiteral("verdane-commitment-card-progress"));
    auto* block = new QVBoxLayout(progressBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(4);
    // After a rebuild these would still point at deleted widgets, and each branch below sets only
    // its own. refresh tests remaining_ and bar_ for null to know whether there is a deadline
    // block.
    remaining_ = nullptr;
    bar_ = nullptr;
    noDeadline_ = nullptr;
    // Without a deadline there is neither countdown nor bar, so refresh finds nothing to update
    // even while a pending card's timer ticks.
    if (!commitment.deadline) {
        noDeadline_ = commitmentCardLabel(appInlineText(this, "未设置截止时间", "未設定截止時間", "No deadline"), 12,
                                          QFont::Medium, secondary);
        noDeadline_->setObjectName(QStringLiteral("verdane-commitment-card-no-deadline"));
        block->addWidget(noDeadline_);
    } else {
        auto* labels = new QHBoxLayout;
        labels->setSpacing(8);
        labels->addWidget(
            commitmentCardLabel(appInlineText(this, "进度", "進度", "Progress"), 12, QFont::Medium, secondary));
        auto* remaining = new CommitmentCardFittedLabel(12);
        remaining->setObjectName(QStringLiteral("home-commitment-countdown-fitted-box"));
        // The weight is set on the label itself because its fit starts from the current font and
        // replaces only the size.
        QFont remainingFont = remaining->font();
        remainingFont.setPixelSize(12);
        remainingFont.setWeight(QFont::Medium);
        remaining->setFont(remainingFont);
        remaining_ = remaining;
        labels->addWidget(remaining_, 1);
        block->addLayout(labels);
        auto* bar = new CommitmentCardBar;
        bar->setObjectName(QStringLiteral("verdane-commitment-card-bar"));
        bar_ = bar;
        block->addWidget(bar_);
    }
    bottom->addWidget(progressBlock_, 1, Qt::AlignBottom);
    if (params_.trailing) {
        bottom->addWidget(params_.trailing, 0, Qt::AlignBottom);
    }
    complete_ = nullptr;
    // An unfulfilled commitment can still be completed, a fulfilled or expired one cannot. Without
    // an onComplete callback the button is left out for every status.
    const bool completable =
        commitment.status == CommitmentStatus::pending || commitment.status == CommitmentStatus::unfulfilled;
    if (params_.onComplete && completable) {
        const QColor foreground = theme->dark() ? QColor::fromRgba(0xFFA5D6A7) : QColor::fromRgba(0xFF43A047);
        complete_ = new QToolButton;
        complete_->setObjectName(QStringLiteral("verdane-commitment-card-complete"));
        const QString label = appInlineText(this, "确认完成", "確認完成", "Confirm Complete");
        complete_->setToolTip(label);
        complete_->setAccessibleName(label);
        complete_->setFixedSize(44, 44);
        complete_->setCursor(Qt::PointingHandCursor);
        // Drawn at 36 pixels and shown at 18, which keeps the icon sharp on dense screens. The
        // ratio is set only after painting, so the painter works in plain 36 pixel coordinates,
        // and the inner block ends the painter before the pixmap is used.
        QPixmap glyph(36, 36);
        glyph.fill(Qt::transparent);
        {
            QPainter painter(&glyph);
            painter.setRenderHint(QPainter::Antialiasing);
            paintVerdaneIcon(painter, QRectF(0, 0, 36, 36), VerdaneIcon{commitmentCardCheckBoxGlyph}, 36, foreground);
        }
        glyph.setDevicePixelRatio(2);
        complete_->setIcon(QIcon(glyph));
        complete_->setIconSize(QSize(18, 18));
        complete_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }")
                                     .arg(commitmentCardWithAlpha(commitmentCardGreen, 0.1).name(QColor::HexArgb))
                                     .arg(liquid ? 14 : 4));
        connect(complete_, &QToolButton::clicked, this, [this] { tasks_.start(confirmComplete()); });
        bottom->addWidget(complete_, 0, Qt::AlignBottom);
    }
    // bottom belongs to no widget until now. Nesting it into the card's own layout makes its
    // widgets, the host's trailing one included, children of the card.
    column->addLayout(bottom);
}

// The status is tested before the clock, so a fulfilled commitment past its deadline reads
// "Completed" and not overdue. For a pending one msecsTo turns negative after the deadline, which
// selects the overdue wording.
QString VerdaneCommitmentCard::remainingText() const {
    const TextLanguage language = AppLocalizations::of(this).language();
    const domain::CommitmentEntity& commitment = params_.commitment;
    if (!commitment.deadline) {
        return appInlineText(this, "未设置截止时间", "未設定截止時間", "No deadline");
    }
    if (commitment.status != CommitmentStatus::pending) {
        return commitmentSettledText(language, commitment.status);
    }
    return commitmentCountdownText(language, milliseconds(now().msecsTo(*commitment.deadline)));
}

// Depends on the dates and the clock alone; the status shows in barColor instead.
double VerdaneCommitmentCard::progress() const {
    const domain::CommitmentEntity& commitment = params_.commitment;
    return commitment.deadline ? commitmentProgress(commitment.timestamp, *commitment.deadline, now()) : 0;
}

// Red is kept for a pending commitment past its deadline. Expired and unfulfilled ones use the
// secondary text colour here, although their bar is red.
QColor VerdaneCommitmentCard::remainingColor() const {
    const domain::CommitmentEntity& commitment = params_.commitment;
    if (commitment.status == CommitmentStatus::fulfilled) {
        return AppTheme::of(this)->dark() ? QColor::fromRgba(0xFFA5D6A7) : QColor::fromRgba(0xFF43A047);
    }
    const bool overdue = commitment.deadline && now() > *commitment.deadline;
    if (commitment.status == CommitmentStatus::pending && overdue) {
        return commitmentCardRed;
    }
    return appThemeSecondaryTextColor(this, QColor::fromRgba(0xFF757575));
}

// A settled status fixes the colour, and only a pending one looks at the clock. It is orange up to
// and including the deadline itself and red after it, as the comparison is strict.
QColor VerdaneCommitmentCard::barColor() const {
    const domain::CommitmentEntity& commitment = params_.commitment;
    switch (commitment.status) {
        case CommitmentStatus::fulfilled:
            return commitmentCardGreen;
        case CommitmentStatus::expired:
        case CommitmentStatus::unfulfilled:
            return commitmentCardRed;
        case CommitmentStatus::pending:
            break;
    }
    const bool overdue = commitment.deadline && now() > *commitment.deadline;
    return overdue ? commitmentCardRed : commitmentCardOrange;
}

// The light update used on each tick: it changes two existing widgets and creates none. The casts
// rely on build, which stores exactly these two types in the pointers. The label's colour is set
// along with the text because it turns red when the deadline passes.
void VerdaneCommitmentCard::refresh() {
    if (remaining_) {
        static_cast<CommitmentCardFittedLabel*>(remaining_)->setFittedText(remainingText());
        remaining_->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(remainingColor().name(QColor::HexArgb)));
    }
    if (bar_) {
        static_cast<CommitmentCardBar*>(bar_)->set(progress(), barColor(),
                                                   appThemeNeutralBorderColor(this, QColor::fromRgba(0xFFE0E0E0)));
    }
}

// Can be called at any time and as often as needed. A pending card whose timer exists keeps it, so
// a new commitment does not restart the interval.
void VerdaneCommitmentCard::syncCountdown() {
    if (params_.commitment.status == CommitmentStatus::pending) {
        if (!countdown_) {
            countdown_ = new QTimer(this);
            countdown_->setInterval(params_.tick);
            connect(countdown_, &QTimer::timeout, this, &VerdaneCommitmentCard::onTick);
            countdown_->start();
        }
        return;
    }
    if (countdown_) {
        countdown_->stop();
        // onTick can lead here from the timer's own timeout signal, so the timer must not be
        // deleted on the spot. Clearing the pointer lets a later pending status create a new one.
        countdown_->deleteLater();
        countdown_ = nullptr;
    }
}

void VerdaneCommitmentCard::onTick() {
    if (params_.commitment.status != CommitmentStatus::pending) {
        syncCountdown();
        return;
    }
    refresh();
}

// Asks first and then runs the host's callback. The card may be destroyed while the dialog is
// open, so the guard is taken at the start, and what the dialog shows is copied into its builder
// instead of being read from the card.
QCoro::Task<> VerdaneCommitmentCard::confirmComplete() {
    const auto self = guardOf(this);
    const QString content = params_.commitment.content;
    const QString title = appInlineText(this, "确认完成", "確認完成", "Confirm Complete");
    const QString question = appInlineText(this, "确定要将这个承诺标记为已完成吗？", "確定要將這個承諾標記為已完成嗎？",
                                           "Mark this commitment as completed?");
    const QString cancel = appInlineText(this, "取消", "取消", "Cancel");
    const QString done = appInlineText(this, "完成", "完成", "Complete");
    const QColor primary = appThemePrimaryTextColor(this, QColor(0, 0, 0, 222));
    auto asking = showAppAnchoredDialog(
        this,
        [title, question, content, cancel, done, primary] {
            auto* body = new QLabel;
            body->setObjectName(QStringLiteral("verdane-commitment-confirm-body"));
            body->setWordWrap(true);
            body->setTextFormat(Qt::RichText);
            // Rich text is needed for the bold content, so both strings are escaped. A commitment
            // such as "a < b" then appears as typed.
            body->setText(question.toHtmlEscaped() + QStringLiteral("<br><br><b style=\"font-weight:700\">") +
                          content.toHtmlEscaped() + QStringLiteral("</b>"));
            QFont font = body->font();
            font.setPixelSize(16);
            body->setFont(font);
            body->setStyleSheet(QStringLiteral("color: %1;").arg(primary.name(QColor::HexArgb)));
            auto* no = new QPushButton(cancel);
            no->setObjectName(QStringLiteral("verdane-commitment-confirm-cancel"));
            no->setFlat(true);
            auto* yes = new QPushButton(done);
            yes->setObjectName(QStringLiteral("verdane-commitment-confirm-complete"));
            yes->setFlat(true);
            yes->setStyleSheet(QStringLiteral("color: %1;").arg(commitmentCardGreen.name()));
            // The value passed on closing becomes the dialog's answer.
            QObject::connect(no, &QPushButton::clicked, no, [no] { closeAppDialog(no, false); });
            QObject::connect(yes, &QPushButton::clicked, yes, [yes] { closeAppDialog(yes, true); });
            return new AppAdaptiveAlertDialog(
                {.title = AppDialogTitle(title), .content = body, .actions = {no, yes}, .maxWidth = 560});
        },
        {.anchor = complete_});
    const std::optional<QVariant> answer = co_await std::move(asking);
    // Cancel answers false and a dismissal gives no answer at all; both end here without calling
    // the host.
    if (!self || !answer || !answer->toBool()) {
        co_return;
    }
    // A copy is called and not the member, so the function stays alive if the callback destroys
    // the card or replaces its parameters.
    const auto onComplete = self->params_.onComplete;
    if (!onComplete) {
        co_return;
    }
    try {
        onComplete();
    } catch (const std::exception& error) {
        // The guard is tested again because the callback may have removed the card before it
        // threw. Without a card there is no place to show the message.
        if (self) {
            RefreshSnackBar::show(
                self.get(),
                appInlineText(self.get(), "操作失败: ", "操作失敗: ", "Operation failed: ") + errorText(error),
                RefreshSnackBarOptions{.backgroundColor = commitmentCardRed});
        }
    }
}

// Letting go outside the card cancels the tap. The release arrives here because event has accepted
// the press.
void VerdaneCommitmentCard::mouseReleaseEvent(QMouseEvent* event) {
    // The card takes its own taps, with or without a tap action of its own.
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && params_.onTap) {
        params_.onTap();
    }
}

bool VerdaneCommitmentCard::event(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        event->accept();  // the card takes its own taps: a host around it does not see them
        return true;
    }
    // Texts and looks come from where the card is shown: it is made once it
    // has a place, and again when the theme, language or place changes.
    const bool placed = event->type() == QEvent::ParentChange && parentWidget();
    const bool restyled = event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange;
    const bool result = QWidget::event(event);
    // Polish builds only a card that has no content yet, while every move to a new parent
    // rebuilds, as the theme or language may differ there. Losing the parent does not.
    if ((event->type() == QEvent::Polish && !built_) || placed) {
        rebuild();
    } else if (restyled && built_ && !rebuildQueued_) {
        // After the change has reached every view: rebuilding deletes children it may still visit.
        rebuildQueued_ = true;
        // Bound to this, so nothing runs for a destroyed card. The flag joins several changes into
        // one rebuild and is cleared beforehand, so a change arriving during the rebuild can queue
        // another.
        QTimer::singleShot(0, this, [this] {
            rebuildQueued_ = false;
            rebuild();
        });
    }
    return result;
}

// Draws the surface behind the child widgets in one of two styles, chosen by the theme. A card
// without an action gets blue tones and larger corners, an attached one amber or orange tones and
// smaller corners.
void VerdaneCommitmentCard::paintEvent(QPaintEvent*) {
    const auto theme = AppTheme::of(this);
    const bool standalone = !attached();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset keeps the one pixel outline wholly inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (theme->liquid()) {
        const double radius = standalone ? 20 : 18;
        const QColor tint = theme->dark() ? (standalone ? QColor::fromRgba(0xFF90CAF9) : QColor::fromRgba(0xFFFFD54F))
                                          : (standalone ? QColor::fromRgba(0xFF1976D2) : QColor::fromRgba(0xFFFFA000));
        const QPainterPath shape = theme->cornerShape(box, radius);
        painter.fillPath(shape, appThemeLiquidContentCardFill(this, tint));
        painter.setPen(QPen(appThemeLiquidContentCardBorder(this, tint), 1));
        painter.drawPath(shape);
        return;
    }
    const double radius = standalone ? 12 : 8;
    const QPainterPath shape = theme->cornerShape(box, radius);
    // The plain style derives both parts from the accent colour, 7 percent for the fill and 20
    // percent for the outline.
    painter.fillPath(shape, commitmentCardWithAlpha(accentColor(), 0.07));
    painter.setPen(QPen(commitmentCardWithAlpha(accentColor(), 0.2), 1));
    painter.drawPath(shape);
}

}  // namespace verdane
