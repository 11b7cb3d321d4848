/*
 * Tests how COB objects register with a COBPortal. A root gets its ID once setPortal is called, a
 * child built with a parent registers during construction, and IDs rise from 1 in creation order.
 * Most tests start a portal through the fixture and keep the objects in an inner block so that
 * their destructors run. They then compare the filtered finalLog with the expected create,
 * request, destroy and shutdown entries. Fatal errors are caught as text through fatalOf, and
 * messages is cleared wherever a test leaves logged errors behind.
 */
#include "client/COB.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/COBPortal.h"
#include "client/testing/PortalTestSupport.h"

namespace {

using namespace portaltest;
using ::testing::ElementsAre;

class COBTest : public PortalTest {
 protected:
  // A portal to a stand-in on this host.
  hHandle<COBPortal> startPortal() {
    hString host = hUtl::gethostname();
    hString command = commandLine();
    // Whatever the portal constructor prints to stdout is captured and dropped, so it stays out of
    // the test output.
    testing::internal::CaptureStdout();
    hHandle<COBPortal> portal(new COBPortal(&host, &command));
    testing::internal::GetCapturedStdout();
    return portal;
  }
};

TEST_F(COBTest, TreeOfClientObjectsGetsAscendingPortalIDsWithTheirParents) {
  {
    // The portal and objects live in this block so their destructors run, in reverse order, before
    // finalLog is read: destroy 3, 2, 1, then shutdown.
    hHandle<COBPortal> portal = startPortal();
    TestCOB catalog("ProjectCatalog", nullptr);
    // A root made without a parent has ID 0 until setPortal registers it.
    EXPECT_EQ(catalog.getID(), 0);
    catalog.setPortal(portal);
    TestCOB project("Project", &catalog);
    TestCOB set("AttributeSet", &project);
    // IDs follow registration order: the catalog gets 1 at setPortal, and the project and set get
    // 2 and 3 as they are constructed. Each create log entry ends with the parent's ID, which is 0
    // for the root.
    EXPECT_EQ(catalog.getID(), 1);
    EXPECT_EQ(project.getID(), 2);
    EXPECT_EQ(set.getID(), 3);
    EXPECT_EQ(set.getPortal(), portal);
    EXPECT_EQ(set.getTOBParent(), &project);
    EXPECT_TRUE(set.serverLost());
    // Every object's requests carry its own PortalID.
    Packer message(100);
    // The log entry "request 3 5" pairs the sender's ID 3 with the 5 filled here; the plain send
    // from the catalog gives "request 1 6".
    fill(message, 5);
    ASSERT_EQ(set.sendAndReceive(message), CommChan::OK);
    message.discard();
    Packer plain(100);
    fill(plain, 6);
    ASSERT_EQ(catalog.send(plain), CommChan::OK);
  }
  // Entries starting with "start" and "send" are filtered out, so only creations, requests,
  // destructions and the shutdown are compared.
  EXPECT_THAT(without(finalLog(), {"start", "send"}),
              ElementsAre("create 1 ProjectCatalog 0", "create 2 Project 1", "create 3 AttributeSet 2", "request 3 5",
                          "request 1 6", "destroy 3", "destroy 2", "destroy 1", "shutdown"));
}

TEST_F(COBTest, SetPortalOnARegisteredObjectIsFatalAndChangesNothing) {
  {
    hHandle<COBPortal> portal = startPortal();
    TestCOB catalog("ProjectCatalog", nullptr);
    catalog.setPortal(portal);
    TestCOB project("Project", &catalog);
    // A second setPortal fails whether the object registered through its parent (the project) or
    // through an earlier setPortal (the catalog). The IDs stay as they were, and the next child
    // still gets 3.
    EXPECT_EQ(fatalOf([&] { project.setPortal(portal); }),
              "COB::setPortal:COB Instance 'Project' was assigned a COBPortal during construction.");
    EXPECT_EQ(fatalOf([&] { catalog.setPortal(portal); }),
              "COB::setPortal:COB Instance 'ProjectCatalog' was assigned a COBPortal during construction.");
    EXPECT_EQ(project.getID(), 2);
    EXPECT_EQ(catalog.getID(), 1);
    TestCOB set("AttributeSet", &project);
    EXPECT_EQ(set.getID(), 3);
  }
  EXPECT_THAT(without(finalLog(), {"start"}),
              ElementsAre("create 1 ProjectCatalog 0", "create 2 Project 1", "create 3 AttributeSet 2", "destroy 3",
                          "destroy 2", "destroy 1", "shutdown"));
}

TEST_F(COBTest, UnregisteredObjectSendsNoDestroy) {
  {
    hHandle<COBPortal> portal = startPortal();
    TestCOB catalog("ProjectCatalog", nullptr);
    catalog.setPortal(portal);
    { TestCOB other("ProjectCatalog", nullptr); }
  }
  // The second root never got a portal, so its destruction adds no destroy entry; only the
  // catalog's appears.
  EXPECT_THAT(without(finalLog(), {"start"}), ElementsAre("create 1 ProjectCatalog 0", "destroy 1", "shutdown"));
}

TEST_F(COBTest, ObjectWithoutPortalCannotTalk) {
  TestCOB root("ProjectCatalog", nullptr);
  Packer message(50);
  message.pack(1);
  // With no portal, every call that needs one fails on the empty handle.
  EXPECT_EQ(fatalOf([&] { root.send(message); }), "hHandle::get():Trying to get a NULL pointer");
  EXPECT_EQ(fatalOf([&] { root.sendAndReceive(message); }), "hHandle::get():Trying to get a NULL pointer");
  EXPECT_EQ(fatalOf([&] { root.commsReinitialize(); }), "hHandle::get():Trying to get a NULL pointer");
  // A child of a parent without portal is not made, and does not stay in the tree.
  EXPECT_EQ(fatalOf([&] { TestCOB child("Project", &root); }), "hHandle::get():Trying to get a NULL pointer");
  // The failed child left no entry among the root's children.
  EXPECT_EQ(root.begin(), root.end());
  messages.clear();
}

TEST_F(COBTest, DefaultAndCopiedObjectsAreBadAndUnregistered) {
  // Plain exercises COB's default and copy constructors, the two paths under test.
  struct Plain : COB {
    Plain() = default;
    Plain(Plain const& other) : COB(other) {}
    void doCommsReinitialize() override {}
  };
  hHandle<COBPortal> portal = startPortal();
  Plain made;
  made.setPortal(portal);
  // The copy of a registered object ends up like a default-built one: type "bad", ID 0, no parent
  // and no portal, while the original keeps ID 1.
  Plain copy(made);
  Plain fresh;
  for (COB const* object : {static_cast<COB const*>(&copy), static_cast<COB const*>(&fresh)}) {
    EXPECT_STREQ(object->getTOBType().c_str(), "bad");
    EXPECT_EQ(object->getID(), 0);
    EXPECT_EQ(object->getTOBParent(), nullptr);
    EXPECT_TRUE(object->getPortal().isEmpty());
  }
  EXPECT_EQ(made.getID(), 1);
}

TEST_F(COBTest, ObjectWhoseCreateFailsIsNotKeptByThePortal) {
  // The server never connects: every registration fails.
  script("noconnect");
  // A short connect time-out keeps each failing registration from waiting long.
  COBPortal::setConnectTimeout(0.2f);
  hHandle<COBPortal> portal = startPortal();
  // Output printed during the failed connections is captured here and dropped after the second
  // failure.
  testing::internal::CaptureStdout();
  TestCOB catalog("ProjectCatalog", nullptr);
  EXPECT_EQ(fatalOf([&] { catalog.setPortal(portal); }),
            "COBPortal::create:Failed to create SOB for ProjectCatalog, CommChan::StatusType=CommChan::TIMEOUT");
  // Not registered: it keeps the portal, and the portal forgets it.
  EXPECT_EQ(catalog.getID(), 0);
  EXPECT_FALSE(catalog.getPortal().isEmpty());
  // The failed registration closed the channel: the next finds it closed,
  // and its reconnection fails in its turn, on the time-out.
  std::vector<std::string> events;
  EXPECT_EQ(fatalOf([&] { TestCOB project("Project", &catalog, &events); }),
            "COBPortal::create:Failed to create SOB for Project, CommChan::StatusType=CommChan::TIMEOUT");
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(catalog.begin(), catalog.end());
  // Neither the catalog nor the project that was not made is registered.
  messages.clear();
  // Both IDs are reported as not found, which shows the portal holds neither object.
  portal->dropID(1);
  portal->dropID(2);
  EXPECT_THAT(messages, ElementsAre("ERROR:COBPortal::dropID:PortalID 1 was not found, ignored.",
                                    "ERROR:COBPortal::dropID:PortalID 2 was not found, ignored."));
  messages.clear();
}

}  // namespace
