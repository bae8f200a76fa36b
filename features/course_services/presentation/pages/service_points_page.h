#pragma once
// The user's service points and every change of them.
#include "core/di/provider.h"
#include "core/json/json.h"

#include <QWidget>

namespace verdane {

template <typename T>
class AppPagedList;

class ServicePointsPage : public QWidget {
    Q_OBJECT
public:
    explicit ServicePointsPage(ProviderContainer& container, QWidget* parent = nullptr);

    AppPagedList<Json>* list() const { return list_; }
    static QWidget* entryView(QWidget* context, const Json& entry);

private:
    void renderTotal();
    void setListParams(bool first);
    QCoro::Task<> refresh();

    ProviderContainer& container_;
    QWidget* total_ = nullptr;
    AppPagedList<Json>* list_ = nullptr;
    ProviderSubscription totalWatch_;
    ProviderSubscription counterWatch_;
};

}  // namespace verdane
