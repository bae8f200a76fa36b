#pragma once
// Command-line options that point the client at other endpoints:
// --api-origin, --media-origin and --update-manifest, each followed by its
// value. They take precedence over the environment variables of the same
// settings (VERDANE_API_ORIGIN, VERDANE_MEDIA_ORIGIN, VERDANE_UPDATE_MANIFEST_URL).
#include <QStringList>

namespace verdane {

// Applies the options found in `arguments` (the program name first) and
// answers a message for each one that is malformed or has no value; a
// malformed value changes nothing.
QStringList applyEndpointOptions(const QStringList& arguments);

}  // namespace verdane
