// Feeds arbitrary bytes, as a SEG-Y format file (".syf"), to the trace-header
// layout that reads it (with a fixed binary header, attribute definitions
// and Rulm translations). A load either succeeds or is refused with
// UtlExcept; after a successful one every listed attribute must answer its
// offset (within the range a position can give) and one of the three
// stored types, and TRACE and CMP must be listed.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFiles.h"
#include "model/Attribute.h"
#include "model/AttributeHelper.h"
#include "stores/trace/SegyBinaryHeader.h"
#include "stores/trace/SegyFormatFile.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::check;

namespace {

char const* const definitions =
    "TRACE HFLOAT32 vector\nCMP HINT32 1\nSEGY.REEL.COUNT HINT32 1\nCMP.X HFLOAT64 1\nCMP.Y HFLOAT64 1\n"
    "SHOT.RW.X HFLOAT64 1\nSHOT.RW.Y HFLOAT64 1\nMID.X HFLOAT64 1\nMID.Y HFLOAT64 1\nCMP.MEAN.X HFLOAT64 1\n"
    "CMP.MEAN.Y HFLOAT64 1\nRCVR.RW.X HFLOAT64 1\nRCVR.RW.Y HFLOAT64 1\nOFFSET HFLOAT32 1\nINLINE HINT32 1\n"
    "STATIC HINT16 1\nCHANNEL HINT32 1\n";

char const* const translations =
    "OFFSET Hesk(float32()) Local(int32()) OFFS HINT32 1\n"
    "INLINE Hesk(int32()) Local(int32()) ILINE HINT32 1\n"
    "STATIC Hesk(null()) Local(null()) STAT HINT16 1\n"
    "CMP Hesk(int32()) Local(int32()) CDP HINT32 1\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  static std::string const path = [] {
    FuzzFiles::instance().writeSystemFile("AttributeDefTable4.txt", definitions);
    FuzzFiles::instance().writeSystemFile("RulmAttributeTranslations3.txt", translations);
    std::string file = FuzzFiles::instance().write("layout.syf", "");
    return file.substr(0, file.size() - 4);
  }();
  FuzzFiles::instance().write("layout.syf", data, size);

  char header[400] = {};
  header[20] = 0x01;  // 500 samples of 4 milliseconds, IEEE, big-endian
  header[21] = static_cast<char>(0xF4);
  header[16] = 0x0F;
  header[17] = static_cast<char>(0xA0);
  header[25] = 5;
  SegyFormatFile layout;
  layout.setBinaryHeader(hHandle<SegyBinaryHeader>(new SegyBinaryHeader(static_cast<char const*>(header))));
  try {
    check(layout.loadFormat(path.c_str()));
  } catch (UtlExcept const&) {
    return 0;
  }
  std::list<Attribute> attributes = layout.getAttributeList();
  check(Capi::has(attributes, hUCString("TRACE")) && Capi::has(attributes, hUCString("CMP")));
  for (Attribute const& a : attributes) {
    int const offset = layout.getAttributeOffset(a.getName());
    check(offset >= 0);
    DataType const type = layout.getSegyType(a.getName());
    check(type == hINT16 || type == hINT32 || type == hFLOAT32);
  }
  return 0;
}
