/*
 * Shows a check-in record as a fixed-size milestone card and saves that card as a JPEG. The page
 * listens to the milestone, the user name, the invitation code and the signed-in user; a change in
 * one of them runs render(), which discards the page's widgets and builds them again from the
 * current state. Only when all three values are usable does render() create a card and keep its
 * canvas. save() paints that canvas to an image, has it encoded in the background and hands the
 * bytes to the file service. The account signed in at opening is remembered, and the card is
 * neither shown nor saved under another.
 */
#include "features/checkins/presentation/pages/checkin_share_page.h"

#include "core/di/guard.h"
#include "core/error/platform_errors.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "core/messages/feature_error.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/platform/container_tasks.h"
#include "core/platform/practice_invitation_url.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/app_progress_ring.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/icons/verdane_app_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "core/widgets/share/adaptive_share_preview.h"
#include "core/widgets/share/qr_code_view.h"
#include "core/widgets/share/share_canvas.h"
#include "core/widgets/share/share_image_layout.h"
#include "features/auth/application/auth_providers.h"
#include "features/checkins/application/checkin_milestone_providers.h"
#include "features/checkins/presentation/widgets/checkin_icons.h"
#include "features/checkins/presentation/widgets/checkin_page_frame.h"
#include "features/profile/application/invitation_providers.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kSaveGlyph = 0xE161;

// The card's colours are fixed and not taken from the app theme, so the picture looks the same
// whichever theme is on.
const QColor kInk(0x254936);
const QColor kGrey(0x6F7F70);
const QColor kPaper(0xFAF8F1);

QLabel* cardText(const QString& text, double pixelSize, int weight, const QColor& color, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    QFont font = ShareCanvas::textFont();
    // Pixels and not points, because the card has a fixed pixel size and its text must not grow
    // with the screen's resolution setting. A fraction is cut off: 14.9 becomes 14.
    font.setPixelSize(int(pixelSize));
    font.setWeight(QFont::Weight(weight));
    // The colour is set on the label's own palette, so it holds whatever palette the label would
    // inherit from its parent.
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A label laid out at a width and shrunk to fit its box, at most `lines` lines with an ellipsis.
QLabel* fittedText(const QString& text, double pixelSize, int weight, int width, int boxHeight, int lines) {
    QFont font = ShareCanvas::textFont();
    font.setWeight(QFont::Weight(weight));
    double size = pixelSize;
    QString shown = text;
    // Each pass takes one pixel off the size and measures the full text again, wrapped at `width`
    // in a rectangle far taller than needed, so only the box and the line limit decide. For a 40
    // pixel box and two lines, a size with 25 pixel line spacing needs 50 for two lines and is
    // refused; one with 20 just fits. The search ends at size 10 even if the text is still too
    // long.
    for (;; size -= 1) {
        font.setPixelSize(int(size));
        const QFontMetrics metrics(font);
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap | Qt::AlignHCenter, text);
        const int maxHeight = metrics.lineSpacing() * lines;
        if ((bounds.height() <= boxHeight && bounds.height() <= maxHeight) || size <= 10) {
            // This can be true only at the smallest size, since otherwise the loop goes on until
            // the lines fit. The text is then cut to the length of all its lines together, less
            // two average characters as slack for the uneven ends of wrapped lines: with width
            // 436, three lines and 6 pixel characters, that is 1308 - 12 = 1296 pixels.
            if (bounds.height() > maxHeight) {
                shown = metrics.elidedText(text, Qt::ElideRight, width * lines - metrics.averageCharWidth() * 2);
            }
            break;
        }
    }
    auto* label = cardText(shown, size, weight, kInk);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    // The same width the text was measured at; another width would wrap it differently and undo
    // the fit.
    label->setFixedWidth(width);
    return label;
}

class MilestonePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient runs from corner to corner of the current size, so it still spans the panel
        // whatever height the layout gives it. The area outside the rounded corners is left
        // unpainted and shows the card's paper colour.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor(0xE2EDDB));
        gradient.setColorAt(1, QColor(0xEFF1E5));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 30, 30);
        painter.fillPath(path, gradient);
    }
};

// A filled rectangle with adjustable corners. A radius of 0 gives a plain bar, which is how the
// card draws the thin line between its two numbers.
class RoundedFill : public QWidget {
public:
    RoundedFill(QColor fill, double radius, QWidget* parent = nullptr) : QWidget(parent), fill_(fill), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(path, fill_);
    }

private:
    QColor fill_;
    double radius_;
};

// The check-in icon on a paper disc, with a tick overlapping its lower right edge.
class MilestoneBadge : public QWidget {
public:
    MilestoneBadge(ProviderContainer& container, qint64 checkinId, QWidget* parent = nullptr) : QWidget(parent) {
        // The disc is 64 wide and high; the extra 3 and 2 pixels are the room the tick needs to
        // reach past its edge.
        setFixedSize(64 + 3, 64 + 2);
        auto* icon = new CheckinIcon(container, checkinId, std::nullopt, 34, kInk, this);
        // Centres the icon on the disc: (64 - 34) / 2 = 15. As a child widget it is painted after
        // the disc, and so on top of it.
        icon->setGeometry(15, 15, 34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(kPaper);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0, 0, 64, 64));
        // Sets the tick's disc against the widget's lower right corner: it starts at (44, 43) and
        // ends at (67, 66), the widget's full size.
        const QRectF tick(64 + 3 - 23, 64 + 2 - 23, 23, 23);
        painter.setBrush(kInk);
        painter.drawEllipse(tick);
        QPen pen(Qt::white, 2.4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRectF inner = tick.adjusted(3, 3, -3, -3);
        // The points are fractions of the inner square, so the stroke keeps its shape if the
        // tick's size changes. Here the square is 17 pixels wide from (47, 46), and the stroke
        // goes from about (50.4, 54.8) down to (54.1, 58.6) and up to (60.6, 51.1). The ink brush
        // is still set, so Qt also fills the open path, which does not show on the ink disc.
        QPainterPath check;
        check.moveTo(inner.left() + inner.width() * 0.2, inner.top() + inner.height() * 0.52);
        check.lineTo(inner.left() + inner.width() * 0.42, inner.top() + inner.height() * 0.74);
        check.lineTo(inner.left() + inner.width() * 0.8, inner.top() + inner.height() * 0.3);
        painter.drawPath(check);
    }
};

QWidget* milestoneNumber(const QString& label, const QString& value) {
    auto* half = new QWidget;
    auto* layout = new QVBoxLayout(half);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    auto* caption = cardText(label, 13, QFont::Normal, kGrey);
    caption->setAlignment(Qt::AlignHCenter);
    layout->addWidget(caption);
    // Large numbers shrink instead of widening their half: the value has one line in a box of 200
    // by 43 pixels and starts at size 32. With the side margins each half therefore asks for 216
    // pixels.
    QLabel* number = fittedText(value, 32, QFont::Bold, 200, 43, 1);
    number->setFixedWidth(200);
    layout->addWidget(number, 0, Qt::AlignHCenter);
    return half;
}

}  // namespace

// `context` is used for the language only. The panel is returned without a parent, so the caller
// must put it into a layout or a parent widget.
QWidget* makeCheckinPosterInvitation(const QString& invitationCode, QWidget* context) {
    auto* panel = new RoundedFill(QColor(0xE9EEDF), 22);
    panel->setObjectName(QStringLiteral("checkin-poster-invitation"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(14);
    auto* left = new QVBoxLayout;
    // The stretch here and the one after the code keep the text block vertically centred beside
    // the QR code.
    left->addStretch(1);
    auto* invite = cardText(appInlineText(context, "我在 Verdane App 坚持打卡，\n你也来试试吧！", "我在 Verdane App 堅持打卡，\n你也來試試吧！",
                                          "I'm building a habit with Verdane. Join me!"),
                            14, QFont::DemiBold, kInk);
    invite->setWordWrap(true);
    // The panel is laid out for a one-line invitation; further lines (the
    // Chinese one has two) make it taller by their height, and the text keeps
    // all its lines when the panel's content is squeezed.
    const QFontMetrics metrics(invite->font());
    // With no flags, size() counts the line breaks in the text but does not wrap it, so this is
    // the height of the written lines.
    const int textHeight = metrics.size(0, invite->text()).height();
    // With 20 pixel lines, a two-line invitation gives 178 + 40 - 20 = 198. For a single line the
    // two heights cancel out and the panel stays at 178.
    panel->setFixedHeight(178 + textHeight - metrics.size(0, invite->text().section(u'\n', 0, 0)).height());
    invite->setMinimumHeight(textHeight);
    left->addWidget(invite);
    left->addSpacing(8);
    left->addWidget(cardText(kCheckinPosterWebAddress, 12, QFont::Normal, kGrey));
    left->addSpacing(10);
    left->addWidget(cardText(appInlineText(context, "我的邀请码", "我的邀請碼", "My Invitation Code"), 10, QFont::Normal, kGrey));
    QLabel* code = cardText(invitationCode, 22, QFont::Bold, kInk);
    QFont spaced = code->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    code->setFont(spaced);
    left->addWidget(code);
    left->addStretch(1);
    row->addLayout(left, 1);
    // The QR code and the printed code come from the same string, so scanning and typing lead to
    // the same invitation.
    row->addWidget(new QrCodeView(practiceInvitationUrl(invitationCode), 116, 12), 0, Qt::AlignVCenter);
    return panel;
}

CheckinMilestoneCard::CheckinMilestoneCard(ProviderContainer& container, qint64 checkinId, CheckinMilestone milestone,
                                           QString userName, QString invitationCode, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("checkin-milestone-card"));
    // The size is fixed because the card is a picture and not a responsive view: the preview and
    // the saved image both rely on these dimensions.
    setFixedSize(kCheckinCardWidth, kCheckinCardHeight);
    // Without this the widget would not paint its Window colour, and the paper background set just
    // below would be missing from the card.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kPaper);
    palette.setColor(QPalette::WindowText, kInk);
    setPalette(palette);
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new VerdaneAppIcon(32));
    QLabel* product = cardText(QStringLiteral("Verdane"), 18, QFont::Bold, kInk);
    QFont spaced = product->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    product->setFont(spaced);
    header->addWidget(product);
    header->addStretch(1);
    header->addWidget(cardText(texts.pick(QStringLiteral("打卡纪念"), QStringLiteral("打卡紀念"), QStringLiteral("A milestone to remember")),
                               12, QFont::Normal, kGrey));
    column->addLayout(header);
    column->addSpacing(18);

    auto* panel = new MilestonePanel;
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(24, 24, 24, 24);
    inner->setSpacing(0);
    // Together with the stretch at the end this centres the content in whatever height the panel
    // gets.
    inner->addStretch(1);
    inner->addWidget(new MilestoneBadge(container, checkinId), 0, Qt::AlignHCenter);
    inner->addSpacing(12);
    inner->addWidget(cardText(texts.pick(QStringLiteral("打卡成功"), QStringLiteral("打卡成功"), QStringLiteral("Check-in complete")), 32,
                              QFont::Bold, kInk),
                     0, Qt::AlignHCenter);
    inner->addSpacing(10);
    // Both this name and the activity's name can be of any length while the card cannot grow, so
    // each gets its own box: 40 pixels and two lines here, 120 pixels and three lines for the
    // activity.
    QLabel* name = fittedText(userName, 21, QFont::DemiBold, 436, 40, 2);
    name->setObjectName(QStringLiteral("checkin-card-user"));
    inner->addWidget(name, 0, Qt::AlignHCenter);
    inner->addSpacing(10);
    inner->addWidget(fittedText(milestone.checkinName, 29, QFont::DemiBold, 436, 120, 3), 0, Qt::AlignHCenter);
    inner->addSpacing(12);
    // Formatted in UTC, so the printed day does not depend on the device's time zone. A time at
    // midnight UTC would otherwise show as the day before anywhere west of Greenwich.
    inner->addWidget(cardText(formatLocalizedAbbreviatedDate(texts, milestone.day, QTimeZone::utc()), 14, QFont::Normal, kGrey), 0,
                     Qt::AlignHCenter);
    inner->addSpacing(22);
    auto* numbers = new QHBoxLayout;
    // A streak of 7 reads "Day 7", and a count of 12 below reads "No. 12".
    const QString streak = texts.pick(QStringLiteral("第 %1 天"), QStringLiteral("第 %1 天"), QStringLiteral("Day %1")).arg(milestone.streak);
    const QString count = texts.pick(QStringLiteral("第 %1 次"), QStringLiteral("第 %1 次"), QStringLiteral("No. %1")).arg(milestone.count);
    numbers->addWidget(milestoneNumber(texts.pick(QStringLiteral("连续打卡"), QStringLiteral("連續打卡"), QStringLiteral("Daily streak")), streak), 1);
    auto* rule = new RoundedFill(QColor(0xC8D6BF), 0);
    rule->setFixedSize(1, 48);
    numbers->addWidget(rule, 0, Qt::AlignVCenter);
    numbers->addWidget(
        milestoneNumber(texts.pick(QStringLiteral("本项目打卡"), QStringLiteral("本項目打卡"), QStringLiteral("Project check-ins")), count), 1);
    inner->addLayout(numbers);
    inner->addStretch(1);
    // The panel takes the height that the header and the invitation leave. A two-line invitation
    // thus makes this panel shorter and not the card taller.
    column->addWidget(panel, 1);
    column->addSpacing(18);
    column->addWidget(makeCheckinPosterInvitation(invitationCode, this));
}

// owner_ is filled once, from the user signed in at this moment, and is the account that later
// checks compare against.
CheckinSharePage::CheckinSharePage(ProviderContainer& container, TavixCheckinRecord record, QWidget* origin,
                                   QWidget* parent)
    : QWidget(parent),
      container_(container),
      record_(std::move(record)),
      owner_(*container.read(currentUserIdProvider)),
      origin_(origin) {
    setObjectName(QStringLiteral("checkin-share-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Uses record_ and not the parameter, whose contents were moved into the member above.
    const CheckinMilestoneKey key{record_.checkinId, record_.recordId};
    // All four subscriptions lead to the same full render(), so the values may arrive in any
    // order. They are kept in members so that they last as long as the page.
    milestone_ = container_.listen(checkinMilestoneProvider(key), [this] { render(); });
    name_ = container_.listen(checkinShareUsernameProvider, [this] { render(); });
    code_ = container_.listen(myInvitationCodeProvider, [this] { render(); });
    user_ = container_.listen(currentUserIdProvider, [this] { render(); });
    render();
}

// Compares with the user signed in at the time of the call. save() therefore asks again after its
// waits, during which the account can change.
bool CheckinSharePage::ownerSignedIn() const { return *container_.read(currentUserIdProvider) == owner_; }

void CheckinSharePage::retry() {
    // All three reads are started afresh, including those that had succeeded, because render()
    // needs them all and the retry button does not know which one failed.
    container_.invalidate(checkinMilestoneProvider(CheckinMilestoneKey{record_.checkinId, record_.recordId}));
    container_.invalidate(checkinShareUsernameProvider);
    container_.invalidate(myInvitationCodeProvider);
}

void CheckinSharePage::openProfile() {
    // This page is opened over the routed pages, so the search for the router starts at the widget
    // that opened it, and at the page itself only if that widget is gone.
    RouterView* view = RouterView::of(origin_ ? origin_.data() : this);
    if (!view) {
        return;
    }
    // The share page lies over the routed pages: it closes so that the profile shows.
    AppRouter& router = view->router();
    // The router is already held in a local reference, because the page should not be relied on
    // after it is dismissed. The push comes last and uses nothing of the page.
    dismissAppDialog(this);
    router.push(QStringLiteral("/profile"));
}

void CheckinSharePage::render() {
    // takeAt() hands over the layout item, which is why it is deleted here. The widgets are hidden
    // at once but destroyed later, because render() can be running from a click on one of these
    // very buttons.
    while (QLayoutItem* item = layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old canvas belongs to the preview just discarded. It is set again only in the ready case
    // below, so a non-null canvas_ means there is a card to save.
    canvas_ = nullptr;
    auto* root = static_cast<QVBoxLayout*>(layout());
    // With another account signed in, neither the bar nor the card nor the save button is built,
    // so nothing of the earlier user stays on the page.
    if (!ownerSignedIn()) {
        auto* changed = new QLabel(appFeatureText(this, QStringLiteral("账号已切换，请重新打开")));
        changed->setObjectName(QStringLiteral("checkin-share-account-changed"));
        changed->setAlignment(Qt::AlignCenter);
        root->addWidget(changed, 1);
        return;
    }
    root->addWidget(new AppRefreshAppBar({.title = appInlineText(this, "分享打卡", "分享打卡", "Share check-in")}));
    const CheckinMilestoneKey key{record_.checkinId, record_.recordId};
    const AsyncValue<CheckinMilestone>& milestone = container_.read(checkinMilestoneProvider(key))->state();
    const AsyncValue<QString>& name = container_.read(checkinShareUsernameProvider)->state();
    const AsyncValue<QString>& code = container_.read(myInvitationCodeProvider)->state();
    QWidget* preview = nullptr;
    // One value still loading is enough to show the placeholder, so the card never appears half
    // filled.
    const bool loading = milestone.isLoading() || name.isLoading() || code.isLoading();
    // Having a value is not enough: a user name of only spaces is trimmed to nothing and counts as
    // not ready, which leads to the explanation below and not to a card with a gap.
    const bool ready = !loading && !milestone.hasError() && !name.hasError() && !code.hasError() && milestone.hasValue() &&
                       name.hasValue() && code.hasValue() && !name.value().trimmed().isEmpty() &&
                       !code.value().trimmed().isEmpty();
    if (loading) {
        preview = new QuietReadPlaceholder;
    } else if (ready) {
        // The texts are trimmed just as in the check above, so what was found usable is what gets
        // printed.
        auto* card = new CheckinMilestoneCard(container_, record_.checkinId, milestone.value(), name.value().trimmed(),
                                              code.value().trimmed());
        auto* fixed = new FixedSharePreview(kCheckinCardWidth, kCheckinCardHeight, card);
        // Remembered for save(), which paints from this canvas and so saves the card the preview
        // shows.
        canvas_ = fixed->canvas();
        preview = fixed;
    } else {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        // Without a user name a retry cannot help: the page says so and leads to the profile, where it is set.
        const bool nameMissing = checkinShareUsernameMissing(name);
        auto* text = new QLabel(
            nameMissing ? appInlineText(this, "你的账号还没有用户名。设置用户名后，就能生成打卡纪念卡。",
                                        "你的帳號還沒有用戶名。設定用戶名後，就能產生打卡紀念卡。",
                                        "Your account has no username yet. Set one to create your check-in card.")
                        : appInlineText(this, "暂时无法获取打卡成就或邀请信息，请重试", "暫時無法取得打卡成就或邀請資訊，請重試",
                                        "Unable to load your check-in milestone or invitation details. Please try again."));
        text->setObjectName(QStringLiteral("checkin-share-unavailable"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(text);
        if (nameMissing) {
            auto* setName = new QPushButton(appInlineText(this, "设置用户名", "設定用戶名", "Set username"));
            setName->setObjectName(QStringLiteral("checkin-share-set-username"));
            setName->setProperty("buttonRole", QStringLiteral("outlined"));
            connect(setName, &QPushButton::clicked, this, [this] { openProfile(); });
            column->addWidget(setName, 0, Qt::AlignHCenter);
        }
        // Offered in both cases: with a missing name it also reads the name again, which helps
        // once one has been set.
        auto* again = new QPushButton(appInlineText(this, "重试", "重試", "Retry"));
        again->setObjectName(QStringLiteral("retry-checkin-share"));
        again->setFlat(true);
        connect(again, &QPushButton::clicked, this, [this] { retry(); });
        column->addWidget(again, 0, Qt::AlignHCenter);
        column->addStretch(1);
        preview = box;
    }
    QPushButton* saveButton = nullptr;
    // The busy look comes from a member and not from the button, so it survives the renders that a
    // provider change can cause during a save.
    if (saving_) {
        auto* ring = new AppProgressRing(18, 2);
        ring->setObjectName(QStringLiteral("save-checkin-share-busy"));
        ring->setColor(AppTheme::of(this)->scheme.onPrimary);
        saveButton = checkinFilledButton(appFeatureText(this, QStringLiteral("正在保存…")), "save-checkin-share", ring);
    } else {
        saveButton = checkinFilledButton(appFeatureText(this, QStringLiteral("保存到相册")), "save-checkin-share", nullptr);
        saveButton->setIcon(verdaneGlyphIcon(kSaveGlyph, AppTheme::of(this)->scheme.onPrimary, 18));
    }
    // The button stays visible but disabled while there is no card, and during a save, so a second
    // click cannot start another.
    saveButton->setEnabled(ready && !saving_);
    // save() is a coroutine and a click handler cannot await it, so tasks_ takes charge of running
    // it.
    connect(saveButton, &QPushButton::clicked, this, [this] { tasks_.start(save()); });
    root->addWidget(new AdaptiveShareLayout(preview, saveButton), 1);
}

QCoro::Task<> CheckinSharePage::save() {
    // Checked again here although the button is disabled in these states. saving_ is set before
    // the first wait, so a second call ends at this line.
    if (saving_ || !ownerSignedIn() || !canvas_) {
        co_return;
    }
    // Tells after each wait whether the page still exists; no member may be touched before asking
    // it.
    const auto self = guardOf(this);
    saving_ = true;
    render();
    const QString imageFailed = appFeatureText(this, QStringLiteral("图片生成失败"));
    try {
        QByteArray png;
        {
            // The render() just above has replaced the preview, so canvas_ now points to the new
            // one, or is null if the data stopped being ready. In that case the empty image leads
            // to the same error as a failed PNG write.
            const QImage image = canvas_ ? canvas_->toImage(kCheckinCardPixelRatio) : QImage();
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (image.isNull() || !image.save(&buffer, "PNG")) {
                throw StateError(imageFailed);
            }
        }
        // Widgets can be painted only on the GUI thread, so the image is made there and kept
        // lossless as PNG. The JPEG encoding is what runs in the background, leaving the page
        // responsive.
        auto encoding = encodeShareJpegInBackground(png);
        const QByteArray jpeg = co_await std::move(encoding);
        // The page may have closed or the account changed during the encoding; a card made for the
        // earlier user is then not written.
        if (!self || !self->ownerSignedIn()) {
            co_return;
        }
        // The local shared pointer keeps the file service alive for the whole save, even if the
        // page goes away meanwhile.
        const std::shared_ptr<FeatureFileService> files = container_.read(featureFileServiceProvider);
        auto saving = files->saveJpeg(jpeg, appInlineText(this, "Verdane-打卡.jpg", "Verdane-打卡.jpg", "Verdane-Checkin.jpg"));
        const bool saved = co_await std::move(saving);
        if (!self) {
            co_return;
        }
        // A cancelled save dialog is the user's choice: nothing to report.
        if (saved && ownerSignedIn()) {
            RefreshSnackBar::show(this, appInlineText(this, "打卡纪念卡已保存到相册", "打卡紀念卡已儲存至相簿", "Check-in card saved to your photos"),
                                  std::chrono::seconds(4));
        }
    } catch (const std::exception& error) {
        // `self` is tested first, since the failure can arrive after the page is gone. Under
        // another account the message is dropped.
        if (self && self->ownerSignedIn()) {
            RefreshSnackBar::show(this, appInlineText(this, "保存失败：", "儲存失敗：", "Unable to save: ") +
                                            featureError(AppLocalizations::of(this), error),
                                  std::chrono::seconds(4));
        }
    }
    // Reached after a finished or cancelled save and after a failure. The flag must be cleared
    // before render(), or the new button would be drawn busy and disabled again.
    if (self) {
        saving_ = false;
        render();
    }
}

void openCheckinSharePage(QWidget* context, ProviderContainer& container, const TavixCheckinRecord& record) {
    // The page is created by the closure, so what it needs is captured in forms that last: the
    // record as a copy, the opening widget as a pointer that turns null if it is destroyed. The
    // container is captured by address and has to outlive the page, which keeps a reference to it.
    ProviderContainer* owner = &container;
    QPointer<QWidget> origin(context);
    // The task is run by the container's own task holder and not by `context`, so it does not hang
    // on the life of the widget that was tapped.
    container.read(containerTasksProvider)->start(pushAppPage(context, [owner, record, origin] {
        return new CheckinSharePage(*owner, record, origin);
    }));
}

}  // namespace verdane
