#pragma once
// Everything one running service shares between its request threads.
#include "interruption.h"
#include "request_log.h"
#include "route_script.h"
#include "service_state.h"

namespace verdane::test_service {

struct ServiceContext {
    RequestLog log;
    ScriptBook scripts;
    ServiceState state;
    Interruption interruption;

    // A fresh start for the next test: empty log, scripts and state, no answer left waiting.
    void reset();
};

}  // namespace verdane::test_service
