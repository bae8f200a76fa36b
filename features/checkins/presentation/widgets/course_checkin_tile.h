#pragma once
// One check-in on the course pages and the public check-ins page: its
// configured icon, its name, its scope and what is left of the period, why it
// takes no submission now, its opening and closing times, and a chevron.
// A tap opens the check-in's editor.
#include "features/tavix/domain/entities/tavix_entities.h"

#include <QWidget>

#include <functional>

namespace verdane {

class CourseCheckinTile : public QWidget {
    Q_OBJECT
public:
    // `formatTime` writes the opening and closing times; by default the local date and time.
    explicit CourseCheckinTile(TavixCheckin definition, std::function<QString(const QDateTime&)> formatTime = {},
                               QWidget* parent = nullptr);
    const TavixCheckin& definition() const { return definition_; }
    // The subtitle lines as shown.
    QStringList subtitleLines() const { return lines_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TavixCheckin definition_;
    QStringList lines_;
};

}  // namespace verdane
