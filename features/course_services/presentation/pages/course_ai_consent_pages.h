#pragma once
// The course AI consents of the account: the list, and one consent with its
// price quote, the accept and decline steps and the recovery of an
// unfinished confirm or decline.
#include "core/di/provider.h"
#include "features/course_services/application/course_ai_consent_controllers.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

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
};

}  // namespace verdane
