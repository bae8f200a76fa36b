#pragma once
// Writes an installer's bytes to its partial file on a thread of its own, in
// order, so that the UI thread never waits for the disk (a large download can
// make the system hold back writers). At most about 1 MiB waits to be written;
// beyond it, write() waits (without blocking) for the oldest write to end.
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <memory>

namespace verdane {

class UpdateFileWriter {
public:
    UpdateFileWriter();
    // Waits for the writes still queued.
    ~UpdateFileWriter();
    UpdateFileWriter(const UpdateFileWriter&) = delete;
    UpdateFileWriter& operator=(const UpdateFileWriter&) = delete;

    // Opens (creating) `path`, emptied first unless `append`.
    QCoro::Task<> open(QString path, bool append);
    QCoro::Task<> write(QByteArray chunk);
    // Every byte written and the file closed; fails with the first write's failure.
    QCoro::Task<> close();

private:
    struct File;
    QThreadPool pool_;
    std::shared_ptr<File> file_;
    std::deque<QCoro::Task<>> pending_;
};

}  // namespace verdane
