#pragma once
// The service's refusals of submitted form answers: HTTP 400 with an error
// code of the "TAVIX_FORM_" family and, in the envelope's data, the field key
// and the bound it enforced. A definitive refusal can never succeed when sent
// again, so a journal drops the stored request; a refusal that names a field
// of the form becomes that field's issue.
#include "features/tavix/domain/tavix_answer_validation.h"

#include <exception>
#include <optional>

namespace verdane {

// A UserApiException or ServerException with status 400 and one of the fourteen form codes.
bool isDefinitiveTavixFormRejection(const std::exception_ptr& error);
// The refusal as an issue on a field of the schema; none when it cannot be
// placed (no usable schema, no data object, an unknown field, a code without a
// field meaning, a bound that is not a finite number).
std::optional<TavixFieldIssue> tavixIssueFromServer(const std::exception_ptr& error,
                                                    const TavixFormSchema* schema);

}  // namespace verdane
