#pragma once
// The body of a course summary, top to bottom: its markdown cut where a
// listed report image stands (the image shown there as a card), the listed
// images the text never names, and the certificate under its heading.
// External images stay in the markdown; the view never fetches them.
#include "core/json/json.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace verdane {

struct CourseSummaryBlock {
    enum class Kind { markdown, image, certificateHeading };
    Kind kind = Kind::markdown;
    QString markdown;
    QString imageId;
    // For an image: "reportImage" with `position` (from 1), or the certificate's label.
    bool certificate = false;
    int position = 0;

    friend bool operator==(const CourseSummaryBlock&, const CourseSummaryBlock&) = default;
};

std::vector<CourseSummaryBlock> courseSummaryBlocks(const Json& summary);

// The image pages of the poster: every image but the certificate, in order, then the certificate.
struct SummaryPosterImage {
    QString imageId;
    bool certificate = false;
    int position = 0;
    friend bool operator==(const SummaryPosterImage&, const SummaryPosterImage&) = default;
};
std::vector<SummaryPosterImage> summaryPosterImages(const Json& summary);

}  // namespace verdane
