#pragma once
// Text size and weight on this device: follow the system text size or pick a
// fixed scale from 90 % to 180 %, and one of three weights, with a live
// preview. Every change is stored at once through the text preferences.
#include "core/platform/owned_tasks.h"
#include "core/theme/app_text_preferences.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QSlider;

namespace verdane {

class ProviderContainer;

class TextSettingsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit TextSettingsPage(ProviderContainer& container, QWidget* parent = nullptr);

    // The scale the label and the preview show: the one being dragged, else the stored one.
    double shownScale() const;
    // "130%" for 1.3.
    static QString percentLabel(double scale);

protected:
    QString title() const override;
    void buildBody(QVBoxLayout* column) override;

private:
    QCoro::Task<> save(std::optional<bool> followSystem, std::optional<double> scale,
                       std::optional<AppTextWeight> weight);
    void drag(double scale);
    void showScale();

    std::shared_ptr<AppTextPreferencesController> controller_;
    std::optional<double> draggedScale_;
    QPointer<QLabel> percent_;
    QPointer<QLabel> preview_;
    OwnedTasks tasks_;
};

}  // namespace verdane
