#pragma once
// The views of course assistants: the section that lists them (agent centre
// and course pages), one assistant's card, the header above a course chat,
// the one-line access text and the check of a quote before a message goes out.
#include "core/di/provider.h"
#include "core/localization/app_localizations.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace verdane {

// "当前可使用", "可使用至：<time>", "尚未开放：<time>" (or "—"), or why chatting is closed.
// Times are local: the locale's compact date, a blank, and "HH:mm".
QString courseChatAccessText(const AppLocalizations& texts, const AiAgent& agent);

// True at once when the quote's balance suffices; else shows the
// insufficient-points dialog (not waited for) and answers false.
QCoro::Task<bool> confirmCourseChatQuote(QWidget* context, CourseChatQuote quote);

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

class CourseAgentCard : public QWidget {
    Q_OBJECT
public:
    CourseAgentCard(const AiAgent& agent, std::function<void()> onTap, QWidget* parent = nullptr);
};

// The course name and access line, with the privacy note behind an icon button.
class CourseChatHeader : public QWidget {
    Q_OBJECT
public:
    explicit CourseChatHeader(const AiAgent& agent, QWidget* parent = nullptr);
};

}  // namespace verdane
