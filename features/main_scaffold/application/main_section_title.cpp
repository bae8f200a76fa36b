#include "features/main_scaffold/application/main_section_title.h"

#include <map>

namespace verdane {
namespace {

std::map<MainDestination, MainSectionTitle>& mainSectionTitles() {
    static std::map<MainDestination, MainSectionTitle> titles;
    return titles;
}

}  // namespace

MainSectionTitleRegistration::MainSectionTitleRegistration(MainDestination destination, MainSectionTitle title) {
    mainSectionTitles()[destination] = std::move(title);
}

const MainSectionTitle* mainSectionTitle(MainDestination destination) {
    const auto found = mainSectionTitles().find(destination);
    return found == mainSectionTitles().end() ? nullptr : &found->second;
}

}  // namespace verdane
