#include "features/push/presentation/push_target_pages.h"

#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/feedback/app_placeholder_page.h"

namespace verdane {
namespace {

void openPushPlaceholder(QWidget* context) {
    // The callbacks return void, so nothing here waits for the opened page.
    auto opening = pushAppPage(context, new AppPlaceholderPage(true));
    Q_UNUSED(opening);
}

}  // namespace

const Provider<PushTargetPages> pushTargetPagesProvider{"pushTargetPagesProvider", [](Ref&) {
    return std::make_shared<PushTargetPages>(PushTargetPages{
        .target = [](QWidget* context, ProviderContainer&, QString, QString) { openPushPlaceholder(context); },
        .inbox = [](QWidget* context, ProviderContainer&) { openPushPlaceholder(context); },
        .unreadChanged = [](ProviderContainer&) {},
    });
}};

}  // namespace verdane
