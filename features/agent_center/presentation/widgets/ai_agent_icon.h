#pragma once
// An agent's icon as a view of its own, following the catalogue while shown.
#include "core/di/provider.h"
#include "core/icons/verdane_icons.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_source.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace verdane {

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

}  // namespace verdane
