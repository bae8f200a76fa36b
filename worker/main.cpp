// The voice worker: renders downloaded voices for the app, which starts it
// beside itself and talks to it over its standard input and output.
#include "worker/voice/voice_worker_loop.h"

#include <iostream>

int main() { return verdane::runVoiceWorker(std::cin, std::cout); }
