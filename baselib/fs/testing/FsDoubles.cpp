// Test doubles of the base communication and of usage accounting (see FsDoubles.h).
#include "baselib/fs/testing/FsDoubles.h"

#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/OcInteract.h"
#include "baselib/comm/oc/OcRequests.h"
#include "baselib/fs/FsNeighbours.h"

namespace FsDoubles {

std::vector<Question>& questions() {
  static std::vector<Question> list;
  return list;
}

std::vector<Answer>& answers() {
  static std::vector<Answer> list;
  return list;
}

std::vector<SpaceRequest>& spaceRequests() {
  static std::vector<SpaceRequest> list;
  return list;
}

std::vector<bool>& spaceMade() {
  static std::vector<bool> list;
  return list;
}

std::string& directoryToAdd() {
  static std::string directory;
  return directory;
}

std::vector<std::string>& calls() {
  static std::vector<std::string> list;
  return list;
}

}  // namespace FsDoubles

using namespace FsDoubles;

extern "C" {

void oc_interact_(int32_t* kind, char const* question, int32_t* structure, int32_t* element, int32_t* count,
                  char const* codes, char const* descriptions, int32_t* result, int32_t* list, int32_t questionLength,
                  int32_t codesLength, int32_t descriptionsLength) {
  Question asked;
  asked.kind = *kind;
  asked.brief = FixedText::trimmed(question, questionLength);
  int32_t lines = ss_asize_(structure, element);
  for (int32_t k = 1; k <= lines; ++k) {
    char line[256];
    ss_getatext_(line, sizeof line, structure, element, &k);
    asked.lines.push_back(FixedText::trimmed(line, sizeof line));
  }
  for (int32_t k = 0; k < *count; ++k) {
    asked.codes.push_back(std::string(codes + k * codesLength, static_cast<size_t>(codesLength)));
    asked.descriptions.push_back(FixedText::trimmed(descriptions + k * descriptionsLength, descriptionsLength));
  }
  questions().push_back(asked);
  Answer answer;
  if (!answers().empty()) {
    answer = answers().front();
    answers().erase(answers().begin());
  }
  if (answer.unavailable) {
    // No operator could be asked: choice 0 and no reply.
    *result = 0;
    *list = 0;
    return;
  }
  *result = answer.result;
  int32_t format = 1;
  *list = ir_new_(&format);
  ir_puti_(list, &answer.entry);
}

void oc_makespace_(int32_t* megabytes, int32_t* structure, int32_t* element, char const* disk, int32_t* reply,
                   int32_t diskLength) {
  SpaceRequest request;
  request.megabytes = *megabytes;
  request.disk = FixedText::trimmed(disk, diskLength);
  if (*structure != 0) {
    int32_t n = ss_asize_(structure, element);
    for (int32_t k = 1; k <= n; ++k) {
      char line[256];
      ss_getatext_(line, sizeof line, structure, element, &k);
      request.directories.push_back(FixedText::trimmed(line, sizeof line));
    }
    if (!directoryToAdd().empty()) {
      int32_t at = n + 1;
      ss_putatext_(structure, element, &at, directoryToAdd().data(), static_cast<int32_t>(directoryToAdd().size()));
      directoryToAdd().clear();
    }
  }
  spaceRequests().push_back(request);
  bool made = false;
  if (!spaceMade().empty()) {
    made = spaceMade().front();
    spaceMade().erase(spaceMade().begin());
  }
  *reply = made ? 0 : 1;
}

void oc_fake_() { calls().push_back("oc_fake_"); }

void oc_debug_() { calls().push_back("oc_debug_"); }

void oc_log_(int32_t* flags, char const* text, char const* file, int32_t textLength, int32_t fileLength) {
  calls().push_back("oc_log_ " + std::to_string(*flags) + " " + FixedText::trimmed(file, fileLength) + " " +
                    FixedText::trimmed(text, textLength));
}

// Usage accounting is not the file system's: the start-up's calls are silent here.
void ut_initaccnt_() {}
void ut_endaccnt_(int32_t*) {}
}
