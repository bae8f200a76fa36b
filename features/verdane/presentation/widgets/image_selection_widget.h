#pragma once
// The photo section of a form that creates a record: it shows the images
// controller's picked files (up to `maxImages`) and, when a pick was refused,
// a banner that says why. The host is told the list after every change.
#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace verdane {

class ActionImagesController;
class ProviderContainer;
struct ActionImagesFailure;

class ImageSelectionWidget : public QWidget {
    Q_OBJECT
public:
    ImageSelectionWidget(ProviderContainer& container, std::function<void(const QStringList&)> onImagesChanged,
                         int maxImages = 3, QWidget* parent = nullptr);

    ~ImageSelectionWidget() override;

    const QStringList& selectedImages() const;
    bool processing() const;
    std::optional<QString> errorMessage() const;

    QCoro::Task<> pickMultipleImages();
    void removeImage(int index);

Q_SIGNALS:
    void selectionSettled();

private:
    void rebuild();

    std::shared_ptr<ActionImagesController> controller_;
    std::function<void(const QStringList&)> onImagesChanged_;
    QStringList reported_;
    QVBoxLayout* layout_ = nullptr;
};

// The message shown when a picked file is refused: its own message for the
// image service's refusals, the generic "could not process" text otherwise.
QString actionImageRefusalText(const QWidget* context, const std::exception_ptr& error);
// The message for a pick that added nothing: the refusal of a file, or the picker's own failure.
QString actionImagesFailureText(const QWidget* context, const ActionImagesFailure& failure);

}  // namespace verdane
