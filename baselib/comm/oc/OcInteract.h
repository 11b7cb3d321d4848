#ifndef BASELIB_COMM_OC_OCINTERACT_H
#define BASELIB_COMM_OC_OCINTERACT_H

// The operator's menu: the caller's options (two-letter mnemonics with
// texts) and, as the scope asks, the predefined ones (4 abort the process,
// 256 abort the tape, 8 remount the tape on another drive of the scope's
// tape type). It goes to the operator daemon as a request of type 22, or in
// fake mode is held on the terminal. The choice: 0 nothing chosen (also when
// no operator could be asked), 4, 256, 8 (reply: the drive) or 16 (reply:
// the option's number); the reply is an integer item list or 0.

#include <cstdint>

extern "C" {

// Offers the menu: the brief (more than 3 characters), the message lines of
// the text array in element offmessage of idmessage, n mnemonics of
// mnemonicLength characters and their texts. Bad arguments fail the call.
// A reply list is left under the process structure for the caller to read
// and remove.
void oc_interact_(int32_t* scope, char const* brief, int32_t* idmessage, int32_t* offmessage, int32_t* n,
                  char const* mnemonics, char const* options, int32_t* choice, int32_t* reply, int32_t briefLength,
                  int32_t mnemonicLength, int32_t optionLength);
// The terminal dialogue of a type-22 request: its payload's choice and reply
// are filled in and its text is set by the follow-up chosen.
void oc_oiinteract_(int32_t* request);
// The follow-up questions of a choice (the option's number for 16): choice
// becomes 0 when the operator declines; the reply list or 0.
int32_t oc_oigetmore_(int32_t* choice, int32_t* option, int32_t* request);

}  // extern "C"

#endif
