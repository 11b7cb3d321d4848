#ifndef BASELIB_FS_TESTING_FSDOUBLES_H
#define BASELIB_FS_TESTING_FSDOUBLES_H

#include <cstdint>
#include <string>
#include <vector>

// Test doubles of the base communication (operator communications) and of
// usage accounting, which the file system calls and which are built later. The test program of this directory defines them in
// FsDoubles.cpp; tests read what the doubles saw and set what they answer.
namespace FsDoubles {

// A question put to the operator (oc_interact_).
struct Question {
  int32_t kind = 0;
  std::string brief;  // trailing blanks removed
  std::vector<std::string> lines;
  std::vector<std::string> codes;
  std::vector<std::string> descriptions;
};
std::vector<Question>& questions();
// The operator's answers, in order: a result (16 an entry chosen, 4 abort)
// and the entry's ordinal. Without answers left the result is 16, entry 3.
// An answer that is "unavailable" stands for no operator that could be asked
// (result 0, no reply list).
struct Answer {
  int32_t result = 16;
  int32_t entry = 3;
  bool unavailable = false;
};
std::vector<Answer>& answers();

// Requests for space (oc_makespace_): megabytes, the directories shown (or
// the disk), and whether the operator gives up (the default) or makes room;
// a directory to add to the list may be given.
struct SpaceRequest {
  int32_t megabytes = 0;
  std::vector<std::string> directories;
  std::string disk;
};
std::vector<SpaceRequest>& spaceRequests();
std::vector<bool>& spaceMade();        // answers in order; none left: gave up
std::string& directoryToAdd();          // added to the list by the next request

// Other calls, in order: "oc_fake_", "oc_debug_", "oc_log_ <flags> <file> <text>".
std::vector<std::string>& calls();

}  // namespace FsDoubles

#endif
