#pragma once
// The platform's image picker, behind an interface so that tests can answer it.
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

// What a picker that can lose results across a restart hands back afterwards.
struct LostPickData {
    bool empty = true;
    QStringList files;
    std::optional<QString> file;
    std::optional<QString> error;
};

class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    // Paths of the chosen images; nullopt or an empty list when the user cancels.
    virtual QCoro::Task<std::optional<QString>> pickImage() = 0;
    virtual QCoro::Task<QStringList> pickMultiImage(int limit) = 0;
    virtual QCoro::Task<LostPickData> retrieveLostData() = 0;
};

}  // namespace verdane
