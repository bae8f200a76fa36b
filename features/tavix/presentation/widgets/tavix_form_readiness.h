#pragma once
// The banner under a form that counts what still blocks a submission, lists
// the first three problems and offers to review them. Shows nothing for a
// schema that cannot be read or answers without problems.
#include "features/tavix/domain/tavix_answer_validation.h"

#include <QWidget>

#include <functional>

namespace verdane {

class TavixFormReadiness : public QWidget {
    Q_OBJECT
public:
    // Without a review action (a locked or submitting form) the button is disabled.
    TavixFormReadiness(const TavixAnswerValidation& validation, std::function<void()> review,
                       QWidget* parent = nullptr);
    bool shown() const { return shown_; }

private:
    bool shown_ = false;
};

}  // namespace verdane
