#pragma once
// The saved invitation poster as a JPEG, encoded by libjpeg straight from the
// capture's 32-bit rows: quality 95, baseline, the JFIF density of the image,
// the settings and header segments of Qt's JPEG writer (with libjpeg-turbo
// 2.1 the very bytes it writes), without the writer's copy of every row into
// RGB. A capture carries no text and no colour space, so the JFIF header is
// all the metadata the writer would add.
#include <QByteArray>
#include <QImage>

namespace verdane {

// FormatException "图片生成失败" for an empty capture or a failed encode.
// Run off the UI thread.
QByteArray encodeInvitationJpeg(const QImage& poster);

}  // namespace verdane
