#pragma once
// UTF-8 file text checked in one pass that takes runs of ASCII and of the
// common three-byte form (most of CJK) a block at a time, without a call, and
// kept as its bytes: a file
// that is only sent on needs no UTF-16 copy, and the system decoder spends
// several times as long on a file of Chinese text.
#include <QByteArray>

#include <optional>

namespace verdane {

// The bytes of the text a stateless UTF-8 QStringDecoder gives for `bytes`:
// `bytes` with a byte-order mark at the start dropped. None where that
// decoder reports an error.
std::optional<QByteArray> checkedUtf8Text(QByteArray bytes);

}  // namespace verdane
