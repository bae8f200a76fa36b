#include "features/main_scaffold/application/main_section_refresh.h"

#include <map>

namespace verdane {
namespace {

std::map<MainDestination, MainSectionRefresh>& mainSectionRefreshes() {
    static std::map<MainDestination, MainSectionRefresh> refreshes;
    return refreshes;
}

}  // namespace

MainSectionRefreshRegistration::MainSectionRefreshRegistration(MainDestination destination,
                                                               MainSectionRefresh refresh) {
    mainSectionRefreshes()[destination] = std::move(refresh);
}

MainSectionRefresh mainSectionRefresh(MainDestination destination) {
    const auto found = mainSectionRefreshes().find(destination);
    return found == mainSectionRefreshes().end() ? MainSectionRefresh{} : found->second;
}

}  // namespace verdane
