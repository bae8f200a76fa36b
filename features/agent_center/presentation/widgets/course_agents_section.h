#pragma once
#include "core/di/provider.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace verdane {

// The course assistants of the catalogue: with a course id only those of that
// course; with `availableOnly` only those the user may chat with now. Empty
// (and taking no space) when none is left. A card's tap runs `onStart`, or
// without one pushes the assistant's chat route.
class CourseAgentsSection : public QWidget {
    Q_OBJECT
public:
    using StartCallback = std::function<void(const AiAgent&)>;
    CourseAgentsSection(ProviderContainer& container, std::optional<qint64> courseId = std::nullopt,
                        StartCallback onStart = {}, bool availableOnly = false, QWidget* parent = nullptr);
    ~CourseAgentsSection() override;
    // The codes of the cards shown now.
    QStringList shownAgentCodes() const { return shown_; }

protected:
    bool event(QEvent* event) override;

private:
    void render();
    void open(const AiAgent& agent);

    ProviderContainer& container_;
    std::optional<qint64> courseId_;
    StartCallback onStart_;
    bool availableOnly_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QStringList shown_;
    ProviderSubscription subscription_;
};

}  // namespace verdane
