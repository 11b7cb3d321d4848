#ifndef BASELIB_COMM_OC_OCREQUESTS_H
#define BASELIB_COMM_OC_OCREQUESTS_H

// The operator's requests for tapes, drives and disk space, and free-text
// operator messages. Each goes to the operator daemon as a request
// structure with its payload and waits for the daemon's reply; in fake mode
// a short dialogue on the terminal takes its place. A daemon that cannot be
// reached fails the request at once: drive and space requests give status
// -1, a mount gives drive -1, a message is not sent.

#include <cstdint>

extern "C" {

// Asks for the tape label (upper-cased; "????" a scratch tape) of the type
// to be mounted, with write access unless access is true; the drive it went
// on (-1 when none) and the label mounted replace drive and label.
void oc_mnttape_(char* label, int32_t* access, char const* type, int32_t* a, int32_t* b, int32_t* drive,
                 int32_t labelLength, int32_t typeLength);
// A free-text message to the operator (a blank text sends nothing).
void oc_opmessage_(char const* text, int32_t textLength);
// Makes an operator message structure under parent; its id.
int32_t oc_message_(int32_t* parent, char const* text, int32_t textLength);
// Drive requests: a drive in use, write access for a tape, a tape to put
// on-line, a tape to remount on another drive. status 0 when the operator
// acted (drive then the drive the tape is on), -1 when not.
void oc_inuse_(int32_t* drive, char const* label, int32_t* status, int32_t* a, int32_t* b, int32_t labelLength);
void oc_needring_(int32_t* drive, char const* label, int32_t* status, int32_t* a, int32_t* b, int32_t labelLength);
void oc_putonline_(int32_t* drive, char const* label, int32_t* status, int32_t* a, int32_t* b, int32_t labelLength);
void oc_remount_(int32_t* drive, char const* label, int32_t* status, int32_t* a, int32_t* b, int32_t labelLength);
// Asks for megabytes of disk space on one area (area not blank, list 0) or
// on the areas of the text array in element k of the list structure, and
// waits until the operator answers: status 0 when space was made (the list
// then holds the areas the operator named), -1 when not. Bad arguments fail
// the call.
void oc_makespace_(int32_t* megabytes, int32_t* list, int32_t* k, char const* area, int32_t* status,
                   int32_t areaLength);

}  // extern "C"

#endif
