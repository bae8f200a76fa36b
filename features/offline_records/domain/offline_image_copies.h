#pragma once
// The copies of the images that the signed-in account's queued records carry,
// kept on this device until their record is delivered or no draft needs them;
// the image store implements it and the offline providers hand it over.
#include <QCoroTask>
#include <QStringList>

namespace verdane {

class OfflineImageCopies {
public:
    virtual ~OfflineImageCopies() = default;

    // Copies the files under new names; answers the copies in the given order.
    // A failed copy removes the copies of this call.
    virtual QCoro::Task<QStringList> retain(QStringList files) = 0;
    // Deletes those of the paths that are the account's copies; others are left alone.
    virtual QCoro::Task<> remove(QStringList paths) = 0;
};

}  // namespace verdane
