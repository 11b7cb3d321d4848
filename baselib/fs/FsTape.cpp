// The answer of the tape branches until tapes are served.
#include "baselib/fs/FsTape.h"

#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRoot.h"

namespace FsTape {

void unavailable(char const* routine, int32_t ident, int32_t& status) {
  std::string const text = "Tapes are not available.";
  status |= Fs::FS_BADPARAM;
  if (FsIdent* i = FsIdent::find(ident))
    i->setError(text);
  else
    FsRoot::get().errorText = text;
  ErFacility::error(routine, 0, "%s", text.c_str());
}

}  // namespace FsTape
