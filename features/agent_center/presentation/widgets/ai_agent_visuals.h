#pragma once
// The shared views of the agents: the agent's icon (an emoji or a configured
// glyph), its avatar, an information chip, a load error with retry, and the
// membership and price chips of scenario agents.
#include "core/di/provider.h"
#include "core/icons/verdane_icons.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QLabel;
class QPainter;

namespace verdane {

// Whether a text is drawn as an emoji: 1..32 UTF-16 units forming exactly one grapheme cluster.
bool isAiAgentEmoji(const QString& text);

struct AiAgentIconSource {
    std::optional<QString> agentCode;
    std::optional<QString> iconKey;
    std::optional<QString> iconColor;
    std::optional<QString> emoji;
    std::optional<qint64> agentId;
};

// What an agent's icon shows: the source's own look, or, for a source that
// only names its agent, the agent's look in the catalogue (none while unknown).
AiAgentIconSource shownAiAgentIcon(ProviderContainer* container, const AiAgentIconSource& source);
// Paints the icon `shown` (from shownAiAgentIcon) at `size` into `box`: its
// emoji in `font`'s style, else its glyph in its colour or `fallbackColor`.
void paintAiAgentIcon(QPainter& painter, const QRectF& box, const AiAgentIconSource& shown, double size,
                      const QColor& fallbackColor, const QFont& font);

// The icons of agents named by code, for views that paint them without an
// AiAgentIcon each: follows every code it was asked for in the catalogue and
// calls `changed` when one of them looks different.
class AiAgentIconLookup {
public:
    AiAgentIconLookup(ProviderContainer& container, std::function<void()> changed);
    void follow(const QString& agentCode);
    // The icon of `agentCode` now (followed or not).
    AiAgentIconSource shown(const QString& agentCode) const;

private:
    struct Followed {
        AiAgentIconSource shown;
        ProviderSubscription subscription;
    };
    void resolve(const QString& agentCode);

    ProviderContainer& container_;
    std::function<void()> changed_;
    std::map<QString, Followed> followed_;
};

class AiAgentIcon : public QWidget {
    Q_OBJECT
public:
    // Without an emoji or icon key but with a code or id, the agent is looked up in the catalogue.
    AiAgentIcon(AiAgentIconSource source, double size = 24, std::optional<QColor> fallbackColor = std::nullopt,
                QWidget* parent = nullptr);
    ~AiAgentIcon() override;
    // What is drawn now: the emoji text, or empty for a glyph (also for an
    // emoji that no installed font can draw).
    QString shownEmoji() const;
    VerdaneIcon shownIcon() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void resolve();
    AiAgentIconSource source_;
    AiAgentIconSource shown_;
    double size_;
    std::optional<QColor> fallbackColor_;
    ProviderSubscription lookup_;
};

class AiAgentAvatar : public QWidget {
    Q_OBJECT
public:
    AiAgentAvatar(AiAgentIconSource source, bool locked, double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool locked() const { return locked_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool locked_;
    double size_;
    AiAgentIcon* icon_ = nullptr;
};

class AiAgentInfoChip : public QWidget {
    Q_OBJECT
public:
    AiAgentInfoChip(char32_t iconCodePoint, const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class AiAgentErrorView : public QWidget {
    Q_OBJECT
public:
    AiAgentErrorView(std::exception_ptr error, std::function<void()> retry, QWidget* parent = nullptr);
};

class AgentPriceChip : public QWidget {
    Q_OBJECT
public:
    explicit AgentPriceChip(const QString& text, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    QString text_;
};

// The chip of a membership level; the profile feature overrides it with its MembershipLevelChip.
using AiMembershipChipBuilder = std::function<QWidget*(qint64 level, QWidget* parent)>;
extern const Provider<AiMembershipChipBuilder> aiMembershipChipProvider;

class AgentRequirementChips : public QWidget {
    Q_OBJECT
public:
    AgentRequirementChips(qint64 requiredLevel, const QStringList& prices, QWidget* parent = nullptr);
};

}  // namespace verdane
