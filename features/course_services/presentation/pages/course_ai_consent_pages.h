#pragma once
// The course AI consents of the account: the list, and one consent with its
// price quote, the accept and decline steps and the recovery of an
// unfinished confirm or decline.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/course_services/application/course_ai_consent_controllers.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace verdane {

class CourseAiConsentsPage : public QWidget {
    Q_OBJECT
public:
    explicit CourseAiConsentsPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~CourseAiConsentsPage() override;
    CourseAiConsentsController* controller() const { return controller_.get(); }

private:
    void sync();
    QCoro::Task<> open(QString consentId);

    std::unique_ptr<CourseAiConsentsController> controller_;
    QVBoxLayout* body_ = nullptr;
    OwnedTasks tasks_;
};

class CourseAiConsentPage : public QWidget {
    Q_OBJECT
public:
    CourseAiConsentPage(ProviderContainer& container, QString consentId, QWidget* parent = nullptr);
    ~CourseAiConsentPage() override;
    CourseAiConsentController* controller() const { return controller_.get(); }

private:
    void sync();
    QCoro::Task<bool> askAccept();
    QCoro::Task<bool> askDecline();

    std::unique_ptr<CourseAiConsentController> controller_;
    QVBoxLayout* body_ = nullptr;
    // The state the body was last built for, and its buttons that only the
    // busy flag turns off (true: enabled when not busy). An action's dialog
    // opens right after the flag is set, over a picture of the page taken at
    // once: a body built anew then would not have been shown yet.
    std::optional<CourseAiConsentState> built_;
    std::vector<std::pair<QPointer<QPushButton>, bool>> busyButtons_;
    OwnedTasks tasks_;
};

}  // namespace verdane
