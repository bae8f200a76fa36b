/*
 * Holds the visual pieces of the agent views: the icon with its catalogue lookup, the avatar tile,
 * the info, price and requirement chips, and the error view. An icon source passes through
 * shownAiAgentIcon(), which fills in a missing look from the catalogue, and then
 * paintAiAgentIcon(), which draws an emoji or a glyph. AiAgentIcon does this for one widget, and
 * AiAgentIconLookup keeps the looks for views that paint many icons themselves. Both listen to the
 * catalogue and then resolve once, so the first look does not depend on a notification. The chips
 * and the avatar paint their own backgrounds with colours from the current theme.
 */
#include "features/agent_center/presentation/widgets/ai_agent_visuals.h"

#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/agent_center/application/ai_agent_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Both code points lie in Unicode's private use area, so they mean something only in the icon font
// that draws them.
constexpr char32_t kLockCodePoint = 0xE897;
constexpr char32_t kCloudOffCodePoint = 0xE2C1;
const QString kRobotKey = QStringLiteral("material-symbols:smart_toy");

// One line in the label style: as wide as its text, and cut with an ellipsis
// when the row is narrower; the whole text stays its tooltip.
class AgentChipText : public QLabel {
public:
    // Plain text format keeps QLabel from reading markup into the string. Tooltip and accessible
    // name get the full text, which stays available when the display is cut.
    AgentChipText(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
        setTextFormat(Qt::PlainText);
        setAppTextStyle(this, AppTextStyle::labelMedium);
        setToolTip(full_);
        setAccessibleName(full_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        QLabel::setText(full_);
    }
    // Independent of what is displayed: a label cut to "Lon…" still asks for the width of its
    // whole text, so it can grow again. The extra pixel leaves a little room beyond the measured
    // advance.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(full_) + 1, metrics.height()};
    }
    // The least useful content is the ellipsis alone, so a layout may shrink the label that far.
    QSize minimumSizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(QStringLiteral("…")) + 1, metrics.height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Starts from full_, not from the text last shown; cutting an already cut text would lose
        // letters for good.
        QLabel::setText(QFontMetrics(font()).elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

// Copies the agent out, so the result does not hang on the provider's state, which a later update
// may replace. Callers must have checked needsLookup(), because the id branch dereferences agentId
// without a test.
std::optional<AiAgent> lookedUp(ProviderContainer& container, const AiAgentIconSource& source) {
    if (source.agentCode) {
        const AiAgent* agent = container.read(aiAgentProvider(*source.agentCode))->state().valueOrNull();
        return agent ? std::optional(*agent) : std::nullopt;
    }
    if (const AiAgentList* agents = container.read(aiAgentsProvider)->state().valueOrNull()) {
        for (const AiAgent& agent : *agents) {
            // The first agent with the id wins. The id path reads the whole list, whereas a code
            // has a provider of its own.
            if (agent.agentId == *source.agentId) {
                return agent;
            }
        }
    }
    return std::nullopt;
}

// True when the source has neither emoji nor key but something to find the agent by. A source with
// nothing set is not looked up and ends as the robot glyph.
bool needsLookup(const AiAgentIconSource& source) {
    return !source.emoji && !source.iconKey && (source.agentCode || source.agentId);
}

QFont aiAgentEmojiFont(const QFont& base, double size) {
    QFont emojiFont = base;
    emojiFont.setFamilies({QStringLiteral("Apple Color Emoji"), QStringLiteral("Noto Color Emoji"),
                           QStringLiteral("Segoe UI Emoji")});
    // Size 14.4 gives int(13.09) = 13 pixels. qMax keeps tiny sizes at 1, as Qt accepts only pixel
    // sizes above 0.
    emojiFont.setPixelSize(qMax(1, int(size / 1.1)));
    return emojiFont;
}

// Whether some installed font, the named families or the system's fallbacks,
// holds a glyph for every visible code point of the emoji; joiners, tags and
// variation selectors draw nothing of their own and are not asked for.
bool fontsCanDraw(const QFont& font, const QString& emoji) {
    const QFontMetrics metrics(font);
    for (const char32_t codePoint : emoji.toUcs4()) {
        const QChar::Category category = QChar::category(codePoint);
        // For a family joined by zero-width joiners just the people are tested. For a keycap, the
        // variation selector and the enclosing mark are skipped and the digit is tested.
        if (category == QChar::Other_Format || category == QChar::Mark_NonSpacing ||
            category == QChar::Mark_Enclosing) {
            continue;
        }
        if (!metrics.inFontUcs4(codePoint)) {
            return false;
        }
    }
    return true;
}

// The emoji that `shown` is drawn as, or empty when it is drawn as an icon:
// no single-character emoji, or one no installed font can draw (an empty box).
QString drawnEmoji(const AiAgentIconSource& shown, const QFont& emojiFont) {
    if (!shown.emoji || !isAiAgentEmoji(*shown.emoji) || !fontsCanDraw(emojiFont, *shown.emoji)) {
        return {};
    }
    return *shown.emoji;
}

}  // namespace

// The length test comes first and bounds the work on long strings. A family of three people joined
// by two joiners takes 2 + 1 + 2 + 1 + 2 = 8 units and is one cluster, so the boundary found is 8
// and the text passes; two separate emoji stop at the first one's end and fail.
bool isAiAgentEmoji(const QString& text) {
    if (text.isEmpty() || text.size() > 32) {
        return false;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    const qsizetype end = finder.toNextBoundary();
    return end == text.size();
}

// Supplies a default-constructed builder. AgentRequirementChips tests the builder before calling
// it and leaves out the membership chip when the test fails. A replacement must give a non-null
// pointer, because that test dereferences it.
const Provider<AiMembershipChipBuilder> aiMembershipChipProvider{
    "aiMembershipChipProvider", [](Ref&) { return std::make_shared<AiMembershipChipBuilder>(); }};

// A null container is allowed and counts as an unknown agent. The result of a lookup carries
// neither code nor id, so passing it in again returns it unchanged.
AiAgentIconSource shownAiAgentIcon(ProviderContainer* container, const AiAgentIconSource& source) {
    if (!needsLookup(source)) {
        return source;
    }
    const std::optional<AiAgent> agent = container ? lookedUp(*container, source) : std::nullopt;
    // A source with a code and a colour, whose agent has a key and another colour, yields the
    // agent's key in the source's colour.
    return AiAgentIconSource{.iconKey = agent ? agent->iconKey : std::nullopt,
                             .iconColor = source.iconColor ? source.iconColor : (agent ? agent->iconColor : std::nullopt),
                             .emoji = agent ? agent->iconEmoji : std::nullopt};
}

// A drawable emoji wins over an icon key. An undrawable one falls through to the key, and without
// a key to the robot. Save and restore keep the font and render hint set here from leaking into
// the caller's later drawing.
void paintAiAgentIcon(QPainter& painter, const QRectF& box, const AiAgentIconSource& shown, double size,
                      const QColor& fallbackColor, const QFont& font) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont emojiFont = aiAgentEmojiFont(font, size);
    if (const QString emoji = drawnEmoji(shown, emojiFont); !emoji.isEmpty()) {
        painter.setFont(emojiFont);
        painter.drawText(box, Qt::AlignCenter, emoji);
    } else {
        paintVerdaneIcon(painter, box, resolveVerdaneIcon(shown.iconKey.value_or(kRobotKey)), size,
                         configuredIconColor(shown.iconColor).value_or(fallbackColor));
    }
    painter.restore();
}

// The container is kept by reference and must outlive this object. `changed` is called without a
// test for emptiness, so it has to be callable.
AiAgentIconLookup::AiAgentIconLookup(ProviderContainer& container, std::function<void()> changed)
    : container_(container), changed_(std::move(changed)) {}

// Following a code again does nothing, so a view may call this each time it meets an agent without
// piling up subscriptions.
void AiAgentIconLookup::follow(const QString& agentCode) {
    if (followed_.contains(agentCode)) {
        return;
    }
    Followed& followed = followed_[agentCode];
    // The callback captures the code by value because the argument may be gone when it runs. The
    // old look is read from the cache before resolve() overwrites it; in the other order the two
    // would always be equal and no change would be reported.
    followed.subscription = container_.listen(aiAgentProvider(agentCode), [this, agentCode] {
        const AiAgentIconSource before = shown(agentCode);
        resolve(agentCode);
        const AiAgentIconSource now = shown(agentCode);
        if (before.iconKey != now.iconKey || before.iconColor != now.iconColor || before.emoji != now.emoji) {
            changed_();
        }
    });
    // Fills the cache directly, so shown() has an answer right after follow() and this first fill
    // does not itself call changed_.
    resolve(agentCode);
}

AiAgentIconSource AiAgentIconLookup::shown(const QString& agentCode) const {
    const auto found = followed_.find(agentCode);
    // A followed code is answered from the cache, another one by reading the catalogue on each
    // call, without creating an entry.
    return found != followed_.end() ? found->second.shown
                                    : shownAiAgentIcon(&container_, AiAgentIconSource{.agentCode = agentCode});
}

// Replaces just the look and leaves the entry's subscription in place.
void AiAgentIconLookup::resolve(const QString& agentCode) {
    followed_[agentCode].shown = shownAiAgentIcon(&container_, AiAgentIconSource{.agentCode = agentCode});
}

// Mouse events pass to the widget beneath, so an icon inside a clickable row does not swallow
// clicks. The side is truncated to whole pixels, 14.4 to 14, while size_ keeps the fraction for
// painting.
AiAgentIcon::AiAgentIcon(AiAgentIconSource source, double size, std::optional<QColor> fallbackColor, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), shown_(source_), size_(size), fallbackColor_(fallbackColor) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(int(size_), int(size_));
    setAccessibleName(QString());
}

AiAgentIcon::~AiAgentIcon() = default;

// The container is sought on show and not in the constructor, since a widget can be given another
// parent in between. Without one the icon keeps its initial look. Showing again replaces the
// subscription and resolves anew, which picks up the catalogue's present state.
void AiAgentIcon::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!needsLookup(source_)) {
        return;
    }
    ProviderContainer* container = appProviderContainerOf(this);
    if (!container) {
        return;
    }
    const auto follow = [this] { resolve(); };
    // A code follows that agent alone; an id has to follow the whole list, since the agent is
    // found by searching it.
    lookup_ = source_.agentCode ? container->listen(aiAgentProvider(*source_.agentCode), follow)
                                : container->listen(aiAgentsProvider, follow);
    resolve();
}

// Always starts from source_, never from the last result: a filled-in look would no longer count
// as needing a lookup, and later catalogue changes would be missed.
void AiAgentIcon::resolve() {
    shown_ = shownAiAgentIcon(appProviderContainerOf(this), source_);
    update();
}

// Uses the same font and size as paintEvent, so the answer matches the drawing, including the fall
// back to a glyph.
QString AiAgentIcon::shownEmoji() const { return drawnEmoji(shown_, aiAgentEmojiFont(font(), size_)); }

VerdaneIcon AiAgentIcon::shownIcon() const { return resolveVerdaneIcon(shown_.iconKey.value_or(kRobotKey)); }

QSize AiAgentIcon::sizeHint() const { return QSize(int(size_), int(size_)); }

void AiAgentIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintAiAgentIcon(painter, QRectF(rect()), shown_, size_, fallbackColor_.value_or(palette().color(QPalette::WindowText)),
                     font());
}

// A locked avatar ignores the source and creates no icon, so icon_ stays null and paintEvent draws
// the lock itself.
AiAgentAvatar::AiAgentAvatar(AiAgentIconSource source, bool locked, double size, QWidget* parent)
    : QWidget(parent), locked_(locked), size_(size) {
    setFixedSize(int(size), int(size));
    if (!locked) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        const AppColorScheme& scheme = AppTheme::of(this)->scheme;
        // At size 40 the icon gets 24, the same share of the tile as the lock. As a child widget
        // it is painted after, and so above, the tile.
        icon_ = new AiAgentIcon(std::move(source), size * 0.6, scheme.onPrimaryContainer, this);
        layout->addWidget(icon_, 0, Qt::AlignCenter);
    }
}

QSize AiAgentAvatar::sizeHint() const { return QSize(int(size_), int(size_)); }

void AiAgentAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), size_ * 0.3, size_ * 0.3);
    // The corner radius scales with the tile, 12 at size 40, so its shape looks alike at every
    // size.
    painter.fillPath(shape, locked_ ? scheme.surfaceContainerHighest : scheme.primaryContainer);
    if (locked_) {
        paintVerdaneIcon(painter, QRectF(rect()), VerdaneIcon{kLockCodePoint}, size_ * 0.6, scheme.outline);
    }
}

// The fixed vertical policy holds the chip at its hinted height, while its width may shrink and
// the text is then cut.
AiAgentInfoChip::AiAgentInfoChip(char32_t iconCodePoint, const QString& text, QWidget* parent) : QWidget(parent) {
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 10, 4);
    layout->setSpacing(4);
    auto* icon = new QLabel(this);
    icon->setPixmap(verdaneGlyphIcon(iconCodePoint, scheme.onSecondaryContainer, 15).pixmap(15, 15));
    icon->setFixedSize(15, 15);
    auto* label = new AgentChipText(text, this);
    label->setObjectName(QStringLiteral("ai-agent-info-chip-text"));
    setAppLabelColor(label, scheme.onSecondaryContainer);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addWidget(label, 1, Qt::AlignVCenter);
}

void AiAgentInfoChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    // The fill is partly transparent, so the parent's background shows through and affects the
    // final colour.
    painter.fillPath(shape, withAlpha(AppTheme::of(this)->scheme.secondaryContainer, 0.55));
}

AiAgentErrorView::AiAgentErrorView(std::exception_ptr error, std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    auto* area = new QScrollArea(this);
    // The content follows the viewport's size, so short errors are centred and long ones scroll.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(area);
    auto* column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignCenter);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    auto* icon = new QLabel(content);
    icon->setPixmap(verdaneGlyphIcon(kCloudOffCodePoint, scheme.error, 50).pixmap(50, 50));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* message = new DiagnosticErrorMessage(ErrorObject(error), {}, Qt::AlignCenter, false, content);
    message->setObjectName(QStringLiteral("ai-agent-error-message"));
    column->addWidget(message, 0, Qt::AlignHCenter);
    auto* button = new QPushButton(verdaneGlyphIcon(refreshCodePoint, scheme.primary, 18),
                                   appInlineText(this, "重试", "重試", "Retry"), content);
    button->setObjectName(QStringLiteral("ai-agent-error-retry"));
    // The view owns its copy of the callback through the connection, so the caller need not keep
    // one. An empty callback is skipped.
    connect(button, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry) {
            retry();
        }
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    area->setWidget(content);
    outer->addWidget(area);
}

// The font is set on the widget itself, so sizeHint() measures with the same bold font that
// paintEvent draws with.
AgentPriceChip::AgentPriceChip(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    QFont font = this->font();
    font.setPointSizeF(10);
    font.setBold(true);
    setFont(font);
    setToolTip(text);
}

QString AgentPriceChip::text() const { return text_; }

// Adds 6 pixels on each side and 2 above and below, as the text is drawn centred: a text of 30 by
// 14 asks for 42 by 18.
QSize AgentPriceChip::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text_) + 12, metrics.height() + 4);
}

void AgentPriceChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    const bool classicLight = isClassicLightTheme(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    // Fill and text colour must switch on the same condition, or the text could lose its contrast
    // with the fill.
    painter.fillPath(shape, classicLight ? QColor(0xFFF57C00) : scheme.tertiaryContainer);
    painter.setPen(classicLight ? QColor(Qt::white) : scheme.onTertiaryContainer);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

// Puts the membership chip, if there is one, before the prices, which follow in list order with
// one chip for each entry. With neither, the row holds just the stretch.
AgentRequirementChips::AgentRequirementChips(qint64 requiredLevel, const QStringList& prices, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (ProviderContainer* container = appProviderContainerOf(parent)) {
        if (const auto builder = container->read(aiMembershipChipProvider); *builder) {
            // The builder may return null to show no chip for this level. It receives this widget
            // as the parent for what it creates.
            if (QWidget* chip = (*builder)(requiredLevel, this)) {
                row->addWidget(chip, 0, Qt::AlignVCenter);
            }
        }
    }
    for (const QString& price : prices) {
        row->addWidget(new AgentPriceChip(price, this), 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so the chips stay together at the start of the row and are not
    // spread across it.
    row->addStretch();
}

}  // namespace verdane
