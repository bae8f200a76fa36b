/*
 * Declares a widget that keeps one list for its whole life and updates it through a provider
 * subscription.
 */
#pragma once
// The user's AI error reports, newest first; a report opens its case.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/course_services/domain/course_service_entities.h"

#include <QWidget>

namespace verdane {

template <typename T>
class AppPagedList;

class AiFeedbackHistoryPage : public QWidget {
    Q_OBJECT
public:
    explicit AiFeedbackHistoryPage(ProviderContainer& container, QWidget* parent = nullptr);

    AppPagedList<AiFeedbackCase>* list() const { return list_; }

private:
    void setListParams(bool first);
    QWidget* itemView(const AiFeedbackCase& item);

    // Held by reference and read again on each refresh and tap, so the container must outlive the
    // page.
    ProviderContainer& container_;
    // Null only until the constructor has called setListParams(true).
    AppPagedList<AiFeedbackCase>* list_ = nullptr;
    ProviderSubscription counterWatch_;
    OwnedTasks tasks_;
};

}  // namespace verdane
