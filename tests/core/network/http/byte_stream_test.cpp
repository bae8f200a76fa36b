/*
 * Pins down the delivery order of a byte stream and of the reader that turns its signals into
 * awaited results. Chunks and the end are queued until someone listens, then delivered in order
 * unless the listener pauses. The first two tests and the slicing test need no event loop, because
 * delivery happens inside listen() and resume(); the reader tests run one through the async
 * helpers.
 */
#include "core/network/http/byte_stream.h"

#include "tests/support/async.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(ByteStreamController, BuffersUntilListenedAndHonoursPause) {
    ByteStreamController stream;
    QList<QByteArray> seen;
    bool ended = false;
    QObject::connect(&stream, &ByteStream::chunk, [&](const QByteArray& bytes) {
        seen << bytes;
        // Pausing from inside the handler must take effect at once: "b" is already queued, yet it
        // stays back until resume().
        if (seen.size() == 1) {
            stream.pause();
        }
    });
    QObject::connect(&stream, &ByteStream::done, [&] { ended = true; });
    stream.add("a");
    stream.add("b");
    stream.close();
    EXPECT_TRUE(seen.isEmpty());
    stream.listen();
    EXPECT_EQ(seen, QList<QByteArray>{"a"});
    // The end waits its turn behind "b", so a paused listener is not told of it early.
    EXPECT_FALSE(ended);
    stream.resume();
    EXPECT_EQ(seen, (QList<QByteArray>{"a", "b"}));
    EXPECT_TRUE(ended);
}

// Repeated calls are silent: the second pause() and the second cancel() add nothing to the list. A
// chunk added after cancel() is dropped.
TEST(ByteStreamController, HandlersSeeListenPauseResumeAndCancel) {
    ByteStreamController stream;
    QStringList calls;
    stream.setHandlers({.onListen = [&] { calls << QStringLiteral("listen"); },
                        .onPause = [&] { calls << QStringLiteral("pause"); },
                        .onResume = [&] { calls << QStringLiteral("resume"); },
                        .onCancel = [&] { calls << QStringLiteral("cancel"); }});
    stream.listen();
    stream.pause();
    stream.pause();
    stream.resume();
    stream.cancel();
    stream.cancel();
    bool delivered = false;
    QObject::connect(&stream, &ByteStream::chunk, [&] { delivered = true; });
    stream.add("late");
    EXPECT_EQ(calls, (QStringList{"listen", "pause", "resume", "cancel"}));
    EXPECT_FALSE(delivered);
}

TEST(ByteStreamReader, ReadsChunksProducedLaterAndRethrowsFailures) {
    auto* stream = new ByteStreamController;
    // Passing the stream as context ties the timer to its lifetime, so the callback cannot run on
    // a deleted stream.
    QTimer::singleShot(5, stream, [stream] { stream->add("hello "); });
    QTimer::singleShot(10, stream, [stream] {
        stream->add("world");
        stream->close();
    });
    EXPECT_EQ(test::await(readAll(*stream)), QByteArray("hello world"));
    delete stream;

    auto* failing = new ByteStreamController;
    // The "x" that arrived before the failure is not returned as a partial result; the whole read
    // throws.
    failing->add("x");
    failing->addError(std::make_exception_ptr(std::runtime_error("broken")));
    failing->close();
    EXPECT_THROW(test::await(readAll(*failing)), std::runtime_error);
    delete failing;
}

// A reader that lives on after a failure (a decoder holds it) is woken once:
// the end that follows the failure must not resume the finished read again.
TEST(ByteStreamReader, AFailureAndTheEndAfterItWakeAWaitingReadOnce) {
    ByteStreamController stream;
    ByteStreamReader reader(stream);
    auto reading = test::startTask(reader.next());
    // Lets the read run until it waits for data. The failure below must meet a suspended read,
    // which the assertion confirms.
    test::runPendingEvents();
    ASSERT_FALSE(reading.done());
    stream.addError(std::make_exception_ptr(std::runtime_error("broken")));
    stream.close();
    test::finish(reading);
    EXPECT_TRUE(reading.error());
    test::runPendingEvents();
    EXPECT_THROW(test::await(reader.next()), std::runtime_error) << "the failure stays";
}

// Slices hold at most 65536 bytes: 150000 - 2 * 65536 leaves 18928 for the last one. The test
// deletes the returned stream itself.
TEST(ByteStream, MakeByteStreamSlices) {
    const QByteArray bytes(150000, 'z');
    auto* stream = makeByteStream(bytes);
    QList<qsizetype> sizes;
    QObject::connect(stream, &ByteStream::chunk, [&](const QByteArray& chunk) { sizes << chunk.size(); });
    stream->listen();
    EXPECT_EQ(sizes, (QList<qsizetype>{65536, 65536, 18928}));
    delete stream;
}

}  // namespace
}  // namespace verdane
