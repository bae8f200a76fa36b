#pragma once
// The image section of the edit action dialog: the action's uploaded images
// (kept by object name, shown from the local image file cache) and images
// picked in this edit, at most 3 together. Every change is reported with
// the two current lists; the dialog uploads the new ones when it saves and
// deletes removed ones from the service only after a successful save.
#include <QCoroTask>
#include <QMap>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace verdane {

class ImageService;
class ProviderContainer;

class ImageEditWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxImages = 3;
    using Changed = std::function<void(const QStringList& keptImageNames, const QStringList& newImages)>;

    ImageEditWidget(ProviderContainer& container, QStringList initialImageNames, Changed onImagesChanged,
                    QWidget* parent = nullptr);
    ~ImageEditWidget() override;

    const QStringList& keptImageNames() const { return kept_; }
    const QStringList& newImages() const { return new_; }
    int totalImageCount() const { return int(kept_.size() + new_.size()); }
    bool processing() const { return processing_; }
    bool initialFilesLoaded() const { return initialFiles_.has_value(); }

    QCoro::Task<> pickMultipleImages();
    void removeNewImage(int index);
    void removeOldImage(const QString& objectName);

Q_SIGNALS:
    void selectionSettled();
    void initialFilesReady();

private:
    QCoro::Task<> loadInitialFiles();
    QCoro::Task<> processImageSelection(std::function<QCoro::Task<QStringList>()> pick);
    void notifyChange();
    void rebuild();

    ProviderContainer& container_;
    QStringList initialNames_;
    Changed onImagesChanged_;
    std::shared_ptr<ImageService> imageService_;
    QStringList kept_;
    QStringList new_;
    bool processing_ = false;
    std::optional<QMap<QString, QString>> initialFiles_;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace verdane
