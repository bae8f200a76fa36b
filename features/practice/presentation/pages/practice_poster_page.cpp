/*
 * Shows a preview of the share picture beside its options and exports that same picture as PNG.
 * The constructor builds the poster and the side pane, then starts the avatar load from the event
 * loop. Changes to the profile switch, the avatar or the locale rebuild both parts from the
 * parameters and flags, while an export rebuilds only the side pane. The export captures the
 * canvas of the preview on screen, so the poster must be rebuilt before the picture can differ.
 * Ownership is asked again around the capture and the sharing, because the user may change while
 * the export waits.
 */
#include "features/practice/presentation/pages/practice_poster_page.h"

#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_message.h"
#include "core/platform/blocking_work.h"
#include "core/widgets/controls/app_switch.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/icons/verdane_app_icon.h"
#include "core/widgets/share/adaptive_share_preview.h"
#include "core/widgets/share/qr_code_view.h"
#include "core/widgets/share/share_canvas.h"
#include "core/platform/practice_invitation_url.h"
#include "features/practice/domain/practice_achievement_rules.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/practice_composer_section.h"
#include "features/practice/presentation/widgets/practice_page_parts.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Fixed colours instead of palette roles, so the exported picture does not depend on the app's
// theme.
const QColor posterInk = QColor::fromRgb(0x243C2B);
const QColor posterMuted = QColor::fromRgb(0x64715F);

// Plain text format keeps a plan name or note that contains markup from being rendered as such.
// The size is in pixels, which ties the text to the poster's layout and not to the screen's font
// settings. A non-empty key becomes the object name.
QLabel* posterText(const QString& text, int size, int weight, const QColor& colour, const QString& key = {}) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = ShareCanvas::textFont();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    if (!key.isEmpty()) {
        label->setObjectName(key);
    }
    return label;
}

// A round avatar: the image covering the circle, or a person outline on a pale green disc.
class PosterAvatar : public QWidget {
public:
    explicit PosterAvatar(std::optional<QImage> image) : image_(std::move(image)) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.setClipPath(circle);
        if (image_ && !image_->isNull()) {
            // The picture is scaled to cover 72 x 72, twice the widget's 36 x 36, which leaves
            // detail for painting at double scale. The middle square is then drawn: a 200 x 100
            // picture becomes 144 x 72, its source starts at x = (144 - 72) / 2 = 36, and 36
            // pixels fall away on each side. The clip path rounds the result.
            const QImage scaled = image_->scaled(size() * 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter.drawImage(QRectF(rect()), scaled,
                              QRectF((scaled.width() - 72) / 2.0, (scaled.height() - 72) / 2.0, 72, 72));
            return;
        }
        painter.fillRect(rect(), QColor::fromRgb(0xE2E9DF));
        // The 24 pixel outline sits 6 pixels in from each edge, since 6 + 24 + 6 = 36.
        painter.drawPixmap(QRect(6, 6, 24, 24), practiceGlyphPixmap(practice_glyph::person, posterInk, 24));
    }

private:
    std::optional<QImage> image_;
};

}  // namespace

PracticePosterPage::PracticePosterPage(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
    setObjectName(QStringLiteral("practice-poster-page"));
    // Set before the side pane is first built, so that the pane can show the loading line and hold
    // back the export from the start. Without a loader nothing is pending.
    avatarLoading_ = bool(params_.avatar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    AppRefreshAppBar::Params bar;
    bar.title = appFeatureText(this, QStringLiteral("分享图片预览"));
    layout->addWidget(new AppRefreshAppBar(bar));
    posterHolder_ = new QWidget;
    auto* holder = new QVBoxLayout(posterHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    auto* sidePane = new QWidget;
    side_ = new QVBoxLayout(sidePane);
    side_->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(new AdaptiveShareLayout(posterHolder_, sidePane), 1);
    rebuildPoster();
    rebuildSide();
    // The load starts once control is back in the event loop, after the constructor has finished.
    // The task then runs on by itself, so its handle can be dropped.
    QTimer::singleShot(0, this, [self = QPointer<PracticePosterPage>(this)] {
        if (self) {
            auto loading = self->loadAvatar();
            Q_UNUSED(loading);
        }
    });
}

// A pending avatar blocks the export only while the profile is shown; hiding the profile allows it
// at once. Without an ownership callback the answer is always no.
bool PracticePosterPage::canExport() const {
    return !exporting_ && !(showProfile_ && avatarLoading_) && params_.isCurrentOwner && params_.isCurrentOwner();
}

// The side pane is rebuilt too, because the avatar messages and the export button's state depend
// on this flag.
void PracticePosterPage::setShowProfile(bool show) {
    showProfile_ = show;
    rebuildPoster();
    rebuildSide();
}

QCoro::Task<> PracticePosterPage::loadAvatar() {
    if (!params_.avatar) {
        co_return;
    }
    const auto self = guardOf(this);
    std::optional<QImage> image;
    // A loader that throws a standard exception counts as having no picture. The code then goes on
    // below, so the loading flag is still cleared and the export is not held up by a missing
    // avatar.
    try {
        auto loading = params_.avatar();
        image = co_await std::move(loading);
    } catch (const std::exception&) {
        image.reset();
    }
    // The page may have been closed during the load; nothing of it may be touched before this
    // test.
    if (!self) {
        co_return;
    }
    self->avatarLoading_ = false;
    self->avatarFailed_ = !image || image->isNull();
    if (!self->avatarFailed_) {
        self->avatarImage_ = image;
    }
    self->rebuildPoster();
    self->rebuildSide();
}

// Builds a new widget tree from the parameters and the current profile state, and returns it
// without a parent for the preview to take. Absent parts, such as an empty status line or a
// missing note, are left out rather than shown blank.
QWidget* PracticePosterPage::buildPoster() {
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* poster = new QWidget;
    poster->setObjectName(QStringLiteral("practice-poster"));
    poster->setAutoFillBackground(true);
    QPalette palette = poster->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(0xFAF7EF));
    poster->setPalette(palette);
    auto* column = new QVBoxLayout(poster);
    column->setContentsMargins(34, 34, 34, 34);
    column->setSpacing(12);
    auto* brand = new QHBoxLayout;
    brand->setSpacing(10);
    brand->addWidget(new VerdaneAppIcon(32));
    brand->addWidget(posterText(QStringLiteral("Verdane"), 22, 700, posterInk), 1);
    column->addLayout(brand);
    column->addWidget(posterText(params_.planName, 32, 700, posterInk, QStringLiteral("poster-plan-title")));
    column->addWidget(posterText(params_.periodLabel, 16, 400, posterMuted));
    auto* figures = new QHBoxLayout;
    const auto metric = [](qint64 value, const QString& label) {
        auto* cell = new QWidget;
        auto* lines = new QVBoxLayout(cell);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        lines->addWidget(posterText(QString::number(value), 44, 700, QColor::fromRgb(0x377653)));
        lines->addWidget(posterText(label, 14, 400, posterMuted));
        return cell;
    };
    figures->addWidget(metric(params_.achievements.recorded, appInlineText(this, "完成践行", "完成踐行", "Practices completed")), 1);
    figures->addWidget(metric(params_.achievements.onTime, appInlineText(this, "按时完成", "準時完成", "On time")), 1);
    // The same flag also goes to the status line below, so the figure and its wording follow one
    // choice.
    if (params_.showStreak) {
        figures->addWidget(metric(params_.achievements.bestOnTimeStreak,
                                  appInlineText(this, "最长连续按时", "最長連續準時", "Best on-time streak")),
                           1);
    }
    column->addLayout(figures);
    const QString status = practicePosterStatusLine(texts, params_.showStreak, params_.achievements.pendingSync);
    if (!status.isEmpty()) {
        column->addWidget(posterText(status, 13, 400, posterMuted, QStringLiteral("poster-status")));
    }
    if (params_.note) {
        column->addWidget(posterText(*params_.note, 13, 400, posterMuted, QStringLiteral("poster-note")));
    }
    column->addWidget(posterText(practicePosterWindowText(params_.rangeStart, params_.rangeEnd), 15, 400, posterMuted,
                                 QStringLiteral("poster-window")));
    // Uses the same range as the line of text above it, so the dates printed and the days drawn
    // agree.
    if (QWidget* heatmap =
            practiceHeatmapView(params_.achievements.dailyCounts, params_.rangeStart, params_.rangeEnd, true)) {
        column->addWidget(heatmap);
    }
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #C9D6C9;"));
    column->addWidget(divider);
    auto* invitation = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(posterText(appFeatureText(this, QStringLiteral("我在 Verdane App 等你！")), 18, 600, posterInk));
    left->addWidget(posterText(practiceWebHost(), 14, 400, posterMuted));
    left->addWidget(posterText(appInlineText(this, "我的邀请码", "我的邀請碼", "My Invitation Code"), 12, 400, posterMuted));
    // The printed code is derived from the same address that the QR code encodes, so the two
    // cannot name different invitations.
    QLabel* code = posterText(practiceInvitationCodeOf(params_.invitationUrl), 22, 700, posterInk,
                              QStringLiteral("poster-invitation-code"));
    QFont spaced = code->font();
    // Absolute spacing adds 2 pixels after each character, so a code of six characters grows by 12
    // pixels.
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    code->setFont(spaced);
    left->addWidget(code);
    if (showProfile_) {
        auto* profile = new QWidget;
        profile->setObjectName(QStringLiteral("poster-profile"));
        auto* row = new QHBoxLayout(profile);
        row->setContentsMargins(0, 6, 0, 0);
        // The avatar may still be unset here, while it loads or after a failure; the widget then
        // draws the person outline beside the name.
        row->addWidget(new PosterAvatar(avatarImage_));
        row->addWidget(posterText(params_.displayName, 14, 600, posterInk), 1);
        left->addWidget(profile);
    }
    invitation->addLayout(left, 1);
    invitation->addWidget(new QrCodeView(params_.invitationUrl, 120, 8), 0, Qt::AlignBottom);
    column->addLayout(invitation);
    return poster;
}

// The old preview is hidden at once because deleteLater waits for the event loop, and until then
// it would still be on screen with the new one. The layout item is a separate object from its
// widget and is deleted on its own.
void PracticePosterPage::rebuildPoster() {
    while (QLayoutItem* item = posterHolder_->layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old canvas goes with the old preview, so the pointer is cleared before the new poster is
    // built and set again from the new preview.
    canvas_ = nullptr;
    auto* preview = new ContentSharePreview(posterWidth, buildPoster());
    canvas_ = preview->canvas();
    posterHolder_->layout()->addWidget(preview);
}

// This can run inside a signal of the very switch or export button it removes, so the widgets must
// go through deleteLater and not be deleted directly. The stretch at the end has no widget, and
// only its layout item is freed.
void PracticePosterPage::rebuildSide() {
    while (QLayoutItem* item = side_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto* switchRow = new QWidget;
    switchRow->setObjectName(QStringLiteral("poster-show-profile"));
    auto* line = new QHBoxLayout(switchRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(practiceLabel(appInlineText(this, "显示我的头像与用户名", "顯示我的頭像與使用者名稱", "Show my photo and name")), 1);
    auto* toggle = new AppSwitch;
    toggle->setObjectName(QStringLiteral("poster-show-profile-switch"));
    toggle->setChecked(showProfile_);
    toggle->setEnabled(!exporting_);
    // The page holds the state, not the switch: a request changes the flag, and the rebuild makes
    // a new switch that shows it.
    connect(toggle, &AppSwitch::changeRequested, this, [this](bool on) { setShowProfile(on); });
    line->addWidget(toggle);
    side_->addWidget(switchRow);
    QLabel* hint = practiceColouredLabel(this,
                                         appInlineText(this, "分享图片默认包含头像与用户名，可在分享前关闭。",
                                                       "分享圖片預設包含頭像與使用者名稱，可在分享前關閉。",
                                                       "Include your profile photo and username. You can hide them before sharing."),
                                         false);
    setAppTextStyle(hint, AppTextStyle::bodySmall);
    side_->addWidget(hint);
    // Both messages concern the avatar on the poster, so neither is shown while the profile is
    // hidden. Loading is tested before failure.
    if (showProfile_ && avatarLoading_) {
        side_->addWidget(practiceColouredLabel(
            this, appInlineText(this, "正在加载头像…", "正在載入頭像…", "Loading your profile photo…"), false,
            QStringLiteral("poster-avatar-loading")));
    } else if (showProfile_ && avatarFailed_) {
        side_->addWidget(practiceColouredLabel(
            this,
            appInlineText(this, "头像暂时无法加载，将使用默认头像；用户名仍会保留。", "頭像暫時無法載入，將使用預設頭像；使用者名稱仍會保留。",
                          "Your photo could not be loaded. A default avatar will be used; your username is still included."),
            false, QStringLiteral("poster-avatar-failed")));
    }
    auto* exportButton = practiceActionButton(this, appFeatureText(this, QStringLiteral("导出 PNG")), false,
                                              practice_glyph::share, QStringLiteral("poster-export"));
    // The state is worked out when the pane is built, which is why changes to the export, profile
    // and loading flags are followed by a rebuild. Ownership can change without one, so exportPng
    // asks again.
    exportButton->setEnabled(canExport());
    connect(exportButton, &QPushButton::clicked, this, [self = QPointer<PracticePosterPage>(this)] {
        if (self) {
            auto exporting = self->exportPng();
            Q_UNUSED(exporting);
        }
    });
    side_->addWidget(exportButton);
    side_->addStretch(1);
}

// The texts are fixed when the widgets are built, so a new locale needs a rebuild. The pointer is
// tested because events can arrive while the constructor is still running.
bool PracticePosterPage::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (side_ && event->type() == QEvent::LocaleChange) {
        rebuildPoster();
        rebuildSide();
    }
    return handled;
}

QImage PracticePosterPage::posterImage() { return canvas_ ? canvas_->toImage(2.0) : QImage(); }

// Runs in order: check, disable the controls, capture, encode, share, enable again. Raising the
// flag before the first wait makes canExport refuse a second call until this one is over.
QCoro::Task<> PracticePosterPage::exportPng() {
    if (!canExport()) {
        co_return;
    }
    const auto self = guardOf(this);
    exporting_ = true;
    rebuildSide();
    std::exception_ptr failure;
    try {
        // A user who signed out or switched meanwhile gets nothing captured.
        const QImage image = params_.isCurrentOwner() ? posterImage() : QImage();
        // The job captures only the image and not the page, so it can finish after the page is
        // closed. A null image gives empty bytes, which ends the export below without sharing and
        // without a message.
        auto encoding = runBlocking([image] {
            QByteArray bytes;
            if (image.isNull()) {
                return bytes;
            }
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        });
        const QByteArray bytes = co_await std::move(encoding);
        // The wait for the encoding is long enough for the page to close or the user to change, so
        // both are tested again before the file service gets the picture.
        if (self && !bytes.isEmpty() && self->params_.isCurrentOwner()) {
            const std::shared_ptr<FeatureFileService> files = self->container_.read(featureFileServiceProvider);
            auto saving = files->sharePng(bytes, appInlineText(self.get(), "Verdane-践行时光.png", "Verdane-踐行時光.png",
                                                               "Verdane-Practice.png"));
            co_await std::move(saving);
        }
    } catch (...) {
        // The failure is kept instead of reported here, since the page has to be tested first and
        // may no longer exist.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        practiceSnack(self.get(), featureMessage(AppLocalizations::of(self.get()), QStringLiteral("图片导出失败：{p0}"),
                                                 {failure}));
    }
    // Reached after success, failure and a skipped share alike as long as the page exists; without
    // it the switch and the export button would stay disabled.
    self->exporting_ = false;
    self->rebuildSide();
}

}  // namespace verdane
