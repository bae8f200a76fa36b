/*
 * Encodes forms from a table and compares the whole body byte for byte with a template, in which a
 * marker is swapped for the form's own delimiter.
 */
#include "core/network/http/multipart_form.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// The body is each part's head and content in order, fields before files, then the closing delimiter.
TEST(MultipartForm, EncodesEveryPartInOrder) {
    struct Case {
        const char* name;
        QList<MultipartForm::Field> fields;
        QList<MultipartForm::File> files;
        QByteArray body;  // with "<d>" standing for the delimiter
    };
    // A quote in a file name is written as %22, since a bare one would end the quoted parameter.
    // An empty content type becomes application/octet-stream, and line breaks inside a field value
    // pass through unchanged. The binary content needs its explicit length of 2, because its first
    // byte is NUL.
    const QList<Case> cases{
        {"nothing", {}, {}, "<d>--\r\n"},
        {"a field and two files",
         {{"caption", "one\r\ntwo"}},
         {{"file", "a.json", "application/json", "{\"a\":1}"}, {"more", "b\"c.bin", "", QByteArray("\0\1", 2)}},
         "<d>\r\ncontent-disposition: form-data; name=\"caption\"\r\n\r\none\r\ntwo\r\n"
         "<d>\r\ncontent-disposition: form-data; name=\"file\"; filename=\"a.json\"\r\n"
         "content-type: application/json\r\n\r\n{\"a\":1}\r\n"
         "<d>\r\ncontent-disposition: form-data; name=\"more\"; filename=\"b%22c.bin\"\r\n"
         "content-type: application/octet-stream\r\n\r\n" +
             QByteArray("\0\1", 2) + "\r\n<d>--\r\n"},
    };
    for (const Case& c : cases) {
        MultipartForm form;
        for (const auto& field : c.fields) {
            form.addField(field.name, field.value);
        }
        for (const auto& file : c.files) {
            form.addFile(file);
        }
        const MultipartForm::Encoded encoded = form.encode();
        QByteArray expected = c.body;
        // The delimiter is "--" plus the boundary, known only once the form exists.
        expected.replace("<d>", "--" + form.boundary().toUtf8());
        EXPECT_EQ(encoded.bytes, expected) << c.name;
        EXPECT_EQ(encoded.contentType, QStringLiteral("multipart/form-data; boundary=") + form.boundary()) << c.name;
    }
}

}  // namespace
}  // namespace verdane
