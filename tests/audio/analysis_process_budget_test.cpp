/*
 * Checks AnalysisProcessBudget, which gives out a fixed number of slots. take blocks until a slot
 * is free or its stop check returns true, and give_back frees a slot. A batch claim waiting for a
 * slot goes before background claims. in_use and most_in_use count slots held now and the peak.
 * AnalysisProcessSlot takes and gives back against one budget.
 */
#include "audio/analysis_process_budget.h"

#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <thread>

namespace tracknook {
namespace {

using Claim = AnalysisProcessBudget::Claim;

TEST(AnalysisProcessBudget, ABatchWaitingForASlotGoesBeforeBackgroundWork) {
  // A single slot, held by background work from the start.
  AnalysisProcessBudget budget(1);
  ASSERT_TRUE(budget.take(Claim::background, {}));
  std::atomic<bool> batch_has{false}, background_has{false};
  std::thread batch([&] { batch_has = budget.take(Claim::batch, {}); });
  // Waiting until the batch is queued makes sure the background claim arrives after it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return budget.batch_waiting(); }, 5000));
  std::thread background([&] { background_has = budget.take(Claim::background, {}); });
  QTest::qWait(50);
  EXPECT_FALSE(batch_has || background_has) << "the only slot is held";

  budget.give_back();  // the background holder steps aside, as after its project
  ASSERT_TRUE(QTest::qWaitFor([&] { return batch_has.load(); }, 5000));
  QTest::qWait(50);
  EXPECT_FALSE(background_has) << "background work waits for the batch's slot";
  EXPECT_FALSE(budget.batch_waiting());

  budget.give_back();
  ASSERT_TRUE(QTest::qWaitFor([&] { return background_has.load(); }, 5000));
  // This frees the slot the background claim finally got, leaving none in use.
  budget.give_back();
  batch.join();
  background.join();
  EXPECT_EQ(budget.in_use(), 0);
  // The peak stays at 1, so the capacity was never exceeded while claims waited.
  EXPECT_EQ(budget.most_in_use(), 1);
}

TEST(AnalysisProcessBudget, AStoppedWaitGivesUpAndNoLongerHoldsBackgroundWork) {
  AnalysisProcessBudget budget(2);
  AnalysisProcessSlot first(budget), second(budget), third(budget);
  ASSERT_TRUE(first.take(Claim::batch, {}));
  ASSERT_TRUE(second.take(Claim::background, {}));
  // A stop check that returns true at once makes take give up, and the abandoned wait must not
  // leave the batch marked as waiting.
  EXPECT_FALSE(third.take(Claim::batch, [] { return true; }));
  EXPECT_FALSE(budget.batch_waiting());
  second.give_back();
  // With no batch marked as waiting, the background claim takes the freed slot straight away.
  EXPECT_TRUE(third.take(Claim::background, {}));
  EXPECT_EQ(budget.in_use(), 2);
  EXPECT_EQ(budget.most_in_use(), 2);
}

}  // namespace
}  // namespace tracknook
