#pragma once
// The app's files hold the user's data (phone number, e-mail, records), so
// only the user may read them. What the app creates gets that from the
// process's file-mode mask and the atomic file write; this also closes what an
// earlier version left open.
#include <QFileDevice>
#include <QString>

namespace verdane {

inline constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Takes the group's and others' permissions off `path` and, for a folder, off
// everything under it: folders become 0700, files keep only their owner's
// bits. Symbolic links are neither changed nor followed. False when a mode
// could not be changed.
bool keepPrivate(const QString& path);

}  // namespace verdane
