#pragma once
// The images of one opening of an action form: the uploaded ones it keeps
// (by object name, shown from the local image file cache) and the files
// picked in this opening, at most `maxImages` together. Each picked file is
// checked and, when needed, compressed by the image service before it joins.
// A pick joins all or nothing: when one of its files is refused, none of
// them joins and the state says why. The temporary copies still held when
// the controller goes are deleted after the current task.
#include "core/di/state_notifier.h"

#include <QCoroTask>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace verdane {

class ImageService;
class ProviderContainer;

// Why a pick added nothing: the picker itself failed, or one of its files was refused.
struct ActionImagesFailure {
    enum class Stage { picking, processing };
    Stage stage = Stage::picking;
    std::exception_ptr error;
};

struct ActionImagesState {
    // Uploaded images the form keeps, by object name.
    QStringList keptNames;
    // Their local files once read; a name without a file is counted but cannot be shown.
    std::optional<QMap<QString, QString>> keptFiles;
    // Files picked in this opening, ready to upload, in the order they joined.
    QStringList added;
    bool processing = false;
    // Set by a pick that added nothing because of a failure; cleared when the next pick starts.
    std::optional<ActionImagesFailure> failure;

    int total() const { return int(keptNames.size() + added.size()); }
};

class ActionImagesController : public StateNotifier<ActionImagesState> {
public:
    ActionImagesController(ProviderContainer& container, QStringList keptNames, int maxImages = 3);
    ~ActionImagesController() override;

    int maxImages() const { return maxImages_; }
    // How many more images may join.
    int room() const { return std::max(0, maxImages_ - state().total()); }

    // Reads the kept images' files from the signed-in user's image file cache.
    QCoro::Task<> loadKeptFiles();
    // Asks the picker for the room left and adds what it picked; false when no
    // pick ran (one is running, or there is no room). Never fails.
    QCoro::Task<bool> pick();
    // Drops a picked file (and the temporary copy made of it).
    void removeAdded(int index);
    void removeKept(const QString& objectName);

private:
    ProviderContainer& container_;
    std::shared_ptr<ImageService> images_;
    int maxImages_;
};

}  // namespace verdane
