#pragma once
// UTF-8 file text as a QString, decoded in one pass that takes ASCII and the
// common three-byte form (most of CJK) without a call: the system decoder
// spends several times as long on a file of Chinese text.
#include <QByteArray>
#include <QString>

#include <optional>

namespace verdane {

// The text exactly as a stateless UTF-8 QStringDecoder gives it (a byte-order
// mark at the start dropped); none where that decoder reports an error.
std::optional<QString> decodeUtf8Text(const QByteArray& bytes);

}  // namespace verdane
