#include "stores/offload/KelvoConversion.h"

#include "utility/Message.h"

namespace {

struct CodeAndType {
  int code;
  DataType type;
};

// Both directions read this table; the first entry of a code names the type
// it reads as.
constexpr CodeAndType codes[] = {
    {1, hINT32}, {2, hFLOAT32}, {3, hFLOAT64}, {4, hSTRING}, {4, hCHAR8}, {69, hINT64},
};

}  // namespace

DataType KelvoConversion::FTToHesk(int code) {
  for (CodeAndType const& c : codes)
    if (c.code == code) return c.type;
  Message::fatal("KelvoConversion:FTToHesk()", 0, "Unexpected FT format:%d", code);
}

int KelvoConversion::heskToFT(DataType type) {
  for (CodeAndType const& c : codes)
    if (c.type == type) return c.code;
  Message::fatal("KelvoConversion:heskToFT()", 0, "Unexpected DataType :%s", hUtl::dataTypeName(type).c_str());
}
