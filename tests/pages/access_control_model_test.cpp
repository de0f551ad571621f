// The access-control invariant under seeded random sequences of user and world
// actions against two simulated access points (AccessControlModel.h). A few
// thousand steps here; bench_access_control_model runs the long sequences.
#include "tests/pages/AccessControlModel.h"

namespace {

using acl_model::AccessControlModel;

TEST_F(AccessControlModel, SeededSequencesKeepTheInvariant) {
  // WCPANEL_ACL_SEED replays one seed (as a violation reports it).
  // WCPANEL_ACL_OLDEST=1 replays it on the oldest systems.
  if (const char* seed = std::getenv("WCPANEL_ACL_SEED")) {
    const char* steps = std::getenv("WCPANEL_ACL_STEPS");
    const char* oldest = std::getenv("WCPANEL_ACL_OLDEST");
    RunModel(std::strtoull(seed, nullptr, 10), steps ? std::atoi(steps) : 600, oldest && *oldest == '1');
    return;
  }
  // Five sequences of 700 steps (seed 3 meets a card chosen in the combo box at
  // step 659: without its lists applied there, the run fails and shrinks to 7 steps).
  for (std::uint64_t seed : {20270104u, 7u, 4242u, 99u, 3u}) {
    SCOPED_TRACE(seed);
    RunModel(seed, 700);
  }
}

// The same on the oldest systems (OsKind 98), where every device event selects a
// card again: the replug of either card may open the other access point, which
// then enforces its stored lists. (Without them applied by such a selection, seeds
// 2 and 8 fail at steps 127 and 129: a card back after a replug waits for lists it
// is never sent.)
TEST_F(AccessControlModel, SeededSequencesKeepTheInvariantOnTheOldestSystems) {
  for (std::uint64_t seed : {2u, 8u}) {
    SCOPED_TRACE(seed);
    RunModel(seed, 700, true);
  }
}

// The model's own reading of the store, written apart from the program's.
TEST_F(AccessControlModel, TheReadingRulesOfTheModel) {
  EXPECT_EQ(acl_model::Address("000CF1102001"), "00-0c-f1-10-20-01");
  EXPECT_EQ(acl_model::Address("00-0c-f1-10-20-01"), "00-0c-f1-10-20-01");
  EXPECT_EQ(acl_model::Address("zz0cf1102001"), "");
  EXPECT_EQ(acl_model::CellAddress("000cf1102001"), "");
  EXPECT_TRUE(acl_model::DenyDefault(std::nullopt, true));
  EXPECT_FALSE(acl_model::DenyDefault(std::nullopt, false));
  EXPECT_FALSE(acl_model::DenyDefault(std::string("0"), true));
}

}  // namespace
