// The operator's requests for tapes, drives and disk space, and operator
// messages.
#include "baselib/comm/oc/OcRequests.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/terminalPrompts.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/OcState.h"
#include "baselib/comm/oc/OcTerminal.h"
#include "baselib/comm/pc/PcState.h"

namespace {

constexpr int32_t anInteger = SsCode::FT_INT, aText = SsCode::FT_TEXTA, texts = SsCode::FT_TEXTPA;
// operatorMessage is the type oc_opmessage_ posts. requestCode is passed to every exchange.
constexpr int32_t operatorMessage = 6, requestCode = 11;

// A writable reference to word k of structure id, used for both integer elements and the payload
// link.
int32_t& word(int32_t id, int32_t k) { return PcState::word(id, k); }

std::string upper(std::string value) {
  for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return value;
}

// Strips leading and trailing blanks. An empty or all-blank value gives "".
std::string trimmedBoth(std::string const& value) {
  size_t first = value.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

// Right-aligns value in width columns: drive 3 at width 3 gives "  3". Wider numbers are not cut.
std::string columns(int32_t value, int width) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%*d", width, static_cast<int>(value));
  return digits;
}

// A request of the type with a payload of the given layout under it, the
// message appended to its text; 0 when the daemon cannot be reached.
template <size_t Words>
int32_t newRequest(int32_t type, int32_t length, SsCodeTable<Words> codes, std::string const& message,
                   int32_t& payload) {
  // Nothing is created when the daemon is not ready. Otherwise the payload id is stored in the
  // request and the message is appended to the request's existing text.
  if (!OcDaemon::ready()) return 0;
  int32_t base = oc_common_.base;
  int32_t request = oc_req_(&base, &type);
  payload = ss_define_(&request, &length, codes.words);
  word(request, OcState::payload) = payload;
  PcState::setText(request, OcState::requestText, PcState::text(request, OcState::requestText) + message);
  return request;
}

// The payload of the reply to a request (the reply in reply, to remove).
int32_t answered(int32_t request, int32_t& reply) {
  // The reply is 0 when the exchange fails. Otherwise its payload word is returned, and the caller
  // must remove the reply.
  reply = OcDaemon::exchange(request, requestCode);
  return reply != 0 ? word(reply, OcState::payload) : 0;
}

// Shared by oc_inuse_, oc_needring_, oc_putonline_ and oc_remount_. The type picks the message and
// the payload layout.
void driveRequest(int32_t type, char const* name, int32_t* drive, char const* label,
                  int32_t* status, int32_t* a, int32_t* b, int32_t labelLength) {
  // In fake mode only the drive is asked for on the terminal, and status is left untouched.
  if (oc_common_.fake != 0) {
    UT_enteri((std::string(name) + ": drive").c_str(), drive);
    return;
  }
  std::string tape = FixedText::trimmed(label, labelLength);
  // For example, label "VOL1" on drive 3 with type 7 gives: Put "VOL1" on drive  3 on-line.
  std::string quoted = "\"" + trimmedBoth(tape) + "\"";
  std::string number = columns(*drive, 3);
  std::string message;
  switch (type) {
    case 10: message = " Drive" + number + " " + quoted + " already in use."; break;
    case 8: message = " Tape " + quoted + " on drive" + number + " needs write access."; break;
    case 7: message = " Put " + quoted + " on drive" + number + " on-line."; break;
    default: message = " Remount " + quoted + " (drive" + number + ") to another drive."; break;
  }
  int32_t payload = 0, reply = 0;
  bool online = type == 7;
  // Type 7 swaps elements 4 and 5, so the label text is in 4 and the drive in 5. Every other type
  // puts the drive in 4 and the label in 5.
  SsCodeTable<2> codes({{4, online ? aText : anInteger}, {5, online ? anInteger : aText}, {6, anInteger},
                        {7, anInteger}, {8, anInteger}, {9, anInteger}});
  int32_t request = newRequest(type, 10, codes, message, payload);
  *status = -1;
  if (request == 0) return;
  std::string field = tape.substr(0, 20);
  if (online) {
    PcState::setText(payload, 4, field);
    word(payload, 5) = *drive;
  } else {
    word(payload, 4) = *drive;
    PcState::setText(payload, 5, field);
  }
  // The reply signals refusal by setting element 6 to -1. It leaves element 7 at -1 unless it
  // names another drive.
  word(payload, 6) = 0;
  word(payload, 7) = -1;
  word(payload, 8) = *a;
  word(payload, 9) = *b;
  payload = answered(request, reply);
  if (reply == 0) return;
  // status becomes 0 only when a reply payload exists and element 6 is not -1. The drive changes
  // only when element 7 is set.
  if (payload != 0 && word(payload, 6) != -1) {
    *status = 0;
    if (word(payload, 7) != -1) *drive = word(payload, 7);
  }
  ss_remove_(&reply);
}

// Adds "host:" unless the area already starts with it: "/scratch" on host h1 becomes
// "h1:/scratch", while "h1:/scratch" stays as it is.
std::string qualified(std::string const& area, std::string const& host) {
  std::string prefix = host + ":";
  return area.compare(0, prefix.size(), prefix) == 0 ? area : prefix + area;
}

}  // namespace

extern "C" {

void oc_mnttape_(char* label, int32_t* access, char const* type, int32_t* a, int32_t* b, int32_t* drive,
                 int32_t labelLength, int32_t typeLength) {
  std::string tape = FixedText::trimmed(label, labelLength);
  if (oc_common_.fake != 0) {
    *drive = -1;
    UT_enteri("OC_mnttape: drive", drive);
    if (tape != "????") {
      std::vector<char> answer(static_cast<size_t>(labelLength) + 1, '\0');
      std::memcpy(answer.data(), tape.data(), tape.size());
      UT_enterc("OC_mnttape: label", answer.data(), labelLength);
      FixedText::fill(label, labelLength, std::string(answer.data()));
    }
    return;
  }
  *drive = -1;
  // The label is upper-cased and cut to 20 characters before it goes into the message and into
  // element 4.
  tape = upper(tape).substr(0, 20);
  bool mayWrite = (*access & 1) != 0;
  std::string kind = FixedText::trimmed(type, typeLength);
  std::string message = " Mount \"" + (tape == "????" ? std::string("SCRATCH") : trimmedBoth(tape)) + "\" (" +
                        trimmedBoth(kind) + ") " + (mayWrite ? "" : "Write Access");
  while (!message.empty() && message.back() == ' ') message.pop_back();
  int32_t payload = 0, reply = 0;
  SsCodeTable<2> codes({{4, aText}, {5, anInteger}, {6, aText}, {7, anInteger}, {8, aText}, {9, anInteger},
                        {10, anInteger}});
  int32_t request = newRequest(2, 11, codes, message, payload);
  if (request == 0) return;
  PcState::setText(payload, 4, tape);
  // Access bit 1 becomes -1 in element 5, and a clear bit becomes 0.
  word(payload, 5) = mayWrite ? -1 : 0;
  PcState::setText(payload, 6, kind.substr(0, 20));
  word(payload, 7) = -1;
  word(payload, 9) = *a;
  word(payload, 10) = *b;
  payload = answered(request, reply);
  if (reply == 0) return;
  // The reply's element 7 gives the drive and element 8 the label, which is copied back
  // blank-padded. Without a payload the drive stays -1.
  if (payload != 0) {
    *drive = word(payload, 7);
    FixedText::fill(label, labelLength, PcState::text(payload, 8));
  }
  ss_remove_(&reply);
}

// Defines a structure under parent holding the trimmed text in element 4 and this host, cut to 20
// characters, in element 5. The caller owns it and must remove it.
int32_t oc_message_(int32_t* parent, char const* text, int32_t textLength) {
  int32_t length = 6;
  SsCodeTable<1> codes({{4, aText}, {5, aText}});
  int32_t message = ss_define_(parent, &length, codes.words);
  PcState::setText(message, 4, FixedText::trimmed(text, textLength));
  PcState::setText(message, 5, PcState::text(oc_common_.base, OcState::thisHost).substr(0, 20));
  return message;
}

void oc_opmessage_(char const* text, int32_t textLength) {
  std::string message = FixedText::trimmed(text, textLength);
  if (oc_common_.fake != 0) {
    std::printf("OC_opmessage:%s\n", message.c_str());
    std::fflush(stdout);
    return;
  }
  // Blank messages are dropped, as are all messages while the daemon is not ready. A posted
  // structure is removed right after posting.
  if (trimmedBoth(message).empty() || !OcDaemon::ready()) return;
  int32_t process = oc_common_.process;
  int32_t structure = oc_message_(&process, text, textLength);
  OcDaemon::post(structure, operatorMessage);
  ss_remove_(&structure);
}

void oc_inuse_(int32_t* drive, char const* label, int32_t* status, int32_t* a, int32_t* b, int32_t labelLength) {
  driveRequest(10, "OC_inuse", drive, label, status, a, b, labelLength);
}
void oc_needring_(int32_t* drive, char const* label, int32_t* status, int32_t* a, int32_t* b, int32_t labelLength) {
  driveRequest(8, "OC_needring", drive, label, status, a, b, labelLength);
}
void oc_putonline_(int32_t* drive, char const* label, int32_t* status, int32_t* a, int32_t* b, int32_t labelLength) {
  driveRequest(7, "OC_putonline", drive, label, status, a, b, labelLength);
}
void oc_remount_(int32_t* drive, char const* label, int32_t* status, int32_t* a, int32_t* b, int32_t labelLength) {
  driveRequest(9, "OC_remount", drive, label, status, a, b, labelLength);
}

void oc_makespace_(int32_t* megabytes, int32_t* list, int32_t* k, char const* area, int32_t* status,
                   int32_t areaLength) {
  char const* module = "OC_makespace";
  // A non-blank area selects the single form. A blank one requires the list form, with list and k
  // naming a text array holding at least one entry. Giving both forms fails the call.
  std::string single = trimmedBoth(FixedText::trimmed(area, areaLength));
  bool listForm = single.empty();
  if (listForm) {
    if (*list == 0 || *k == 0)
      ErFacility::failCall(module, 4, "Either \"specific\" or \"id\" and \"off\" arguments are required.");
    if (ss_getcode_(list, k) != texts)
      ErFacility::failCall(module, 6, "\"id\" and \"off\" do not point to a text(*) entry.");
    if (ss_asize_(list, k) == 0) ErFacility::failCall(module, 5, "No entries in list.");
  } else if (*list != 0) {
    ErFacility::failCall(module, 4, "Either \"specific\" or \"id\" and \"off\" arguments are required.");
  }

  // Fake mode sets status 0 and only prompts. In the list form, a non-blank answer is appended at
  // the position after the last area.
  if (oc_common_.fake != 0) {
    *status = 0;
    char answer[129] = "";
    if (listForm) {
      std::vector<std::string> areas = OcState::textArray(*list, *k);
      std::printf("Make space on:\n");
      for (std::string const& a : areas) std::printf("   %s\n", a.c_str());
      std::fflush(stdout);
      oc_oienterc("additional disk", answer, 128);
      std::string added = trimmedBoth(answer);
      if (!added.empty()) {
        int32_t at = static_cast<int32_t>(areas.size()) + 1;
        ss_putatext_(list, k, &at, added.data(), static_cast<int32_t>(added.size()));
      }
    } else {
      std::printf("Make space on: %s\n", single.c_str());
      std::fflush(stdout);
      oc_oienterc("return when space available", answer, 128);
    }
    return;
  }

  *status = -1;
  std::vector<std::string> areas;
  if (listForm) areas = OcState::textArray(*list, *k);
  int32_t payload = 0, reply = 0;
  SsCodeTable<1> codes({{4, anInteger}, {5, anInteger}, {6, texts}, {7, aText}});
  if (!OcDaemon::ready()) return;
  std::string host = PcState::text(oc_common_.base, OcState::thisHost);
  std::string shown;
  if (listForm) {
    for (std::string& a : areas) a = qualified(a, host);
    // The message names only the first area, adding " or others" when there are several.
    shown = areas.front() + (areas.size() > 1 ? " or others" : "");
  } else {
    shown = qualified(single, host);
  }
  // For example, 500 megabytes on "/scratch" on host h1 gives: Disk space needed 500 Mbytes on
  // h1:/scratch.
  int32_t request = newRequest(13, 8, codes, " Disk space needed" + columns(*megabytes, 4) + " Mbytes on " + shown + ".",
                               payload);
  if (request == 0) return;
  word(payload, 4) = *megabytes;
  // Element 5 starts at 0, and the reply sets it to -1 to refuse.
  word(payload, 5) = 0;
  int32_t element = 6;
  if (listForm) {
    for (size_t i = 0; i < areas.size(); ++i) {
      int32_t at = static_cast<int32_t>(i) + 1;
      ss_putatext_(&payload, &element, &at, areas[i].data(), static_cast<int32_t>(areas[i].size()));
    }
  } else {
    PcState::setText(payload, 7, shown);
  }
  payload = answered(request, reply);
  if (reply == 0) return;
  *status = payload != 0 && word(payload, 5) == -1 ? -1 : 0;
  if (*status == 0 && listForm && payload != 0) {
    std::vector<std::string> given = OcState::textArray(payload, 6);
    int32_t zero = 0;
    // The caller's list is emptied, then refilled with the areas the reply gives. Each entry loses
    // everything up to its first colon, so "h1:/scratch" becomes "/scratch".
    ss_alloc_(list, k, &zero);
    for (size_t i = 0; i < given.size(); ++i) {
      size_t colon = given[i].find(':');
      std::string entry = colon == std::string::npos ? given[i] : given[i].substr(colon + 1);
      int32_t at = static_cast<int32_t>(i) + 1;
      ss_putatext_(list, k, &at, entry.data(), static_cast<int32_t>(entry.size()));
    }
  }
  ss_remove_(&reply);
}

}  // extern "C"
