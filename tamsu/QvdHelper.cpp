/*
 * Frees what the Qvd client allocates: a string array with its strings, and a base-information
 * tree walked by its counts.
 */
#include "tamsu/QvdHelper.h"

#include <cstdlib>

#include "tamsu/QvdBaseGetInfo.h"

void QvdHelper::free(int n, char** names) {
  for (int i = 0; i < n && names != nullptr; ++i) std::free(names[i]);
  std::free(names);
}

void QvdHelper::free(_S_geninfo* info) {
  if (info == nullptr) return;
  _S_vr* dataset = info->first;
  // Each loop stops at its count or at a null pointer. next is read only while another element is
  // counted, so a stray pointer after the last element is never followed.
  for (int d = 0; d < info->count && dataset != nullptr; ++d) {
    _S_tab* table = dataset->first;
    for (int t = 0; t < dataset->nTables && table != nullptr; ++t) {
      _S_att* attribute = table->first;
      for (int a = 0; a < table->nAttributes && attribute != nullptr; ++a) {
        _S_att* const next = a + 1 < table->nAttributes ? attribute->next : nullptr;
        std::free(attribute);
        attribute = next;
      }
      _S_tab* const next = t + 1 < dataset->nTables ? table->next : nullptr;
      std::free(table);
      table = next;
    }
    _S_vr* const next = d + 1 < info->count ? dataset->next : nullptr;
    std::free(dataset);
    dataset = next;
  }
  // Resetting the root makes a second free of it do nothing.
  info->count = 0;
  info->first = nullptr;
}
