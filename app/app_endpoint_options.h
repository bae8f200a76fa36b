#pragma once
// Command-line options that point the client at other endpoints:
// --api-origin, --media-origin and --update-manifest, each followed by its
// value, and the key update manifests are signed with, --update-public-key
// with --update-key-id (only both together). They take precedence over the
// environment variables of the same settings (VERDANE_API_ORIGIN,
// VERDANE_MEDIA_ORIGIN, VERDANE_UPDATE_MANIFEST_URL, VERDANE_UPDATE_PUBLIC_KEY,
// VERDANE_UPDATE_KEY_ID).
#include <QStringList>

namespace verdane {

// Applies the options found in `arguments` (the program name first) and
// answers a message for each one that is malformed or has no value; a
// malformed value changes nothing.
QStringList applyEndpointOptions(const QStringList& arguments);

}  // namespace verdane
