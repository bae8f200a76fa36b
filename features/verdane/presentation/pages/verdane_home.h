#pragma once
// The home tab: the home page of the action records. It hands the page the
// practice type once the practice plugins and the practice home exist; until
// then the page has none.
#include "core/di/provider.h"
#include "core/navigation/route.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace verdane {

class ProviderContainer;
class VerdanePage;

class VerdaneHome : public QWidget {
    Q_OBJECT
public:
    explicit VerdaneHome(ProviderContainer& container, QWidget* parent = nullptr);
    VerdanePage* page() const { return page_; }

private:
    VerdanePage* page_ = nullptr;
    std::shared_ptr<void> practiceWatch_;
};

// The view of the "/verdane" route, over the given container or, without one,
// the container published on the application's root view.
PageBuilder verdaneHomeViewBuilder(ProviderContainer* container = nullptr);

}  // namespace verdane
