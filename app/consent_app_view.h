#pragma once
// The application before privacy consent: only the consent page, with the
// motion flag and the text preferences, on the theme's backdrop.
#include <QWidget>

#include <memory>

namespace verdane {

class AppElegantMotionController;
class ProviderContainer;

class ConsentAppView : public QWidget {
    Q_OBJECT
public:
    ConsentAppView(ProviderContainer& container, QWidget* page, QWidget* parent = nullptr);

private:
    std::shared_ptr<AppElegantMotionController> motion_;
};

}  // namespace verdane
