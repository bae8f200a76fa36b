#pragma once
// The last check of a picked image before a form keeps it: the file the
// image service handed back must decode as a picture. The service passes
// small files on their header alone, so a truncated or damaged image would
// otherwise be uploaded and never show.
#include <QCoroTask>
#include <QString>

namespace verdane {

// Throws a ProcessingException "无法读取该图片，请确认文件未损坏" when the file
// does not decode. Runs the decoding off the UI thread.
QCoro::Task<> ensureActionImageDecodes(QString path);

}  // namespace verdane
