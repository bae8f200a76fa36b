#pragma once
// The image section of the edit action dialog: it shows the images
// controller's kept and newly picked images, at most 3 together, and a snack
// bar when a pick was refused. Every change is reported with the two current
// lists; the dialog uploads the new ones when it saves and deletes removed
// ones from the service only after a successful save.
#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace verdane {

class ActionImagesController;
class ProviderContainer;

class ImageEditWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxImages = 3;
    using Changed = std::function<void(const QStringList& keptImageNames, const QStringList& newImages)>;

    ImageEditWidget(ProviderContainer& container, QStringList initialImageNames, Changed onImagesChanged,
                    QWidget* parent = nullptr);
    ~ImageEditWidget() override;

    const QStringList& keptImageNames() const;
    const QStringList& newImages() const;
    int totalImageCount() const;
    bool processing() const;
    bool initialFilesLoaded() const;

    QCoro::Task<> pickMultipleImages();
    void removeNewImage(int index);
    void removeOldImage(const QString& objectName);

Q_SIGNALS:
    void selectionSettled();
    void initialFilesReady();

private:
    QCoro::Task<> loadInitialFiles();
    void rebuild();

    std::shared_ptr<ActionImagesController> controller_;
    bool hadInitialNames_ = false;
    Changed onImagesChanged_;
    QStringList reportedKept_;
    QStringList reportedNew_;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace verdane
