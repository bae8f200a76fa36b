#include "features/profile/presentation/widgets/invitation_jpeg_encoder.h"

#include "core/error/platform_errors.h"

#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace verdane {
namespace {

// The density Qt's writer puts into the JFIF header: dots per inch, or per
// centimetre when the image's resolution is closer to a whole number of those.
struct JfifDensity {
    UINT8 unit;
    UINT16 x;
    UINT16 y;
};

JfifDensity densityOf(const QImage& image) {
    const double xInch = image.dotsPerMeterX() * 2.54 / 100.;
    const double yInch = image.dotsPerMeterY() * 2.54 / 100.;
    const double xCm = image.dotsPerMeterX() / 100.;
    const double yCm = image.dotsPerMeterY() / 100.;
    const double offInch = qAbs(xInch - qRound(xInch)) + qAbs(yInch - qRound(yInch));
    const double offCm = (qAbs(xCm - qRound(xCm)) + qAbs(yCm - qRound(yCm))) * 2.54;
    if (offInch < offCm) {
        return {1, UINT16(qRound(xInch)), UINT16(qRound(yInch))};
    }
    return {2, UINT16((image.dotsPerMeterX() + 50) / 100), UINT16((image.dotsPerMeterY() + 50) / 100)};
}

struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void leaveCompression(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }

void keepQuiet(j_common_ptr) {}

struct Encoded {
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
};

// libjpeg leaves through longjmp on a failure, so nothing between the setjmp
// and the end has a destructor; the rows and the output outlive this call.
bool compressRows(JSAMPROW* rows, JDIMENSION width, JDIMENSION height, JfifDensity density, Encoded* out) {
    jpeg_compress_struct info;
    ErrorJump errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveCompression;
    errors.manager.output_message = keepQuiet;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out->bytes, &out->size);
    info.image_width = width;
    info.image_height = height;
    // Format_RGB32 rows are 0xffRRGGBB words.
    info.input_components = 4;
    info.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&info);
    info.density_unit = density.unit;
    info.X_density = density.x;
    info.Y_density = density.y;
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    jpeg_write_scanlines(&info, rows, height);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

QByteArray encodeInvitationJpeg(const QImage& poster) {
    if (poster.isNull()) {
        throw FormatException(QStringLiteral("图片生成失败"));
    }
    const QImage image = poster.format() == QImage::Format_RGB32 ? poster : poster.convertToFormat(QImage::Format_RGB32);
    std::vector<JSAMPROW> rows(image.height());
    for (int y = 0; y < image.height(); ++y) {
        // libjpeg only reads the rows it is given.
        rows[y] = const_cast<JSAMPROW>(image.constScanLine(y));
    }
    Encoded encoded;
    const bool done = compressRows(rows.data(), image.width(), image.height(), densityOf(image), &encoded);
    QByteArray jpeg = done ? QByteArray(reinterpret_cast<const char*>(encoded.bytes), qsizetype(encoded.size)) : QByteArray();
    std::free(encoded.bytes);
    if (!done) {
        throw FormatException(QStringLiteral("图片生成失败"));
    }
    return jpeg;
}

}  // namespace verdane
