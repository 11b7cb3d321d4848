// Feeds arbitrary text, as the user's default-project and recent-project
// lines and as store names, to the readers of project and store
// descriptions and to the store-name check. A description read from text
// must print and resolve its store without following its address: an
// address that nobody registered gives an empty store handle.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/ProjectDescription.h"
#include "fuzz/FuzzCheck.h"
#include "naming/StoreDescription.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::check;
using fuzzing::attempt;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  std::string const bytes(reinterpret_cast<char const*>(data), size);
  hString const text(bytes.c_str());  // a line holds no NUL

  hString message("x");
  bool const valid = StoreDescription::validateStoreName(text, message);
  check(valid == (message.length() == 0));  // a refusal always says why

  attempt([&] {
    ProjectDescription const project(text);
    hString const printed = project.toString();
    attempt([&] { ProjectDescription again(printed); });
  });
  attempt([&] {
    StoreDescription const store(text);
    store.toString();
    store.getTitle();
    hLCString name;
    check(store.getAddressAndName(name).isEmpty());
    hString ignored;
    store.isValid(ignored);
    attempt([&] { StoreDescription again(store.toString()); });
  });
  return 0;
}
