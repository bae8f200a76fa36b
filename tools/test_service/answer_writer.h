#pragma once
// Puts an Answer on the wire exactly as scripted: the service never
// compresses or re-frames a body on its own.
#include "answer.h"
#include "interruption.h"

#include <httplib.h>

namespace verdane::test_service {

// Waits out the answer's delay, then fills `response`. The stall and the drop
// happen later, while httplib sends the body; an interrupted stall drops the connection.
void writeAnswer(Answer answer, const httplib::Request& request, httplib::Response& response,
                 Interruption& interruption);

}  // namespace verdane::test_service
