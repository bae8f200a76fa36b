#pragma once
// "AI integrations": the plugins page showing the AI agent plugins and the
// way to the automatic analysis preference.
#include "features/settings/presentation/pages/plugins_page.h"

namespace verdane {

class IntegratedIntelligencePage : public PluginsPage {
    Q_OBJECT
public:
    explicit IntegratedIntelligencePage(ProviderContainer& container, QWidget* parent = nullptr)
        : PluginsPage(container, true, parent) {}
};

}  // namespace verdane
