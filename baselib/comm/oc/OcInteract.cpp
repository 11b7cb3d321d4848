// The operator's menu, through the daemon or on the terminal.
#include "baselib/comm/oc/OcInteract.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/OcDriveRange.h"
#include "baselib/comm/oc/OcState.h"
#include "baselib/comm/oc/OcTerminal.h"
#include "baselib/comm/pc/PcState.h"
#include "utility/AsciiCase.h"

namespace {

constexpr int32_t anInteger = SsCode::FT_INT, aText = SsCode::FT_TEXTA, owned = SsCode::FT_STRUCT,
                  texts = SsCode::FT_TEXTPA, structures = SsCode::FT_STRUCTA;
// 22 is the request type, 11 the PC code it is sent with, and 16 the choice value meaning one of
// the caller's own selections rather than a predefined option bit.
constexpr int32_t interaction = 22, requestCode = 11, callerOption = 16;
constexpr int32_t removeTape = 8;
// These are the element numbers of the payload structure that menuRequest defines and
// oc_oiinteract_ fills in.
enum Payload : int32_t { scopeBits = 4, briefText = 5, lines = 6, selections = 7, choiceWord = 8, replyList = 9 };

int32_t& word(int32_t id, int32_t k) { return PcState::word(id, k); }

void line(std::string const& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

// menuRequest stores the payload id in the request's payload word, so it can be found again in the
// daemon's reply or the fake request.
int32_t payloadOf(int32_t request) { return word(request, OcState::payload); }

// Selection k (from 1) of the payload: mnemonic and text.
std::string selection(int32_t payload, int32_t k, int32_t element) {
  int32_t list = selections;
  int32_t entry = ss_getnth_(&payload, &list, &k);
  return PcState::text(entry, element);
}

// This is the reply list handed back to the caller: one integer, either the caller's option number
// or the drive.
int32_t integerList(int32_t value) {
  int32_t format = 1;
  int32_t list = ir_new_(&format);
  ir_puti_(&list, &value);
  return list;
}

void setRequestText(int32_t request, std::string const& text) { PcState::setText(request, OcState::requestText, text); }

// Every failed check ends the call through ErFacility::failCall with code 3 under OC_interact
// instead of returning.
void checkArguments(int32_t scope, std::string const& brief, int32_t idmessage, int32_t offmessage, int32_t n,
                    char const* mnemonics, char const* options, int32_t mnemonicLength) {
  char const* module = "OC_interact";
  int32_t types = scope & OcTapeType::mask;
  // With the remove-tape bit 8, exactly one tape-type bit is needed, because oc_oigetmore_ later
  // asks oc_driverange_ for that type's drives. Without bit 8, no tape-type bit may be set. For
  // example, 8 + 64 passes, while 8 alone or 64 alone fails.
  if ((scope & removeTape) != 0) {
    if ((types & (types - 1)) != 0) ErFacility::failCall(module, 3, "Only one bitflag for tape type may be set.");
    if (types == 0) ErFacility::failCall(module, 3, "Must set one bitflag for tape type.");
  } else if (types != 0) {
    ErFacility::failCall(module, 3, "Bitflags for tape type must not be set if OC_TAPEREMOUNT is not set");
  }
  // The brief arrives trimmed, so it needs at least four non-blank-bounded characters.
  if (brief.size() <= 3) ErFacility::failCall(module, 3, "Inadequate data in argument \"brief\"");
  if (idmessage == 0 || offmessage == 0)
    ErFacility::failCall(module, 3, "Arguments \"idmessage\" and \"offmessage\" must not be zero.");
  if (n == 0 && scope == 0)
    ErFacility::failCall(module, 3, "If argument \"n\" is zero, then argument \"scope\" must not be zero.");
  // A negative n skips the array checks just as zero does.
  if (n <= 0) return;
  if (mnemonics[0] == '\0' || options[0] == '\0')
    ErFacility::failCall(module, 3, "Arrays mresp() and moption() must be initialized with data.");
  for (int32_t i = 0; i < n; ++i) {
    std::string mnemonic = FixedText::trimmed(mnemonics + i * mnemonicLength, mnemonicLength);
    if (mnemonic.empty()) ErFacility::failCall(module, 3, "Response \"mresp\" array cannot have blank entries.");
  }
  // A caller mnemonic, lowered, may not equal the two-character mnemonic of any predefined option
  // the scope enables; otherwise it could not be told apart at the prompt.
  for (int32_t i = 0; i < n; ++i) {
    std::string mnemonic = AsciiCase::lowered(FixedText::trimmed(mnemonics + i * mnemonicLength, mnemonicLength));
    for (int k = 0; k < 3; ++k) {
      if ((scope & oc_common_.optionBits[k]) != 0 && mnemonic == std::string(oc_common_.mnemonics[k], 2))
        ErFacility::failCall(module, 3,
                             "Input mnemonic \"%s\" matches a mnemonic in one of your predefined options.",
                             FixedText::trimmed(mnemonics + i * mnemonicLength, mnemonicLength).c_str());
    }
  }
}

// The request of type 22 with its payload under parent.
int32_t menuRequest(int32_t parent, int32_t scope, std::string const& brief, int32_t idmessage, int32_t offmessage,
                    int32_t n, char const* mnemonics, char const* options, int32_t mnemonicLength,
                    int32_t optionLength) {
  int32_t type = interaction;
  int32_t request = oc_req_(&parent, &type);
  int32_t length = 10;
  SsCodeTable<2> codes({{scopeBits, anInteger}, {briefText, aText}, {lines, texts}, {selections, structures},
                        {choiceWord, anInteger}, {replyList, owned}});
  // The payload is linked into the request's payload word right away, so payloadOf works on this
  // request and on the reply built from it.
  int32_t payload = ss_define_(&request, &length, codes.words);
  word(request, OcState::payload) = payload;
  word(payload, scopeBits) = scope;
  // One leading blank is ensured, so "Choose now" is stored as " Choose now".
  PcState::setText(payload, briefText, brief[0] == ' ' ? brief : " " + brief);
  int32_t target = lines, i = 0;
  for (std::string const& value : OcState::textArray(idmessage, offmessage)) {
    ++i;
    ss_putatext_(&payload, &target, &i, value.data(), static_cast<int32_t>(value.size()));
  }
  // Only the first two characters of each mnemonic are kept and lowered. The option text is cut to
  // 72 characters before trimming.
  for (int32_t i = 1; i <= n; ++i) {
    int32_t list = selections, size = 7;
    SsCodeTable<1> selectionCodes({{4, aText}, {5, aText}, {6, anInteger}});
    int32_t entry = ss_defnth_(&payload, &list, &i, &size, selectionCodes.words);
    std::string mnemonic = AsciiCase::lowered(std::string(mnemonics + (i - 1) * mnemonicLength,
                                               static_cast<size_t>(mnemonicLength < 2 ? mnemonicLength : 2)));
    PcState::setText(entry, 4, mnemonic);
    int32_t cut = optionLength < 72 ? optionLength : 72;
    PcState::setText(entry, 5, FixedText::trimmed(options + (i - 1) * optionLength, cut));
  }
  // The brief is appended to whatever request text oc_req_ left.
  std::string text = PcState::text(request, OcState::requestText);
  setRequestText(request, text + brief);
  return request;
}

}  // namespace

extern "C" {

// Choice and reply are zeroed after the checks, so an unreachable daemon returns 0 and 0.
void oc_interact_(int32_t* scope, char const* brief, int32_t* idmessage, int32_t* offmessage, int32_t* n,
                  char const* mnemonics, char const* options, int32_t* choice, int32_t* reply, int32_t briefLength,
                  int32_t mnemonicLength, int32_t optionLength) {
  std::string text = FixedText::trimmed(brief, briefLength);
  checkArguments(*scope, text, *idmessage, *offmessage, *n, mnemonics, options, mnemonicLength);
  *choice = 0;
  *reply = 0;
  bool fake = oc_common_.fake != 0;
  if (!fake && !OcDaemon::ready()) return;
  // In fake mode the request lives under a fresh root and is answered in place on the terminal, so
  // answer is the request itself. Otherwise exchange returns the daemon's reply structure, or 0.
  int32_t parent = fake ? ss_init_() : oc_common_.base;
  int32_t request = menuRequest(parent, *scope, text, *idmessage, *offmessage, *n, mnemonics, options,
                                mnemonicLength, optionLength);
  // The holder adopts the reply list, so the list outlives the removal of answer at the end.
  int32_t holder = fake ? ss_init_() : oc_common_.process;
  int32_t answer = request;
  if (fake) {
    oc_oiinteract_(&request);
  } else {
    answer = OcDaemon::exchange(request, requestCode);
    if (answer == 0) return;
  }
  int32_t payload = payloadOf(answer);
  if (payload != 0) {
    *choice = word(payload, choiceWord);
    int32_t list = word(payload, replyList);
    if (list != 0) {
      // The word is cleared and the list re-parented before answer is removed, so the caller keeps
      // the list.
      word(payload, replyList) = 0;
      ss_adopt_(&list, &holder);
      *reply = list;
    }
  }
  // Only a kept choice is echoed, together with the request text that oc_oigetmore_ set.
  if (fake && *choice != 0) line(" Response - \"" + PcState::text(answer, OcState::requestText) + "\"");
  ss_remove_(&answer);
}

// The message lines are printed, then the caller's selections, then each predefined option the
// scope enables, in reverse index order. The prompt repeats until "mm", an empty answer or a known
// mnemonic.
void oc_oiinteract_(int32_t* request) {
  int32_t payload = payloadOf(*request);
  int32_t scope = word(payload, scopeBits);
  std::vector<int> offered;
  for (int k = 0; k < 3; ++k)
    if ((scope & oc_common_.optionBits[k]) != 0) offered.push_back(k);
  int32_t element = selections;
  int32_t n = ss_asize_(&payload, &element);
  std::vector<std::string> mnemonics;
  line("");
  for (std::string const& text : OcState::textArray(payload, lines)) line(" " + text);
  line("");
  line(" Choose from: ");
  line("  mm. Return to main menu.");
  for (int32_t i = 1; i <= n; ++i) {
    mnemonics.push_back(selection(payload, i, 4));
    line("  " + mnemonics.back() + ". " + selection(payload, i, 5));
  }
  for (auto k = offered.rbegin(); k != offered.rend(); ++k)
    line("  " + std::string(oc_common_.mnemonics[*k], 2) + ". " +
         FixedText::trimmed(oc_common_.optionTexts[*k], sizeof oc_common_.optionTexts[*k]));

  int32_t choice = 0, option = 0;
  for (;;) {
    char answer[3] = "mm";
    oc_oienterc(" option", answer, 2);
    std::string picked = AsciiCase::lowered(answer);
    // Returning to the main menu leaves choice 0, so no further question is asked.
    if (picked.empty() || picked == "mm") break;
    bool known = false;
    // Predefined options are matched first, with the choice taken from their option bit. A caller
    // selection is tried only when none matched, giving choice 16 and its number.
    for (int k : offered) {
      if (picked == std::string(oc_common_.mnemonics[k], 2)) {
        choice = oc_common_.optionBits[k];
        known = true;
      }
    }
    for (int32_t i = 1; i <= n && !known; ++i) {
      if (picked == mnemonics[static_cast<size_t>(i - 1)]) {
        choice = callerOption;
        option = i;
        known = true;
      }
    }
    if (known) break;
    oc_oibeep_();
    line(" Bad option [" + picked + "]");
  }
  // oc_oigetmore_ may reset choice to 0, for a declined abort or no drive. Therefore the choice is
  // stored only after that call.
  int32_t reply = choice != 0 ? oc_oigetmore_(&choice, &option, request) : 0;
  word(payload, choiceWord) = choice;
  if (reply != 0) {
    ss_adopt_(&reply, &payload);
    word(payload, replyList) = reply;
  }
}

// Each choice sets the request text and returns a reply list or 0. Choice is cleared when the
// operator backs out.
int32_t oc_oigetmore_(int32_t* choice, int32_t* option, int32_t* request) {
  int32_t payload = payloadOf(*request);
  switch (*choice) {
    case callerOption: {
      std::string text = selection(payload, *option, 5);
      // The echoed selection text is limited to 80 characters.
      setRequestText(*request, " Interact - " + text.substr(0, 80));
      return integerList(*option);
    }
    // Choice 4 aborts the process only when oc_oicheckab_ confirms it.
    case 4:
      if (oc_oicheckab_() != 0) {
        setRequestText(*request, " Interact - Abort the process.");
      } else {
        *choice = 0;
      }
      return 0;
    // Choice 256 asks until "y" or "n" is given. The loop is left only by one of the two returns.
    case 256:
      for (;;) {
        oc_oibeep_();
        std::printf(" Do you really want to abort this tape. [y] : ");
        std::fflush(stdout);
        char answer[2] = "y";
        oc_oienterc("", answer, 1);
        std::string picked = AsciiCase::lowered(answer);
        if (picked == "y") {
          setRequestText(*request, " Interact - Abort the tape.");
          return 0;
        }
        if (picked == "n") {
          *choice = 0;
          return 0;
        }
        line(" Reply either \"y\" or \"n\".");
      }
    case removeTape: {
      int32_t scope = word(payload, scopeBits), lowest = 0, highest = 0, drive = -1;
      oc_driverange_(&scope, &lowest, &highest);
      // Drive starts at -1, which is taken to mean that no drive was picked.
      oc_oigetdrive_(&drive, &lowest, &highest);
      if (drive == -1) {
        *choice = 0;
        return 0;
      }
      char digits[8];
      // %3d pads to width three, so drive 5 gives "mt:  5".
      std::snprintf(digits, sizeof digits, "%3d", static_cast<int>(drive));
      setRequestText(*request, std::string(" Interact - Remount tape on mt:") + digits);
      return integerList(drive);
    }
    // Any choice other than 16, 4, 256 or 8 fails the call.
    default:
      ErFacility::failCall("OC_oigetmore", 3, "Unknown bitflag.");
  }
}

}  // extern "C"
