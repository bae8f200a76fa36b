#pragma once
// The photo section of a form that creates a record: up to `maxImages`
// images from the system picker, each checked and, when needed, compressed
// by the image service before it joins the list. A pick joins all or
// nothing: when one of its files is refused, none of them is added and the
// banner says why. The host is told the list after every change.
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

class AppWrapLayout;
class ImageService;
class ProviderContainer;

class ImageSelectionWidget : public QWidget {
    Q_OBJECT
public:
    ImageSelectionWidget(ProviderContainer& container, std::function<void(const QStringList&)> onImagesChanged,
                         int maxImages = 3, QWidget* parent = nullptr);

    const QStringList& selectedImages() const { return selected_; }
    bool processing() const { return processing_; }
    std::optional<QString> errorMessage() const { return errorMessage_; }

    QCoro::Task<> pickMultipleImages();
    void removeImage(int index);

Q_SIGNALS:
    void selectionSettled();

private:
    QCoro::Task<> processImageSelection(std::function<QCoro::Task<QStringList>()> pick);
    void rebuild();

    std::shared_ptr<ImageService> images_;
    std::function<void(const QStringList&)> onImagesChanged_;
    int maxImages_;
    QStringList selected_;
    bool processing_ = false;
    std::exception_ptr error_;
    std::optional<QString> errorMessage_;
    QVBoxLayout* layout_ = nullptr;
};

// The message shown when a picked file is refused: its own message for the
// image service's refusals, the generic "could not process" text otherwise.
QString actionImageRefusalText(const QWidget* context, const std::exception_ptr& error);

}  // namespace verdane
