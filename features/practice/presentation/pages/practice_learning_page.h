#pragma once
// The learning document of one practice item version or seed: the copy kept
// on this device at once, then the service's. Its title names the seed when
// there is one; pull-to-refresh and the app bar's refresh read it again.
#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace verdane {

class PracticeLearningController;
class ProviderContainer;

class PracticeLearningPage : public QWidget {
    Q_OBJECT
public:
    PracticeLearningPage(ProviderContainer& container, std::optional<qint64> seedId,
                         std::optional<QString> itemVersionId, QWidget* parent = nullptr);
    ~PracticeLearningPage() override;

    // Shows another item version or seed.
    void setSubject(std::optional<qint64> seedId, std::optional<QString> itemVersionId);
    QCoro::Task<> refresh();
    QString pageTitle() const;
    PracticeLearningController& controller() const { return *controller_; }

protected:
    bool event(QEvent* event) override;

private:
    void render();
    void renderAppBar();

    std::shared_ptr<PracticeLearningController> controller_;
    QString shownTitle_;
    QWidget* appBarHolder_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace verdane
