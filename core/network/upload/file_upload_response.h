#pragma once
// The flat answer of the "/files" endpoints (they answer outside the envelope).
#include "core/json/json.h"

#include <QString>

namespace verdane {

struct FileUploadResponse {
    bool success = false;
    QString message;
    QString fileUrl;
    QString objectName;

    // Absent or mistyped keys take their defaults.
    static FileUploadResponse fromJson(const Json& body);
};

struct AvatarUploadResponse : FileUploadResponse {};

}  // namespace verdane
