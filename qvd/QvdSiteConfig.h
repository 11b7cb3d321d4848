#ifndef QVD_QVDSITECONFIG_H
#define QVD_QVDSITECONFIG_H

#include <string>
#include <vector>

// The site configuration of a Qvd server folder, "QvdSite.cfg": the
// projects the server offers, one entry a line, each a project name, '@'
// and the name of the site that holds it ("line12@oslo"; an entry without
// '@' names a project alone). The order of the lines is the server's order,
// which the site listing keeps. Blanks around an entry, empty lines and
// lines starting with '#' are ignored; a missing file offers no project.
//
//   QvdSiteConfig config;
//   std::string why;
//   QvdSiteConfig::load(root + "/QvdSite.cfg", config, why);
class QvdSiteConfig {
 public:
  static constexpr char const* fileName = "QvdSite.cfg";

  // The entries of text (the file form above).
  static QvdSiteConfig parse(std::string const& text);
  // Reads path; a missing file gives an empty configuration. False with why
  // set when the file exists but cannot be read.
  static bool load(std::string const& path, QvdSiteConfig& config, std::string& why);
  // The file form: one entry a line.
  std::string text() const;
  bool save(std::string const& path, std::string& why) const;

  // The project part of an entry (the text before its first '@').
  static std::string projectOf(std::string const& entry);
  // The site of the first entry of project; empty when there is none or it names no site.
  std::string siteOf(std::string const& project) const;

  std::vector<std::string> entries;
};

#endif
