// One apply's driver-parameter writes as one durable transaction. While a batch
// lives, every write to the machine hive joins its transaction (one commit, one
// flush to disk, however many values), and the messages the writes would show
// wait: a message box runs the message loop, which must not happen while the
// store's transaction is open. When the batch ends it commits, then shows each
// waiting message in order, as the writes reported them.
#pragma once

#include <memory>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/ui/msgbox.h"

namespace wc::profiles {

class ParameterBatch {
 public:
  ParameterBatch();
  ~ParameterBatch();
  ParameterBatch(const ParameterBatch&) = delete;
  ParameterBatch& operator=(const ParameterBatch&) = delete;

 private:
  wc::ui::MessageBoxHandler previous_;
  std::vector<wc::ui::MessageBoxRequest> waiting_;
  std::unique_ptr<wc::reg::Transaction> tx_;
};

}  // namespace wc::profiles
