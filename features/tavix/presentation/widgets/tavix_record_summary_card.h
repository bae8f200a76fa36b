#pragma once
// The card of one record in a list: a title, an optional subtitle, detail
// texts side by side and a chevron; a tap runs its action. The submission
// card fills it from a course submission. The card paints its texts itself:
// lists build cards as they scroll, and a child label per text costs each
// card a style-sheet polish and a layout. Long lists paint the same card as
// rows (TavixRecordSummaryRows) and build no widget at all.
#include "features/tavix/domain/entities/tavix_entities.h"

#include <QFont>
#include <QFrame>
#include <QPixmap>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QStyle;

namespace verdane {

class AppLocalizations;
struct AppColorScheme;

// A record card's texts and how they are measured and drawn, with or without
// a widget: lists that paint their rows draw the same card, at the same size
// and in the same pixels, as a TavixRecordSummaryCard of the same texts.
class TavixRecordSummaryFace {
public:
    // The fonts and line heights a face is measured and drawn with in one font.
    struct Metrics {
        QFont titleFont;
        int titleHeight = 0;
        int titleWidth = 0;
        int lineHeight = 0;
        int detailsWidth = 0;
    };

    TavixRecordSummaryFace(QString title, QString subtitle, QStringList details);
    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    const QStringList& details() const { return details_; }
    bool operator==(const TavixRecordSummaryFace&) const = default;

    Metrics measure(const QFont& font) const;
    QSize sizeHint(const Metrics& metrics) const;
    // The card of `size` as a picture at `ratio`, in `font` and the theme and style of `look`.
    QPixmap picture(const QSize& size, qreal ratio, const QFont& font, const Metrics& metrics, const QWidget* look) const;
    // The colours a picture is drawn in: a picture of other colours is out of date.
    static std::array<QRgb, 4> look(const AppColorScheme& scheme);

private:
    void paint(QPainter& painter, const QSize& size, const QFont& font, const Metrics& metrics,
               const AppColorScheme& scheme, const QColor& fill, QStyle* style) const;

    QString title_;
    QString subtitle_;
    QStringList details_;
};

class TavixRecordSummaryCard : public QFrame {
    Q_OBJECT
public:
    TavixRecordSummaryCard(QString title, QString subtitle, QStringList details, std::function<void()> onTap,
                           QWidget* parent = nullptr);
    const QString& title() const { return face_.title(); }
    const QString& subtitle() const { return face_.subtitle(); }
    const QStringList& details() const { return face_.details(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Measured again only after a font change.
    const TavixRecordSummaryFace::Metrics& metrics() const;

    TavixRecordSummaryFace face_;
    std::function<void()> onTap_;
    mutable std::optional<TavixRecordSummaryFace::Metrics> metrics_;
    // The card as last painted, and the colours it was painted in.
    QPixmap picture_;
    std::array<QRgb, 4> pictureLook_{};
};

// The record cards a list paints as rows, without a widget a row: a list
// repaints the rows in view on every scroll step, so the last cards drawn are
// kept as pictures of their texts, size, font and colours, and a row is shown
// from its picture; only a row that scrolls into view is drawn from its
// texts. At most `capacity` pictures are kept, the least recently shown going
// first.
class TavixRecordSummaryRows {
public:
    explicit TavixRecordSummaryRows(int capacity = 48) : capacity_(capacity) {}

    // The height of `face`'s row in `list`'s font.
    static int height(const TavixRecordSummaryFace& face, const QWidget* list);
    // Draws `face` filling `rect`, in `list`'s font and theme.
    void paint(QPainter& painter, const TavixRecordSummaryFace& face, const QRect& rect, const QWidget* list);

private:
    struct Picture {
        TavixRecordSummaryFace face;
        QPixmap pixmap;
        QFont font;
        std::array<QRgb, 4> look{};
    };
    int capacity_;
    std::vector<Picture> pictures_;  // most recently shown last
};

// The detail texts of a submission's card: attempt, status, published score, AI feedback.
QStringList tavixSubmissionDetails(const AppLocalizations& texts, const TavixSubmission& submission);

class TavixSubmissionRecordCard : public TavixRecordSummaryCard {
    Q_OBJECT
public:
    TavixSubmissionRecordCard(const TavixSubmission& submission, std::function<void()> onTap, QString subtitle = {},
                              QWidget* parent = nullptr);
};

}  // namespace verdane
