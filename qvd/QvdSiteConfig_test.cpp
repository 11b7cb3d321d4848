/*
 * Checks parsing of the site configuration's file form, and loading and saving it in a temporary
 * release tree.
 */
#include "qvd/QvdSiteConfig.h"

#include <gtest/gtest.h>

#include <fstream>

#include "qvd/testing/QvdReleaseTree.h"

namespace {

TEST(QvdSiteConfig, EntriesInFileOrder) {
  QvdSiteConfig const config =
      QvdSiteConfig::parse("# projects\nzeta@oslo\r\n\n  alpha@bergen  \nalpha@oslo\nsolo\n\t#not\n");
  EXPECT_EQ(config.entries, (std::vector<std::string>{"zeta@oslo", "alpha@bergen", "alpha@oslo", "solo"}));
  EXPECT_EQ(config.siteOf("alpha"), "bergen");
  EXPECT_EQ(config.siteOf("solo"), "");
  EXPECT_EQ(config.siteOf("none"), "");
  EXPECT_EQ(QvdSiteConfig::projectOf("a@b@c"), "a");
  // text() and parse() give back the same entries.
  EXPECT_EQ(QvdSiteConfig::parse(config.text()).entries, config.entries);
}

TEST(QvdSiteConfig, MissingFileOffersNothing) {
  QvdReleaseTree tree;
  QvdSiteConfig config;
  config.entries = {"x"};
  std::string why;
  // The entry set beforehand must be gone after loading a missing file.
  EXPECT_TRUE(QvdSiteConfig::load(tree.release() + "none.cfg", config, why));
  EXPECT_TRUE(config.entries.empty());
  ASSERT_TRUE(QvdSiteConfig::parse("a@s\nb\n").save(tree.release() + "s.cfg", why));
  ASSERT_TRUE(QvdSiteConfig::load(tree.release() + "s.cfg", config, why));
  EXPECT_EQ(config.entries, (std::vector<std::string>{"a@s", "b"}));
  EXPECT_FALSE(QvdSiteConfig::load(tree.release(), config, why));  // a folder cannot be read
}

}  // namespace
