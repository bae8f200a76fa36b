#pragma once
// Implicit AI-generated-content labels for share images: a "tEXt" chunk keyed
// "AIGC" in PNGs, an XMP packet in an APP1 segment of JPEGs. Both fail only with
// FormatException, never with a partial result.
#include <QByteArray>
#include <QString>

namespace verdane {

struct AiLabelSettings {
    QString organisationCode;  // written as ContentProducer and ContentPropagator
    QString namespaceUri;      // namespace of the verdane:AIGC XMP element
    static AiLabelSettings fromBuild();
};

// Replaces any earlier label; the production id hashes the unlabelled image.
QByteArray labelAiPng(const QByteArray& png, const AiLabelSettings& settings = AiLabelSettings::fromBuild());
// Inserts an APP1 XMP segment holding `label` right after the start-of-image marker.
QByteArray labelAiJpeg(const QByteArray& jpeg, const QString& label,
                       const AiLabelSettings& settings = AiLabelSettings::fromBuild());

}  // namespace verdane
