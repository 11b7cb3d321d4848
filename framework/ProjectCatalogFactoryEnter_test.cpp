// The interactive catalog entry, answered on a scripted standard input: the
// defaults from the user's default project, the Qvd server question with
// its "-l" listing, and the catalog made from the answers.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "baselib/base/testing/ConsoleChild.h"
#include "framework/ProjectCatalogFactory.h"
#include "framework/testing/ProjectFactoryDoubles.h"
#include "utility/testing/TestSupport.h"

namespace {

using namespace ProjectFactoryDoubles;

using CatalogEntry = FactoryFixture;

// The console of enter(type, server, host), then a line with the catalog
// made ("maker|type|host|server") and the makers called.
consoletest::Result enterWith(std::string const& input, ProjectType::PROJECT_TYPE type, char const* server,
                              char const* host) {
  // runConsole feeds input as standard input. The result's status must be a zero exit, and its
  // output is everything written, compared whole or by search.
  return consoletest::runConsole(input, [=] {
    hHandle<ProjectCatalog> c = ProjectCatalogFactory::enter(type, server, host);
    // The prompts end without a line end, so the "\n=" starts the summary line. The type is
    // printed as its number (1 Kelvo, 2 Rulm, 8 Tamsu in these tests).
    std::cout << "\n=" << makerOf(c) << "|" << c->getProjectType() << "|" << c->getHost().c_str() << "|"
              << c->getServer().c_str();
    // One line per maker called, as the fixture recorded it.
    for (std::string const& call : calls()) std::cout << "\n" << call;
  });
}

// Answers: a blank line takes the offered Tamsu type, "-l" lists, a blank line takes the offered
// server "qdef", then the host 127.0.0.1.
TEST_F(CatalogEntry, TheQvdQuestionListsTheServersOnDashL) {
  defaultTamServer() = "qdef";
  // The blank name prints nothing in the listing.
  tamServers() = {"alpha", "", "b", "c", "d", "e", "a-very-long-server-name"};
  consoletest::Result r = enterWith("\n-l\n\n127.0.0.1\n", ProjectType::TAM, "", "");
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0)) << r.output;
  // Names are right-aligned in 15-character fields, and a longer name is written with no padding.
  // Together with the five-name listing of the next test, this text fixes where a row breaks.
  std::string const list = std::string(10, ' ') + "alpha" + std::string(14, ' ') + "b" + std::string(14, ' ') + "c" +
                           std::string(14, ' ') + "d\n" + std::string(14, ' ') + "e" + "a-very-long-server-name\n";
  EXPECT_EQ(r.output,
            "Enter type of project Kelvo, Rulm, Tam [tamsu] : "
            "Enter QVD centre name [-l for list] [qdef] : " +
                list +
                "Enter QVD centre name [-l for list] [qdef] : "
                "Enter data host name [" +
                self() +
                "] : \n"
                "=tamsu|8|127.0.0.1|qdef\n"
                "tamsu catalog 127.0.0.1|qdef");
}

TEST_F(CatalogEntry, ListingsOfFiveAndOfNone) {
  defaultTamServer() = "qdef";
  tamServers() = {"1", "2", "3", "4", "5"};
  // The Kelvo argument is overridden by the answer "t". The Tamsu question then offers "qdef" from
  // the fixture, the five names share one row, "mine" is the server and a blank line takes the
  // host argument.
  consoletest::Result five = enterWith("t\n-l\nmine\n\n", ProjectType::KELVO, "", "h.invalid");
  EXPECT_TRUE(consoletest::exitedWith(five.status, 0)) << five.output;
  EXPECT_NE(five.output.find("[qdef] :               1              2              3              4              5\n"
                             "Enter QVD centre name [-l for list] [qdef] : Enter data host name [h.invalid] : \n"
                             "=tamsu|8|h.invalid|mine"),
            std::string::npos)
      << five.output;

  tamServers().clear();
  // The first question offers the server argument "given". After "-l" lists nothing, the question
  // is asked again offering "qdef", and "-L" is taken as a server name.
  consoletest::Result none = enterWith("\n-l\n-L\n\n", ProjectType::TAM, "given", "h.invalid");
  EXPECT_TRUE(consoletest::exitedWith(none.status, 0)) << none.output;
  EXPECT_NE(none.output.find("[given] : Enter QVD centre name [-l for list] [qdef] : Enter data host name"),
            std::string::npos)
      << none.output;
  EXPECT_NE(none.output.find("=tamsu|8|h.invalid|-L"), std::string::npos) << none.output;  // only "-l" lists
}

TEST_F(CatalogEntry, TheUsersDefaultProjectOffersItsServerAndHost) {
  // The default project's type, server and host replace the arguments as the offered defaults. A
  // Rulm request with a server gets the client catalog, recorded as server, type and host.
  defaultProjectText() = "rulm:rsrv:localhost:proj";
  consoletest::Result r = enterWith("\n\n\n", ProjectType::KELVO, "argserver", "arghost");
  EXPECT_TRUE(consoletest::exitedWith(r.status, 0)) << r.output;
  EXPECT_EQ(r.output,
            "Enter type of project Kelvo, Rulm, Tam [rulm] : "
            "Enter server name [rsrv] : "
            "Enter data host name [localhost] : \n"
            "=client|2|localhost|rsrv\n"
            "client catalog rsrv|2|localhost");
}

TEST_F(CatalogEntry, WithoutADefaultProjectTheArgumentsAreOffered) {
  // Kelvo asks no server question, and the server argument is dropped, so the catalog's server is
  // blank.
  consoletest::Result kelvo = enterWith("\n\n", ProjectType::KELVO, "ignored", "127.0.0.1");
  EXPECT_TRUE(consoletest::exitedWith(kelvo.status, 0)) << kelvo.output;
  EXPECT_EQ(kelvo.output,
            "Enter type of project Kelvo, Rulm, Tam [kelvo] : "
            "Enter data host name [127.0.0.1] : \n"
            "=client|1|127.0.0.1|\n"
            "client catalog 127.0.0.1|1|");

  // No type anywhere: the in-process type; a blank Rulm server is this host.
  consoletest::Result rulm = enterWith("r\n\n127.0.0.1\n", ProjectType::NOTYPE, "", "");
  EXPECT_TRUE(consoletest::exitedWith(rulm.status, 0)) << rulm.output;
  // Fifty characters: the whole first prompt and the first letter of the next, so the type
  // question is asked first.
  EXPECT_EQ(rulm.output.substr(0, 50), "Enter type of project Kelvo, Rulm, Tam [tamsu] : E");
  EXPECT_NE(rulm.output.find("Enter server name [" + self() + "] : Enter data host name [" + self() + "] : "),
            std::string::npos)
      << rulm.output;
  EXPECT_NE(rulm.output.find("=client|2|127.0.0.1|" + self()), std::string::npos) << rulm.output;
}

}  // namespace
