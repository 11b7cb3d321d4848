// Must not compile: a 64-bit integer handed to a report would print as its
// low 32 bits (the format fix-up reads "%lld" as "%d"). The build test
// utility_message_arguments expects the compiler to refuse this call.
#include "utility/Message.h"

void reportOffset(long long offset) { Message::info("Test::reportOffset", 0, "offset %lld", offset); }
