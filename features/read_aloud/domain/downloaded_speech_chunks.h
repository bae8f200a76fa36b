#pragma once
// The pieces a downloaded voice renders one at a time: a short first piece so
// that the first sound comes soon, then longer ones cut at sentence breaks,
// and English words kept whole.
#include <QStringList>

namespace verdane {

// The pieces of `text`, trimmed, none empty; shorter pieces for the Cantonese pack.
QStringList downloadedSpeechChunks(const QString& text, bool cantonese);

}  // namespace verdane
