// What the "/practice" endpoints share: each user's practice records in the
// state document "practice", pages in the practice form, versions checked
// against "If-Match", and writes repeated under the same "Idempotency-Key".
//
// State "practice": {userId: {
//     "plans": {planId: plan}, "occurrences": {occurrenceId: occurrence with planId},
//     "entries": {entryId: entry}, "revisions": {entryId: [revision]},
//     "calendar": calendar object (absent: GET /practice/calendar answers 404),
//     "missed": [missed occurrence], "configurations": {configurationId: configuration},
//     "versions": {configurationVersionId: version}, "items": {itemVersionId: learning document},
//     "learningDocuments": {seedId: learning document},
//     "idempotency": {key: {"path", "status", "answer"}}   (kept by the endpoints)}}
// State "practice_faults": {"dropAnswers": n}: the next n writes made under an
// "Idempotency-Key" are applied and their answers lost (the connection closes).
// Actions and commitments of entries live in the shared "actions" and
// "commitments" documents with their practiceEntryId, as the record lists show them.
#pragma once

#include "answer.h"
#include "service_context.h"
#include "service_request.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace verdane::test_service::practice {

using Json = nlohmann::ordered_json;

// A path segment as the client sent it, percent-decoded.
std::string decodedSegment(const std::string& segment);

// The page of `ordered` the request asks for (page from 1, size), answered in the
// service's form {content, totalElements, totalPages, number (from 0), size}.
Json pageOf(const std::vector<Json>& ordered, const ServiceRequest& request);
Json pageOf(const std::vector<const Json*>& ordered, const ServiceRequest& request);

// The user's practice document, created when missing.
Json& userPractice(Json& document, const std::string& userId);
// A named map of the user's practice document, created when missing.
Json& userMap(Json& document, const std::string& userId, const char* name);

// 409 "PRACTICE_RESOURCE_VERSION_CONFLICT" unless If-Match names `version`.
std::optional<Answer> staleVersion(const ServiceRequest& request, const Json& version);

// Runs `apply` once per "Idempotency-Key": a repeated key answers what the first
// request was answered (unless that was a 5xx); a key reused on another path is
// refused with 409. Without the header `apply` runs every time.
Answer idempotent(const ServiceRequest& request, ServiceContext& context, const std::string& userId,
                  const std::function<Answer()>& apply);

// The answer's data again (for an endpoint that answers what it stored).
Answer practiceAnswer(Json data);
Answer practiceRefusal(int status, const std::string& message, const std::string& errorCode);

// Writes the records of an entry into the shared documents with practiceEntryId and returns them as stored.
Json storeEntryActions(ServiceContext& context, const std::string& userId, const std::string& entryId,
                       const Json& actions, std::int64_t syncedAt);
Json storeEntryCommitments(ServiceContext& context, const std::string& userId, const std::string& entryId,
                           const Json& commitments, std::int64_t syncedAt);
// Marks existing shared records as part of the entry (or, with a null entry, of none) and returns them.
Json linkRecords(ServiceContext& context, const char* document, const std::string& userId,
                 const Json& ids, const Json& entryId);

}  // namespace verdane::test_service::practice
