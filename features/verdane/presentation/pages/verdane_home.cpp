#include "features/verdane/presentation/pages/verdane_home.h"

#include "core/theme/app_scope.h"
#include "features/verdane/presentation/pages/verdane_home_hooks.h"
#include "features/verdane/presentation/pages/verdane_page.h"

#include <QPointer>

#include <QVBoxLayout>

namespace verdane {

VerdaneHome::VerdaneHome(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), page_(new VerdanePage(container)) {
    setObjectName(QStringLiteral("verdane-home"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    const VerdanePracticeSection section = *container.read(verdanePracticeSectionProvider);
    if (section.watchType) {
        practiceWatch_ = section.watchType(container, [page = QPointer<VerdanePage>(page_)](QString type) {
            if (page) {
                page->setPracticeType(type);
            }
        });
    }
}

PageBuilder verdaneHomeViewBuilder(ProviderContainer* container) {
    return [container](const RouteState&) -> QWidget* {
        ProviderContainer* shown = container ? container : publishedAppProviderContainer();
        return shown ? static_cast<QWidget*>(new VerdaneHome(*shown)) : new QWidget;
    };
}

}  // namespace verdane
