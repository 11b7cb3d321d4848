// Feeds arbitrary bytes to the reading of structure files, which come from
// disk and other machines. The first byte chooses the form: bit 0 the 64-bit
// workspace with 8-byte words, bit 1 the 4-byte layout read into the 64-bit
// workspace, bit 2 read-all mode (deferred members are read at once);
// without bit 2 the file is updated: imported, written again as a new
// version (which reads the deferred members then) and committed. The rest
// is the file. A tree that is read is removed again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "baselib/base/SsFile.h"
#include "baselib/base/SsStructure.h"
#include "fuzz/FuzzFiles.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

namespace {

template <typename Word, typename Attach, typename Import, typename Export, typename Commit, typename Remove>
void readFile(std::string const& name, Word parent, bool readAll, Attach attach, Import import, Export write,
              Commit commit, Remove remove) {
  int32_t options = readAll ? 8 : 4;
  Word attachment = attach(&parent, &options, name.data(), static_cast<int32_t>(name.size()));
  if (attachment == 0) return;
  Word tree = 0;
  try {
    tree = import(&parent, &attachment);
    if (!readAll) write(&tree, &attachment);
  } catch (UtlExcept const&) {
    remove(&tree);
    commit(&attachment);
    throw;
  }
  commit(&attachment);
  remove(&tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  // Fatal reports raise UtlExcept without printing; notices vanish.
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  if (size < 1) return 0;
  bool wide = (data[0] & 1) != 0, narrowLayout = (data[0] & 2) != 0, readAll = (data[0] & 4) != 0;
  std::string name = FuzzFiles::instance().write("input.ss", data + 1, size - 1);
  try {
    if (narrowLayout)
      readFile<int64_t>(name, s8_init_(), true, s8_attach_, s8_import32_, s8_export_, s8_commit_, s8_remove_);
    else if (wide)
      readFile<int64_t>(name, s8_init_(), readAll, s8_attach_, s8_import_, s8_export_, s8_commit_, s8_remove_);
    else
      readFile<int32_t>(name, ss_init_(), readAll, ss_attach_, ss_import_, ss_export_, ss_commit_, ss_remove_);
  } catch (UtlExcept const&) {
  }
  return 0;
}
