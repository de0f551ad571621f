// The access-control invariant under seeded random sequences of user and world
// actions against two simulated access points (AccessControlModel.h). A few
// thousand steps here; bench_access_control_model runs the long sequences.
#include "tests/pages/AccessControlModel.h"

namespace {

using acl_model::AccessControlModel;

TEST_F(AccessControlModel, SeededSequencesKeepTheInvariant) {
  // WCPANEL_ACL_SEED replays one seed (as a violation reports it).
  if (const char* seed = std::getenv("WCPANEL_ACL_SEED")) {
    const char* steps = std::getenv("WCPANEL_ACL_STEPS");
    RunModel(std::strtoull(seed, nullptr, 10), steps ? std::atoi(steps) : 600);
    return;
  }
  // Five sequences of 700 steps (seed 3 meets a card chosen in the combo box at
  // step 659: without its lists applied there, the run fails and shrinks to 7 steps).
  for (std::uint64_t seed : {20270104u, 7u, 4242u, 99u, 3u}) {
    SCOPED_TRACE(seed);
    RunModel(seed, 700);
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
