/*
 * Turns a finished review into one or more images, previews them and saves them to the album. A
 * hidden copy of the review is laid out once to learn where its text lines fall, the lines decide
 * the cuts, and each cut becomes an unparented canvas that serves both the preview and the saved
 * PNG. Provider changes, the format buttons and the save coroutine all end in the same render
 * step, which rebuilds canvases only when the invitation code or the format differs. The user id
 * read at construction owns the page; under another id the content is hidden and saving stops.
 */
#include "features/coffee/presentation/pages/coffee_share_page.h"

#include "core/di/guard.h"
#include "core/error/app_exceptions.h"
#include "core/file/ai_content_label.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/messages/feature_message.h"
#include "core/network/snapshots/cache_first.h"
#include "core/platform/blocking_work.h"
#include "core/platform/practice_invitation_url.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/feedback/app_progress_ring.h"
#include "core/widgets/icons/verdane_app_icon.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "core/widgets/share/adaptive_share_preview.h"
#include "core/widgets/share/qr_code_view.h"
#include "core/widgets/share/share_canvas.h"
#include "core/widgets/share/share_font.h"
#include "core/widgets/share/share_image_layout.h"
#include "features/auth/application/auth_providers.h"
#include "features/coffee/domain/coffee_rules.h"
#include "features/coffee/presentation/widgets/coffee_icons.h"
#include "features/profile/application/invitation_providers.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace verdane {
namespace {

// Fixed colours and not theme colours, so an image looks the same whether the app is light or
// dark. QColor ignores the top byte of a plain QRgb and stays opaque: 0xFF294637 gives red 0x29,
// green 0x46 and blue 0x37.
const QColor kShareInk(0xFF294637);
const QColor kShareMuted(0xFF778476);
const QColor kSharePaper(0xFFFAF7F0);
const QColor kShareRule(0xFFD7DFCF);

// Sized in pixels, since a point size would change with the screen's DPI and move the line breaks
// in the image.
QFont coffeeShareFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font(QString::fromLatin1(shareFontFamily));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

AppMarkdownTextStyle coffeeShareText(int size, QFont::Weight weight, double lineHeight) {
    return {.font = coffeeShareFont(size, weight), .color = kShareInk, .lineHeight = lineHeight};
}

// The measuring copy and the copies on the sheets both take their styles from here. A size or line
// height changed here therefore moves the measured lines and the painted ones together.
AppMarkdownStyleSheet coffeeShareStyleSheet() {
    AppMarkdownStyleSheet sheet;
    sheet.p = coffeeShareText(18, QFont::Normal, 1.65);
    sheet.headings[0] = coffeeShareText(27, QFont::Bold, 1.4);
    sheet.headings[1] = coffeeShareText(23, QFont::Bold, 1.5);
    sheet.headings[2] = coffeeShareText(20, QFont::DemiBold, 1.5);
    // Entries from index 3 on share one style; the bound is the array's own size, so more levels
    // would be covered too.
    for (std::size_t level = 3; level < sheet.headings.size(); ++level) {
        sheet.headings[level] = coffeeShareText(18, QFont::DemiBold, 1.5);
    }
    sheet.listBullet = coffeeShareText(18, QFont::Normal, 1.65);
    // Only the colour is set for strong, em and links; the other fields keep their defaults.
    sheet.strong = {.color = kShareInk};
    sheet.em = {.color = kShareInk};
    sheet.a = {.color = kShareInk};
    sheet.blockquote = coffeeShareText(18, QFont::Normal, 1.65);
    sheet.blockquoteBox = {.paddingH = 12, .paddingV = 8, .fill = QColor(0xFFEDF0E5), .leftBorder = QColor(0xFF8DA68A),
                           .leftBorderWidth = 3};
    return sheet;
}

// Returned without a parent; the layout it is added to gives it one, and with it an owner.
QLabel* coffeeShareLabel(const QString& text, int size, QFont::Weight weight, const QColor& color) {
    auto* label = new QLabel(text);
    label->setFont(coffeeShareFont(size, weight));
    setAppLabelColor(label, color);
    label->setWordWrap(true);
    return label;
}

// An image of a sheet, scaled to its width; as tall as the width asks.
class CoffeeSheetPreview : public QWidget {
public:
    // The maximum width is the sheet's own, so a wide window does not enlarge the preview past its
    // logical size; a narrow one shrinks it through heightForWidth.
    CoffeeSheetPreview(QImage image, QSize logical) : image_(std::move(image)), logical_(logical) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMaximumWidth(logical.width());
    }
    bool hasHeightForWidth() const override { return true; }
    // Keeps the sheet's proportions: a 400 by 1000 sheet shown 200 wide gets 200 * 1000 / 400 =
    // 500. Multiplying first keeps the integer division from rounding the ratio to nothing, and
    // max avoids a division by zero for an empty sheet.
    int heightForWidth(int width) const override { return width * logical_.height() / std::max(1, logical_.width()); }
    QSize sizeHint() const override { return logical_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The target height comes from the width and not from height(), so the image is not
        // stretched when the layout grants another height.
        painter.drawImage(QRect(0, 0, width(), heightForWidth(width())), image_);
    }

private:
    QImage image_;
    QSize logical_;
};

// Suspends until the event loop has come round again, which gives pending paints a chance to run.
// The timer is a local of the coroutine, so it lives in its frame until the await is over.
QCoro::Task<> coffeeEndOfFrame() {
    QTimer frame;
    frame.setSingleShot(true);
    auto fired = qCoro(&frame, &QTimer::timeout);
    frame.start(0);
    co_await std::move(fired);
}

}  // namespace

// Builds the widgets first and subscribes afterwards, because render() touches the buttons, the
// preview column and the account notice. The owner is read once here and is the id that later
// account checks compare with.
CoffeeSharePage::CoffeeSharePage(ProviderContainer& container, QString title, QString output, QString date,
                                 QWidget* parent)
    : QWidget(parent),
      container_(container),
      owner_(*container.read(currentUserIdProvider)),
      title_(std::move(title)),
      output_(std::move(output)),
      date_(std::move(date)) {
    setObjectName(QStringLiteral("coffee-share-page"));
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new AppRefreshAppBar({.title = featureText(texts, QStringLiteral("分享咖啡时光"))}));
    // The notice and the content share the page's space; render() shows exactly one of them.
    auto* changed = new QLabel(featureText(texts, QStringLiteral("账号已切换，请重新打开")));
    changed->setObjectName(QStringLiteral("coffee-account-changed"));
    changed->setAlignment(Qt::AlignCenter);
    accountChanged_ = changed;
    page->addWidget(changed, 1);

    previewBody_ = new QWidget;
    preview_ = new QVBoxLayout(previewBody_);
    preview_->setContentsMargins(16, 0, 16, 16);
    preview_->setSpacing(16);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("coffee-share-preview"));
    // Lets the preview column follow the width of the viewport, so the sheet previews shrink with
    // a narrow window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(previewBody_);

    save_ = new QPushButton;
    save_->setObjectName(QStringLiteral("coffee-share-save"));
    save_->setDefault(true);
    save_->setProperty("buttonRole", QStringLiteral("filled"));
    save_->setMinimumHeight(44);
    // The coroutine is handed to tasks_, since a click handler cannot await it.
    connect(save_, &QPushButton::clicked, this, [this] { tasks_.start(save()); });
    auto* actions = new QWidget;
    auto* actionsLayout = new QVBoxLayout(actions);
    actionsLayout->addWidget(save_);

    auto* options = new QWidget;
    auto* optionsLayout = new QHBoxLayout(options);
    optionsLayout->addStretch();
    longButton_ = new AppSelectionButton(featureText(texts, QStringLiteral("长图版")), true, [this] { setPoster(false); });
    longButton_->setObjectName(QStringLiteral("coffee-share-long"));
    posterButton_ = new AppSelectionButton(featureText(texts, QStringLiteral("海报版")), false, [this] { setPoster(true); });
    posterButton_->setObjectName(QStringLiteral("coffee-share-poster"));
    optionsLayout->addWidget(longButton_);
    optionsLayout->addWidget(posterButton_);
    optionsLayout->addStretch();

    content_ = new AdaptiveShareLayout(scroll, actions, options);
    page->addWidget(content_, 1);

    // The hidden copy, laid out exactly as in the images.
    measuring_ = std::make_unique<ShareCanvas>(contentWidth, std::nullopt, makeReview());
    // Both subscriptions lead to render(), which copes with a call before the height is known.
    code_ = container_.listen(myInvitationCodeProvider, [this] { render(); });
    user_ = container_.listen(currentUserIdProvider, [this] { render(); });
    measure();
    render();
    // Without a usable viewport width the first measurement leaves the height unset, so it is
    // tried once more from the event loop. The page is the timer's context object, so the call is
    // dropped if the page is gone by then.
    if (!measuredHeight_) {
        QTimer::singleShot(0, this, [this] {
            measure();
            render();
        });
    }
}

// The canvases were created without a parent and only their images are in the preview, so Qt's
// object tree does not delete them.
CoffeeSharePage::~CoffeeSharePage() {
    for (ShareCanvas* sheet : sheets_) {
        delete sheet;
    }
}

// Makes a new, unparented review widget. The measuring copy and every sheet use it with the same
// settings, because a cut found in one is only right in the other if both break their lines alike.
QWidget* CoffeeSharePage::makeReview() const {
    auto* review = new AppMarkdownBody({.content = output_,
                                        .selectable = false,
                                        .unwrapFencedSource = true,
                                        .styleSheet = coffeeShareStyleSheet(),
                                        .imageBuilder =
                                            [](const QString&) {
                                                // Any picture in the review becomes one transparent
                                                // pixel, so its address is never used here and it
                                                // takes almost no room in the layout.
                                                QImage nothing(1, 1, QImage::Format_ARGB32_Premultiplied);
                                                nothing.fill(Qt::transparent);
                                                return std::optional<QImage>(nothing);
                                            },
                                        .onLinkTap = [](const QString&, const QString&, const QString&) {}});
    review->setObjectName(QStringLiteral("coffee-share-review"));
    review->setFrameShape(QFrame::NoFrame);
    // A scroll bar would narrow the viewport and wrap the text differently, which would put the
    // measured lines out of step with the sheets.
    review->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    review->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the sheet's paper colour show through behind the text.
    review->setStyleSheet(QStringLiteral("background: transparent;"));
    return review;
}

// Fills lines_ and measuredHeight_ together and does so at most once: the text and the canvas
// width are the same for both formats, so switching format only needs new cuts.
void CoffeeSharePage::measure() {
    if (measuredHeight_) {
        return;
    }
    // The unchecked cast holds because the constructor gave this canvas a widget from
    // makeReview().
    auto* review = static_cast<AppMarkdownBody*>(measuring_->child());
    QTextDocument* document = review->document();
    // A widget that was never shown has not had its resize: the view has laid its document out for a
    // width of its own, and its height for the canvas width disagrees with the lines it paints. Shown
    // off screen, it is laid out as painting a sheet lays it out; then its own lines give the height.
    measuring_->setAttribute(Qt::WA_DontShowOnScreen);
    measuring_->show();
    measuring_->hide();
    // With no width the lines would be meaningless; measuredHeight_ stays unset, which render()
    // reads as not ready.
    if (review->viewport()->width() <= 0) {
        return;
    }
    const QPointF origin = review->viewport()->geometry().topLeft();
    std::vector<QRectF> lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = document->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            // A line's rectangle is relative to its block, so the block's position and the
            // viewport's offset are added to get coordinates within the review widget. A line at
            // 24 in a block at 300, with a viewport offset of 0, ends up at 324.
            lines.push_back(layout->lineAt(i).rect().translated(blockRect.topLeft() + origin));
        }
    }
    // Document order is not always top to bottom: the second cell of a table row starts again at
    // the height of the first.
    std::sort(lines.begin(), lines.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    lines_ = std::move(lines);
    // Rounded up so that a fraction of a pixel does not cost the last line; the frame width counts
    // for top and bottom and is zero with the frame turned off.
    measuredHeight_ = std::ceil(document->size().height()) + 2 * review->frameWidth();
}

// Each pair is the start and end of one image's part of the review, in the coordinates measure()
// recorded. Only the slice limit depends on the format.
std::vector<std::pair<double, double>> CoffeeSharePage::slices() const {
    return shareImageSlices(lines_, measuredHeight_.value_or(0), poster_ ? posterSlice : longSlice);
}

// Asks isHidden() and not isVisible(), which would also be false while the page itself is not yet
// on screen.
bool CoffeeSharePage::showsAccountChanged() const { return !accountChanged_->isHidden(); }

// Ignored during a save, because the save loop walks sheets_ by index and a rebuild would swap the
// canvases under it.
void CoffeeSharePage::setPoster(bool poster) {
    if (saving_ || poster_ == poster) {
        return;
    }
    poster_ = poster;
    sheetsFor_.clear();
    render();
}

// Builds one image as a header, a window onto the review and a footer, and returns a canvas the
// caller must delete. Needs measuredHeight_ to be set, since it is dereferenced for the review's
// height.
ShareCanvas* CoffeeSharePage::makeSheet(const QString& code, int index, int count, std::pair<double, double> slice) {
    const AppLocalizations texts = AppLocalizations::of(this);
    const int window = int(std::ceil(slice.second - slice.first));
    // A long image is as tall as its slice plus header and footer, while a poster has one height
    // however little text it holds.
    const int height = poster_ ? posterHeight : window + headerHeight + footerHeight;
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("coffee-share-sheet"));
    sheet->setAutoFillBackground(true);
    QPalette paper = sheet->palette();
    paper.setColor(QPalette::Window, kSharePaper);
    sheet->setPalette(paper);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setFixedHeight(headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(34, 28, 34, 18);
    auto* headings = new QVBoxLayout;
    headings->setSpacing(6);
    // Drawn into the image itself and on every sheet, so each picture carries the notice even when
    // it is passed on alone.
    headings->addWidget(coffeeShareLabel(texts.pick(QStringLiteral("AI 生成内容"), QStringLiteral("AI 生成內容"),
                                                    QStringLiteral("AI-generated content")),
                                         36, QFont::DemiBold, kShareMuted));
    QLabel* title = coffeeShareLabel(title_, 26, QFont::Bold, kShareInk);
    // Limits the title to two lines; without it a long title would push the date out of the fixed
    // header.
    title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2);
    headings->addWidget(title);
    headings->addWidget(coffeeShareLabel(date_, 13, QFont::Normal, kShareMuted));
    headings->addStretch();
    headerRow->addLayout(headings, 1);
    auto* iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 17, 0, 0);
    iconColumn->addWidget(new VerdaneAppIcon(40));
    iconColumn->addStretch();
    headerRow->addLayout(iconColumn);
    column->addWidget(header);

    auto* band = new QWidget;
    // On a poster the band takes all the room between header and footer, so a short last slice
    // leaves blank paper below it and the footer stays in place.
    band->setFixedHeight(poster_ ? posterHeight - headerHeight - footerHeight : window);
    auto* windowBox = new QWidget(band);
    windowBox->setGeometry(34, 0, contentWidth, window);
    QWidget* review = makeReview();
    review->setParent(windowBox);
    // The whole review is placed in the box and moved up, and the box clips the rest, as a child
    // widget is not painted outside its parent. For a slice from 600.5 to 1100 the box is
    // ceil(499.5) = 500 high and the review sits at y = -600.
    review->setGeometry(0, -int(slice.first), contentWidth, int(std::ceil(*measuredHeight_)));
    column->addWidget(band);

    auto* footer = new QWidget;
    footer->setFixedHeight(footerHeight);
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(34, 18, 34, 22);
    footerColumn->setSpacing(14);
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, kShareRule);
    rule->setPalette(rulePalette);
    footerColumn->addWidget(rule);
    auto* footerRow = new QHBoxLayout;
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addStretch();
    QLabel* appLine = coffeeShareLabel(
        featureMessage(texts, QStringLiteral("我在 Verdane App 使用{p0}，\n你也来试试吧～"), {title_}), 14,
        QFont::DemiBold, kShareInk);
    lines->addWidget(appLine);
    lines->addWidget(coffeeShareLabel(practiceWebHost(), 12, QFont::Normal, kShareMuted));
    QLabel* codeLine = coffeeShareLabel(
        featureMessage(texts, QStringLiteral("邀请码 {p0}{p1}"), {code, coffeeSharePageMark(index, count)}), 12,
        QFont::Normal, kShareMuted);
    codeLine->setObjectName(QStringLiteral("coffee-share-code-line"));
    // Undoes the wrapping coffeeShareLabel() turns on, so the code and the page mark stay on one
    // line.
    codeLine->setWordWrap(false);
    lines->addWidget(codeLine);
    lines->addStretch();
    footerRow->addLayout(lines, 1);
    auto* qrBox = new QWidget;
    qrBox->setAutoFillBackground(true);
    QPalette white = qrBox->palette();
    // White and not the paper colour, to give the QR code a plain, high-contrast border. The
    // margins of 3 make the box 83 + 2 * 3 = 89 pixels each way.
    white.setColor(QPalette::Window, Qt::white);
    qrBox->setPalette(white);
    auto* qrLayout = new QVBoxLayout(qrBox);
    qrLayout->setContentsMargins(3, 3, 3, 3);
    auto* qr = new QrCodeView(practiceInvitationUrl(code), 83, 3);
    qr->setFixedSize(83, 83);
    qrLayout->addWidget(qr);
    footerRow->addWidget(qrBox, 0, Qt::AlignVCenter);
    footerColumn->addLayout(footerRow, 1);
    column->addWidget(footer);
    column->addStretch();
    return new ShareCanvas(imageWidth, height, sheet);
}

// Brings the whole page in line with the account, code, format and saving state. It can be called
// at any time and is cheap when nothing relevant has changed, since the canvases are keyed by
// sheetsFor_.
void CoffeeSharePage::render() {
    const bool changedAccount = *container_.read(currentUserIdProvider) != owner_;
    accountChanged_->setVisible(changedAccount);
    content_->setVisible(!changedAccount);
    // Leaves the existing sheets alone while they are hidden; when the owner's id comes back, the
    // next call shows the content again.
    if (changedAccount) {
        return;
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    longButton_->setSelected(!poster_);
    posterButton_->setSelected(poster_);
    longButton_->setEnabled(!saving_);
    posterButton_->setEnabled(!saving_);

    const AsyncValue<QString> code = container_.read(myInvitationCodeProvider)->state();
    const QString* known = cachedValueOrNull(code);
    // A known code wins over a running load, so a refresh does not take away sheets that can
    // already be shown.
    const bool codeLoading = !known && code.isLoading();
    const bool shown = measuredHeight_ && !codeLoading && known && !known->trimmed().isEmpty();
    // The key joins the code and the format: code AB12 gives AB12l for long images and AB12p for
    // posters. It is empty whenever there is nothing to draw.
    const QString want = shown ? (*known + (poster_ ? u'p' : u'l')) : QString();
    if (want != sheetsFor_) {
        sheetsFor_ = want;
        for (ShareCanvas* sheet : sheets_) {
            delete sheet;
        }
        sheets_.clear();
        QLayoutItem* old = nullptr;
        while ((old = preview_->takeAt(0))) {
            // The old widget leaves the page at once but is deleted later, because this may run
            // inside the click handler of the retry button that is being removed. The layout item
            // itself belongs to the caller after takeAt().
            if (old->widget()) {
                old->widget()->setParent(nullptr);
                old->widget()->deleteLater();
            }
            delete old;
        }
        if (!measuredHeight_ || codeLoading) {
            preview_->addStretch();
            preview_->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
            preview_->addStretch();
        } else if (!shown) {
            auto* retry = new QPushButton(featureText(texts, QStringLiteral("无法获取本人邀请码，点击重试")));
            retry->setObjectName(QStringLiteral("coffee-share-code-retry"));
            retry->setFlat(true);
            // Only invalidates the provider; the subscription made in the constructor calls
            // render() when its state changes.
            connect(retry, &QPushButton::clicked, this, [this] { container_.invalidate(myInvitationCodeProvider); });
            preview_->addStretch();
            preview_->addWidget(retry, 0, Qt::AlignCenter);
            preview_->addStretch();
        } else {
            const auto cuts = slices();
            for (std::size_t i = 0; i < cuts.size(); ++i) {
                ShareCanvas* sheet = makeSheet(*known, int(i), int(cuts.size()), cuts[i]);
                sheets_.push_back(sheet);
                // The preview holds an image at the screen's pixel ratio, so it is sharp here,
                // while the canvas is kept in sheets_ for saving at a ratio of its own.
                auto* previewed = new CoffeeSheetPreview(sheet->toImage(devicePixelRatioF()), sheet->size());
                previewed->setObjectName(QStringLiteral("coffee-share-sheet-preview"));
                preview_->addWidget(previewed, 0, Qt::AlignHCenter);
            }
            preview_->addStretch();
        }
    }
    // Counted after the rebuild above, so the button's text and state match the sheets now shown.
    const int count = int(sheets_.size());
    if (saving_) {
        save_->setText(featureText(texts, QStringLiteral("正在保存…")));
        save_->setIcon(QIcon());
    } else {
        save_->setText(count > 1 ? featureMessage(texts, QStringLiteral("保存全部 {p0} 张到相册"), {count})
                                 : featureText(texts, QStringLiteral("保存到相册")));
        save_->setIcon(verdaneGlyphIcon(coffee_icons::save, AppTheme::of(this)->scheme.onPrimary, 18));
    }
    save_->setEnabled(!saving_ && shown && count > 0);
}

// Saves the sheets one after another and reports how many were stored. The page may disappear at
// any await, so the guard is checked before a member is used again, and what the loop needs
// besides the sheets is held in locals.
QCoro::Task<> CoffeeSharePage::save() {
    if (saving_ || *container_.read(currentUserIdProvider) != owner_ || sheets_.empty()) {
        co_return;
    }
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    const QString owner = owner_;
    // The shared pointer keeps the file service alive across the awaits.
    const std::shared_ptr<FeatureFileService> files = container->read(featureFileServiceProvider);
    saving_ = true;
    // Shows the saving text and disables the buttons before the first image is drawn; the key is
    // unchanged, so the sheets stay as they are.
    render();
    int saved = 0;
    std::exception_ptr failure;
    try {
        // The guard stands first in the condition, because sheets_ belongs to the page and must
        // not be read once the page is gone.
        for (std::size_t i = 0; self && i < sheets_.size(); ++i) {
            // Checked again for each image, so a switch of account part way through stops the
            // rest.
            if (*container->read(currentUserIdProvider) != owner) {
                break;
            }
            auto framing = coffeeEndOfFrame();
            // Drawing the sheet below blocks the interface, so the event loop gets a turn before
            // each image.
            co_await std::move(framing);
            // Both may have changed during the wait: the page can be gone, or a new code can have
            // made render() build a different number of sheets.
            if (!self || i >= sheets_.size()) {
                break;
            }
            // A fixed ratio of 2, so the saved file has the same pixel size on every screen.
            QImage image = sheets_[i]->toImage(2.0);
            // The task owns its image and touches no member of the page, so it can finish even if
            // the page closes meanwhile.
            auto encoding = runBlocking([image = std::move(image)]() mutable {
                QByteArray png;
                {
                    QBuffer buffer(&png);
                    buffer.open(QIODevice::WriteOnly);
                    image.save(&buffer, "PNG");
                }
                // Frees the raw pixels, which are far larger than the PNG, before the labelling
                // step works on the bytes.
                image = QImage();
                // The result of the image's save() is not looked at; an empty byte array is what
                // counts as failure.
                if (png.isEmpty()) {
                    throw ProcessingException(QStringLiteral("图片生成失败"));
                }
                return labelAiPng(png);
            });
            const QByteArray bytes = co_await std::move(encoding);
            auto saving = files->savePng(bytes);
            const bool stored = co_await std::move(saving);
            if (!stored) {
                throw ProcessingException(QStringLiteral("请允许保存到相册后重试"));
            }
            // Counted only after the service has confirmed the file, so the messages below never
            // include the failed image.
            ++saved;
        }
    } catch (...) {
        // Kept for later, since the message needs the page and the guard has to be checked first.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    if (!failure) {
        RefreshSnackBar::show(this, featureMessage(texts, QStringLiteral("已保存 {p0} 张图片到相册"), {saved}),
                              std::chrono::seconds(4));
    } else {
        // Images stored before the error stay stored, so they are named ahead of it: if the third
        // of five fails, the message begins with a count of 2.
        const QString before = saved > 0 ? featureMessage(texts, QStringLiteral("已保存 {p0} 张。"), {saved}) : QString();
        RefreshSnackBar::show(this, before + featureError(texts, failure), std::chrono::seconds(4));
    }
    // Cleared on success and failure alike, and before render(), which would otherwise leave the
    // buttons disabled.
    saving_ = false;
    render();
}

}  // namespace verdane
