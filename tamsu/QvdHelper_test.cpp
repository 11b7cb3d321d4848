#include "tamsu/QvdHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tamsu/QvdBaseGetInfo.h"
#include "tamsu/testing/BaseInfoBuffer.h"

namespace {

// The sanitizers' leak check and double-free check do the verifying.
TEST(QvdHelper, FreesTheNamesAndTheArray) {
  char** names = static_cast<char**>(std::calloc(2, sizeof(char*)));
  names[0] = static_cast<char*>(std::calloc(80, 1));
  names[1] = static_cast<char*>(std::calloc(80, 1));
  std::strcpy(names[0], "alpha");
  QvdHelper::free(2, names);

  char** empty = static_cast<char**>(std::calloc(1, sizeof(char*)));
  QvdHelper::free(0, empty);
  QvdHelper::free(-1, static_cast<char**>(std::calloc(1, sizeof(char*))));
  QvdHelper::free(0, nullptr);
}

// The walk goes by the counts: a stray next pointer at the end of a chain is never followed.
TEST(QvdHelper, FreesTheBaseInformationByTheCounts) {
  BaseInfoBuffer b;
  b.dataset("SEIS", "v", "i", "2")
      .table("2D", "1", "i", "0", "2")
      .attribute("CDP")
      .attribute("SP")
      .table("3D", "1", "i", "0", "0")
      .dataset("HZ", "v", "i", "0");
  _S_geninfo info{};
  ASSERT_EQ(QvdBaseGetInfoRead(b.data(), b.size(), &info, nullptr), 0);
  ASSERT_EQ(info.count, 2);
  _S_vr* const last = info.first->next;
  _S_tab* const lastTable = info.first->first->next;
  _S_att* const lastAttribute = info.first->first->first->next;
  last->next = reinterpret_cast<_S_vr*>(last);
  lastTable->next = reinterpret_cast<_S_tab*>(last);
  lastAttribute->next = reinterpret_cast<_S_att*>(last);
  QvdHelper::free(&info);
  EXPECT_EQ(info.count, 0);
  EXPECT_EQ(info.first, nullptr);
  // An empty root, and no root, are left alone.
  QvdHelper::free(&info);
  QvdHelper::free(static_cast<_S_geninfo*>(nullptr));
}

}  // namespace
