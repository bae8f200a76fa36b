#pragma once
// The real native exchange with a record of what the adapter handed it: the
// configuration and the size and bytes' address of every slice of the body,
// the one given with the open first.
#include "core/network/windows_http/native_windows_http_exchange.h"

#include <memory>
#include <vector>

namespace verdane::test {

struct ExchangeRecord {
    WindowsHttpConfiguration configuration;
    std::vector<qsizetype> writes;
    // Where each slice's bytes were: the caller's own buffer when nothing copied it.
    std::vector<const char*> writtenData;
    // The bytes of each crossing to the worker: a write, or chunks written as one step.
    std::vector<qsizetype> crossings;
};

class RecordingExchange : public WindowsHttpExchange {
public:
    explicit RecordingExchange(std::shared_ptr<ExchangeRecord> record) : record_(std::move(record)) {}

    QCoro::Task<> open(WindowsHttpConfiguration configuration) override {
        record_->configuration = configuration;
        if (configuration.body) {
            record_->writes.push_back(configuration.body->size());
            record_->writtenData.push_back(configuration.body->constData());
        }
        return inner_.open(std::move(configuration));
    }
    QCoro::Task<> write(QByteArray chunk) override {
        record_->writes.push_back(chunk.size());
        record_->writtenData.push_back(chunk.constData());
        record_->crossings.push_back(chunk.size());
        return inner_.write(std::move(chunk));
    }
    QCoro::Task<> writeChunks(std::vector<QByteArray> chunks) override {
        record_->crossings.push_back(0);
        for (const QByteArray& chunk : chunks) {
            record_->crossings.back() += chunk.size();
            record_->writes.push_back(chunk.size());
            record_->writtenData.push_back(chunk.constData());
        }
        return inner_.writeChunks(std::move(chunks));
    }
    QCoro::Task<WindowsHttpHead> finish() override { return inner_.finish(); }
    ByteStream& body() override { return inner_.body(); }
    void close() override { inner_.close(); }

private:
    std::shared_ptr<ExchangeRecord> record_;
    NativeWindowsHttpExchange inner_;
};

}  // namespace verdane::test
