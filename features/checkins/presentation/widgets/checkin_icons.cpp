/*
 * Draws a check-in's own icon, alone or on a disc, and the icons of its feedback and advice
 * agents. All of them take their data from the appearance provider for the check-in's id, so they
 * can be created before the definition is known and correct themselves when it arrives. The
 * check-in icon does this by repainting, since it reads key and colour during painting; the agent
 * icon swaps its child widget. The free functions at the end are how other code obtains the
 * private widget classes.
 */
#include "features/checkins/presentation/widgets/checkin_icons.h"

#include "core/icons/verdane_icons.h"
#include "core/theme/app_theme.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_source.h"
#include "features/checkins/application/checkin_appearance_provider.h"

#include <QHBoxLayout>
#include <QPainter>

namespace verdane {
namespace {

// A disc in the theme's primary container colour behind a check-in's icon.
class CheckinIconDisc : public QWidget {
public:
    CheckinIconDisc(ProviderContainer& container, qint64 checkinId, double iconSize, std::optional<QColor> fallbackColor,
                    QWidget* parent)
        : QWidget(parent) {
        // The disc is 1.75 times the icon, rounded to whole pixels: an icon of 24 gives 42, one of
        // 18 gives 31.5 and so 32. Width and height are equal, which makes the ellipse below a
        // circle.
        const int side = int(iconSize * 1.75 + 0.5);
        setFixedSize(side, side);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // No key is passed, so the definition's own key is used.
        layout->addWidget(new CheckinIcon(container, checkinId, std::nullopt, iconSize, fallbackColor), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is read at each paint, so a repaint is enough to pick up a changed theme.
        painter.setBrush(AppTheme::of(this)->scheme.primaryContainer);
        painter.drawEllipse(QRectF(rect()));
    }
};

// Swaps in the agent icon once the definition names its agent.
class CheckinAgentIcon : public QWidget {
public:
    CheckinAgentIcon(ProviderContainer& container, qint64 checkinId, bool feedback, std::optional<QColor> color,
                     double size, QWidget* parent)
        : QWidget(parent), container_(container), checkinId_(checkinId), feedback_(feedback), color_(color), size_(size) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout must be set before this, because `rebuild()` adds to it. The direct call
        // afterwards shows an icon at once, even if the definition never arrives.
        subscription_ = container_.listen(checkinAppearanceProvider(checkinId_), [this] { rebuild(); });
        rebuild();
    }

private:
    void rebuild() {
        const std::optional<TavixCheckin>& checkin = container_.read(checkinAppearanceProvider(checkinId_))->state();
        // The agent is unset both while the definition is missing and when the definition names
        // none.
        const std::optional<qint64> agent =
            checkin ? (feedback_ ? checkin->feedbackAgentId : checkin->adviceAgentId) : std::nullopt;
        // Other changes to the definition leave the icon alone. Going from no agent to 7 replaces
        // it; a later update that still says 7 does not. Testing `icon_` as well lets the first
        // call through, when both agents are unset and so equal.
        if (icon_ && agent == shownAgent_) {
            return;
        }
        // Deleting the widget also takes it out of the layout, leaving room for its successor.
        delete icon_;
        shownAgent_ = agent;
        icon_ = new AiAgentIcon(AiAgentIconSource{.agentId = agent}, size_, color_, this);
        layout()->addWidget(icon_);
    }

    ProviderContainer& container_;
    qint64 checkinId_;
    bool feedback_;
    std::optional<QColor> color_;
    double size_;
    QWidget* icon_ = nullptr;
    std::optional<qint64> shownAgent_;
    ProviderSubscription subscription_;
};

}  // namespace

CheckinIcon::CheckinIcon(ProviderContainer& container, qint64 checkinId, std::optional<QString> iconKey, double size,
                         std::optional<QColor> fallbackColor, QWidget* parent)
    : QWidget(parent), container_(container), checkinId_(checkinId), iconKey_(std::move(iconKey)), size_(size),
      fallbackColor_(fallbackColor) {
    setObjectName(QStringLiteral("checkin-icon"));
    // A repaint suffices, because the size comes from `size_` and not from the definition.
    appearance_ = container_.listen(checkinAppearanceProvider(checkinId_), [this] { update(); });
}

// A key given to the constructor wins even if it is empty. An empty result means that no key is
// known, whether the definition is missing or has none.
QString CheckinIcon::shownKey() const {
    if (iconKey_) {
        return *iconKey_;
    }
    const std::optional<TavixCheckin>& checkin = container_.read(checkinAppearanceProvider(checkinId_))->state();
    return checkin && checkin->iconKey ? *checkin->iconKey : QString();
}

// Tries the configured colour, then the caller's fallback, then the palette's text colour. A
// definition whose colour yields nothing is treated like a missing one, so there is always a
// colour to paint with.
QColor CheckinIcon::shownColor() const {
    const std::optional<TavixCheckin>& checkin = container_.read(checkinAppearanceProvider(checkinId_))->state();
    if (checkin) {
        if (const std::optional<QColor> configured = configuredIconColor(checkin->iconColor)) {
            return *configured;
        }
    }
    if (fallbackColor_) {
        return *fallbackColor_;
    }
    return palette().color(QPalette::WindowText);
}

// Rounds to the nearest pixel: 17.5 becomes 18.
QSize CheckinIcon::sizeHint() const { return QSize(int(size_ + 0.5), int(size_ + 0.5)); }

void CheckinIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QString key = shownKey();
    // An empty key is passed as unset, so the resolver sees a single form of "no key".
    paintVerdaneIcon(painter, QRectF(rect()), resolveVerdaneIcon(key.isEmpty() ? std::nullopt : std::optional<QString>(key)),
                     size_, shownColor());
}

// The flag selects the feedback agent; the advice variant below passes false and no colour.
QWidget* checkinFeedbackIcon(ProviderContainer& container, qint64 checkinId, std::optional<QColor> color, double size,
                             QWidget* parent) {
    return new CheckinAgentIcon(container, checkinId, true, color, size, parent);
}

QWidget* checkinAdviceIcon(ProviderContainer& container, qint64 checkinId, double size, QWidget* parent) {
    return new CheckinAgentIcon(container, checkinId, false, std::nullopt, size, parent);
}

QWidget* checkinIconInCircle(ProviderContainer& container, qint64 checkinId, double iconSize,
                             std::optional<QColor> fallbackColor, QWidget* parent) {
    return new CheckinIconDisc(container, checkinId, iconSize, fallbackColor, parent);
}

}  // namespace verdane
