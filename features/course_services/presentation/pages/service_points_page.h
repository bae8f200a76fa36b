/*
 * Declares a page widget that keeps the provider container by reference, so the container must
 * outlive the page.
 */
#pragma once
// The user's service points and every change of them.
#include "core/di/provider.h"
#include "features/course_services/domain/course_service_entities.h"

#include <QCoroTask>
#include <QWidget>

namespace verdane {

// The forward declaration is enough because this header only passes pointers to the list around;
// code that calls into list() needs the full paged list header.
template <typename T>
class AppPagedList;

class ServicePointsPage : public QWidget {
    Q_OBJECT
public:
    explicit ServicePointsPage(ProviderContainer& container, QWidget* parent = nullptr);

    AppPagedList<ServicePointsEntry>* list() const { return list_; }
    static QWidget* entryView(QWidget* context, const ServicePointsEntry& entry);

private:
    void renderTotal();
    void setListParams(bool first);
    QCoro::Task<> refresh();

    ProviderContainer& container_;
    QWidget* total_ = nullptr;
    AppPagedList<ServicePointsEntry>* list_ = nullptr;
    ProviderSubscription totalWatch_;
    ProviderSubscription counterWatch_;
};

}  // namespace verdane
