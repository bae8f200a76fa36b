/*
 * Turns each HTTPS request into the service's own request form, finds one answer for it and writes
 * that back. The constructor routes the HTTP methods to dispatch, with a content reader where a
 * body may follow; dispatch then tries route scripts, endpoints and a 404 in turn. Requests run on
 * pool threads and share context_. bind has to come before run, and keepStateIn before requests
 * arrive, since dispatch reads stateDirectory_.
 */
#include "test_server.h"

#include "answer_writer.h"
#include "ascii_case.h"
#include "change_feed_writes.h"
#include "endpoint_registry.h"
#include "envelope.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace verdane::test_service {
namespace {

const std::string controlPrefix = "/__control/";
// Headers that httplib adds to each request for its own use; no client sent them.
const std::set<std::string> httplibHeaders = {"remote_addr", "remote_port", "local_addr", "local_port"};

// A null reader means httplib has already put the body in request.body; otherwise the body is
// still on the connection and has to be pulled through the reader.
ServiceRequest toServiceRequest(const httplib::Request& request, const httplib::ContentReader* reader) {
    ServiceRequest out;
    out.method = request.method;
    const auto question = request.target.find('?');
    // The target "/a?b=1" gives path "/a" and query "b=1". Without a question mark, npos makes
    // substr take the whole target.
    out.path = request.target.substr(0, question);
    out.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    out.params.insert(request.params.begin(), request.params.end());
    for (const auto& [name, value] : request.headers) {
        const std::string key = lowerCase(name);
        if (httplibHeaders.count(key)) {
            continue;
        }
        // httplib keeps repeated headers apart; here they are joined under one lowercase key, so
        // the values a and b become "a, b".
        auto [it, inserted] = out.headers.emplace(key, value);
        if (!inserted) {
            it->second += ", " + value;
        }
    }
    if (!reader) {
        out.body = request.body;
    } else if (request.is_multipart_form_data()) {
        (*reader)(
            [&](const httplib::MultipartFormData& part) {
                // Called once at the start of a part, before its content, which may come in
                // several pieces; back() below is therefore the part being read.
                out.parts.push_back({part.name, part.filename, part.content_type, {}});
                return true;
            },
            [&](const char* data, std::size_t length) {
                out.parts.back().content.append(data, length);
                return true;
            });
    } else {
        (*reader)([&](const char* data, std::size_t length) {
            out.body.append(data, length);
            return true;
        });
    }
    return out;
}

}  // namespace

TestServer::TestServer(const TlsIdentity& identity)
    : server_(identity.serverCertificate.get(), identity.serverKey.get()) {
    server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server_.set_keep_alive_max_count(1000);
    // A connection holds its worker thread while it is kept alive, so an idle one gives the thread
    // back after two seconds.
    server_.set_keep_alive_timeout(2);
    server_.set_read_timeout(30);
    server_.set_write_timeout(30);
    server_.set_tcp_nodelay(true);

    const auto plain = [this](const httplib::Request& request, httplib::Response& response) {
        dispatch(request, response, nullptr);
    };
    const auto withBody = [this](const httplib::Request& request, httplib::Response& response,
                                 const httplib::ContentReader& reader) { dispatch(request, response, &reader); };
    server_.Get(".*", plain);
    server_.Options(".*", plain);
    server_.Post(".*", withBody);
    server_.Put(".*", withBody);
    server_.Patch(".*", withBody);
    server_.Delete(".*", withBody);
}

int TestServer::bind(int port) {
    if (!server_.is_valid()) {
        throw std::runtime_error("the TLS server could not be set up");
    }
    if (port == 0) {
        port = server_.bind_to_any_port("127.0.0.1");
    } else if (!server_.bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    return port;
}

bool TestServer::run() { return server_.listen_after_bind(); }

void TestServer::keepStateIn(const std::filesystem::path& directory) {
    stateDirectory_ = std::make_unique<StateDirectory>(directory);
    stateDirectory_->load(context_.state);
}

void TestServer::dispatch(const httplib::Request& request, httplib::Response& response,
                          const httplib::ContentReader* reader) {
    ServiceRequest incoming = toServiceRequest(request, reader);
    // Matches at position 0 only, so "/x/__control/" is an ordinary path.
    const bool control = incoming.path.rfind(controlPrefix, 0) == 0;
    std::optional<Answer> answer;
    try {
        if (!control) {
            context_.log.add(incoming);
            // A scripted answer ends the search: the endpoint does not run and no client write is
            // noted.
            answer = context_.scripts.take(incoming.method, incoming.path, incoming.query);
        }
        if (!answer) {
            answer = EndpointRegistry::global().answer(incoming, context_);
            if (answer && !control) {
                noteClientWrite(incoming, *answer, context_);
            }
        }
        if (!answer) {
            answer = envelopeFailure(404, "No route for " + incoming.method + " " + incoming.path, "NOT_FOUND");
        }
    } catch (const std::invalid_argument& error) {
        // This handler has to stand before the one for std::exception, which would otherwise take
        // the derived type and turn the 400 into a 500.
        answer = envelopeFailure(400, error.what(), "BAD_REQUEST");
    } catch (const std::exception& error) {
        answer = envelopeFailure(500, error.what(), "INTERNAL_ERROR");
    }
    if (stateDirectory_) {
        try {
            // Runs after failed requests too, since a handler may change the state before it
            // throws. A failed save replaces the answer, even a successful one.
            stateDirectory_->saveIfChanged(context_.state);
        } catch (const std::exception& error) {
            answer = envelopeFailure(500, std::string("the state was not saved: ") + error.what(), "INTERNAL_ERROR");
        }
    }
    writeAnswer(std::move(*answer), request, response, context_.interruption);
}

}  // namespace verdane::test_service
