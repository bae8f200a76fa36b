// Action-image and avatar uploads over real HTTPS to the local test service:
// the multipart form as the service parses it, the flat answers, the batch
// rollback and the failure mapping.
#include "core/error/app_exceptions.h"
#include "core/network/upload/action_image_upload_rollback_exception.h"
#include "core/network/upload/avatar_file_service.h"
#include "core/network/upload/file_api_service.h"
#include "core/network/api/request_extra.h"
#include "tests/support/file_service_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Uploads files through FileApiService and AvatarFileService and checks both ends: the requests
// the service logged and the result or exception the caller gets. Scripts and the service's
// "files" state make chosen calls fail, and objects() shows what is still stored afterwards. When
// a batch upload fails midway, the earlier uploads are deleted again; the caller gets the upload's
// own failure if that works, and an ActionImageUploadRollbackException naming the leftovers if
// not. Action images and avatars turn failing answers into different exceptions.
class FileUploadTest : public FileServiceFixture {};

TEST_F(FileUploadTest, UploadsOneMultipartPartWithTheBareFileNameAndARealBoundary) {
    // The length is given by hand: 8 signature bytes and 11 of "image-bytes" make 19. It must
    // change along with the text.
    const QByteArray png("\x89PNG\r\n\x1A\nimage-bytes", 19);
    const FileUploadResponse answer = await(files->uploadActionImage(file("photo.png", png)));
    EXPECT_TRUE(answer.success);
    EXPECT_TRUE(answer.objectName.startsWith(QStringLiteral("actions/")));
    EXPECT_TRUE(config.isExpectedMediaUrl(answer.fileUrl));

    const QList<RecordedRequest> uploads = service().requests("POST", "/api/files/actions/upload");
    ASSERT_EQ(uploads.size(), 1);
    const QByteArray contentType = uploads[0].header("content-type");
    EXPECT_TRUE(contentType.startsWith("multipart/form-data; boundary=")) << contentType.toStdString();
    // startsWith would also accept an empty boundary, so the header must be longer than the
    // prefix.
    EXPECT_GT(contentType.size(), QByteArray("multipart/form-data; boundary=").size());
    ASSERT_EQ(uploads[0].parts.size(), 1);
    EXPECT_EQ(uploads[0].parts[0].name, QStringLiteral("file"));
    EXPECT_EQ(uploads[0].parts[0].filename, QStringLiteral("photo.png"));
    EXPECT_EQ(uploads[0].parts[0].content, png);
    // The service keeps exactly what was sent.
    EXPECT_TRUE(objects().contains(answer.objectName.toStdString()));
}

TEST_F(FileUploadTest, AWindowsPathIsSentWithItsBareName) {
    // A name holding backslashes, as a Windows picker hands it over.
    const QString path = file(QStringLiteral("C:\\Users\\me\\Pictures\\cat.jpg"), QByteArray("\xFF\xD8\xFFjpeg", 7));
    await(files->uploadActionImage(path));
    const QList<RecordedRequest> uploads = service().requests("POST", "/api/files/actions/upload");
    ASSERT_EQ(uploads.size(), 1);
    // The name has to be cut after the last backslash too; cutting at "/" alone would send
    // "C:\Users\me\Pictures\cat.jpg".
    EXPECT_EQ(uploads[0].parts[0].filename, QStringLiteral("cat.jpg"));
}

TEST_F(FileUploadTest, RollsBackTheFirstUploadWhenTheSecondFails) {
    // Uploads are counted from 1, so 2 refers to b.png.
    service().setState("files", Json{{"failUploads", {2}}});
    const QStringList paths{file("a.png", "a"), file("b.png", "b")};
    try {
        await(files->uploadActionImages(paths));
        FAIL() << "the second upload was scripted to fail";
    } catch (const ActionImageUploadRollbackException&) {
        FAIL() << "the rollback deleted everything, so the upload's own failure is expected";
    } catch (const ServerException& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("服务器内部错误"));
    }
    EXPECT_EQ(service().requests("POST", "/api/files/actions/upload").size(), 2);
    // One DELETE for two uploads: the failed one stored nothing, so a.png is all there is to take
    // back.
    ASSERT_EQ(service().requests("DELETE", "/api/files/delete").size(), 1);
    EXPECT_TRUE(objects().empty()) << objects().dump();
}

TEST_F(FileUploadTest, NamesTheUploadsTheRollbackLeftOnTheServiceAndRecordsThem) {
    // The third upload fails, which sends a.png and b.png into the rollback; the service then
    // refuses to delete b.png, so exactly that one remains.
    service().setState("files", Json{{"failUploads", {3}}, {"failDeletes", {"b.png"}}});
    const QStringList paths{file("a.png", "a"), file("b.png", "b"), file("c.png", "c")};
    try {
        await(files->uploadActionImages(paths));
        FAIL() << "the third upload was scripted to fail";
    } catch (const ActionImageUploadRollbackException& failure) {
        // The message is still that of the failed upload, not of the failed delete.
        EXPECT_EQ(failure.message(), QStringLiteral("服务器内部错误"));
        ASSERT_EQ(failure.remainingObjectNames().size(), 1);
        // The service builds its object names so that they end in a hyphen and the file name,
        // hence "-b.png".
        EXPECT_TRUE(failure.remainingObjectNames()[0].endsWith(QStringLiteral("-b.png")));
        EXPECT_EQ(objects().size(), 1u);
        EXPECT_TRUE(objects().contains(failure.remainingObjectNames()[0].toStdString()));
    }
    // The left-over upload is in the log, without its name.
    const QList<NetworkDiagnostic> events = diagnostics->events();
    const auto recorded = std::find_if(events.begin(), events.end(), [](const NetworkDiagnostic& e) {
        return e.code == QLatin1String("CLIENT_UPLOAD_ROLLBACK_INCOMPLETE");
    });
    // Must be an ASSERT: the lines below dereference the iterator, which is not allowed for end().
    ASSERT_NE(recorded, events.end());
    // The route ends in a wildcard, so the log entry does not give away the object name.
    EXPECT_EQ(recorded->route, QStringLiteral("/api/files/*"));
    EXPECT_EQ(recorded->responseSource, QStringLiteral("local"));
}

TEST_F(FileUploadTest, DeletesEachDistinctNameOnceInOrderAndReportsTheOnesLeft) {
    const FileUploadResponse a = await(files->uploadActionImage(file("a.png", "a")));
    // Of the four entries the empty one is skipped and the repeated name is sent once, which
    // leaves two DELETEs. "actions/missing" can't be deleted and comes back as the result instead
    // of an exception.
    const QStringList left =
        await(files->deleteActionImages({a.objectName, QString(), a.objectName, "actions/missing"}));
    EXPECT_EQ(left, QStringList{"actions/missing"});
    const QList<RecordedRequest> deletes = service().requests("DELETE", "/api/files/delete");
    ASSERT_EQ(deletes.size(), 2);
    EXPECT_TRUE(deletes[0].query.contains(QStringLiteral("bucketType=actions")));
    EXPECT_TRUE(objects().empty());
}

// One scripted answer with the failure it must lead to; the type is compared as text, in the
// spelling failureOf writes.
struct AnswerCase {
    const char* name;
    Script script;
    const char* expectedType;
    QString expectedMessage;
};

// Awaits the upload and turns its exception into a type name, through the out parameter, and a
// message. An upload that succeeds gives "none" and an empty string. Exceptions of other classes
// pass through and fail the calling test.
QString failureOf(QCoro::Task<FileUploadResponse> task, QString& type) {
    try {
        await(std::move(task));
        type = "none";
        return {};
    } catch (const ValidationException& e) {
        type = "ValidationException";
        return e.message();
    } catch (const UnauthorizedException& e) {
        type = "UnauthorizedException";
        return e.message();
    } catch (const NetworkException& e) {
        type = "NetworkException";
        return e.message();
    } catch (const ServerException& e) {
        type = "ServerException";
        return e.message();
    }
}

TEST_F(FileUploadTest, MapsEveryShapeOfAnswerOfAnActionUpload) {
    const QString path = file("a.png", "a");
    // Sets body instead of envelope, so the service sends this JSON as it stands.
    const auto flat = [](int status, const char* body) {
        return Script{.method = "POST",
                      .path = "/api/files/actions/upload",
                      .status = status,
                      .body = QByteArray(body),
                      .contentType = "application/json"};
    };
    // Unusable answers with status 200 end in a ServerException whose text is a fixed prefix
    // followed by the inner error. Error statuses are mapped without that prefix: 413 ignores the
    // service's "big" for a fixed text, 400 passes the service's message on or falls back to a
    // default, and 418 puts the status into the text.
    const QList<AnswerCase> cases = {
        {"success without object name", flat(200, R"({"success":true})"), "ServerException",
         QStringLiteral("上传图片失败: AppException: 服务器未返回文件对象名")},
        {"refused with a message", flat(200, R"({"success":false,"message":"配额已满"})"), "ServerException",
         QStringLiteral("上传图片失败: AppException: 配额已满")},
        {"refused without a message", flat(200, R"({"success":false})"), "ServerException",
         QStringLiteral("上传图片失败: AppException: 文件上传失败")},
        {"a URL of another host",
         flat(200, R"({"success":true,"objectName":"o","fileUrl":"https://evil.example/x.png"})"), "ServerException",
         QStringLiteral("上传图片失败: FormatException: 服务器返回了非当前环境的 HTTPS 媒体 URL")},
        {"too large", flat(413, R"({"message":"big"})"), "ValidationException",
         QStringLiteral("文件过大，请选择小于1MB的图片")},
        {"bad request", flat(400, R"({"message":"坏请求"})"), "ValidationException", QStringLiteral("坏请求")},
        {"bad request without message", flat(400, R"({})"), "ValidationException", QStringLiteral("请求参数错误")},
        {"signed out", flat(401, R"({})"), "UnauthorizedException", QStringLiteral("身份验证失败，请重新登录")},
        {"other status", flat(418, R"({"x":1})"), "ServerException", QStringLiteral("服务器错误 (418)")},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the script of the previous row, which answers the same method and path.
        service().reset();
        service().script(c.script);
        QString type;
        const QString message = failureOf(files->uploadActionImage(path), type);
        EXPECT_EQ(type, QString::fromLatin1(c.expectedType));
        EXPECT_EQ(message, c.expectedMessage);
    }
    // Success with an object name and no URL needs no host check.
    service().reset();
    service().script({.method = "POST",
                      .path = "/api/files/actions/upload",
                      .body = R"({"success":true,"objectName":"o"})",
                      .contentType = "application/json"});
    EXPECT_EQ(await(files->uploadActionImage(path)).objectName, QStringLiteral("o"));
}

TEST_F(FileUploadTest, AvatarUploadCarriesTheExpectedUserAndMapsAnswersItsOwnWay) {
    AvatarFileService avatars(api->httpClient(), MediaUrlPolicy(config));
    const QString path = file("me.png", "png");
    const AvatarUploadResponse answer = await(avatars.uploadAvatar(path, QStringLiteral("user-42")));
    EXPECT_TRUE(answer.objectName.startsWith(QStringLiteral("avatars/")));
    ASSERT_FALSE(seen->seen.empty());
    // The user id travels as a request extra on the client side, where the fixture's record of
    // seen requests can be asked for it.
    EXPECT_EQ(seen->seen.back().extra.value(requestExtra::expectedUserId).toString(), QStringLiteral("user-42"));
    EXPECT_TRUE(await(avatars.getAvatarUrl(answer.objectName)).startsWith(service().baseUrl() + "/media/avatars/"));

    service().script({.method = "POST",
                      .path = "/api/files/avatars/upload",
                      .status = 413,
                      .body = R"({"x":1})",
                      .contentType = "application/json"});
    try {
        await(avatars.uploadAvatar(path, QStringLiteral("user-42")));
        FAIL();
    } catch (const ServerException& failure) {
        // The same status 413 gives a ValidationException with a size hint for action images;
        // avatars keep it as a ServerException that carries the code.
        EXPECT_EQ(failure.code(), 413);
        EXPECT_EQ(failure.message(), QStringLiteral("请求失败"));
    }
}

TEST_F(FileUploadTest, AFileThatCannotBeReadFailsBeforeAnyTraffic) {
    QString type;
    const QString message = failureOf(files->uploadActionImage(QDir(folder.path()).filePath("gone.png")), type);
    EXPECT_EQ(type, QStringLiteral("ServerException"));
    // Just the beginning is compared; the text after the FileSystemException prefix is left open.
    EXPECT_TRUE(message.startsWith(QStringLiteral("上传图片失败: FileSystemException: "))) << message.toStdString();
    // The file has to be opened before a request is made, so a missing one leaves no trace on the
    // service.
    EXPECT_TRUE(service().requests().isEmpty());
}

}  // namespace
}  // namespace verdane::test
