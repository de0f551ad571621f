#include "profiles/ParameterBatch.h"

#include "platform/base/strutil.h"

namespace wc::profiles {

ParameterBatch::ParameterBatch() {
  previous_ = wc::ui::SetMessageBoxHandler([this](const wc::ui::MessageBoxRequest& r) {
    waiting_.push_back(r);
    return wc::ui::DefaultButton(r.type);
  });
  tx_ = std::make_unique<wc::reg::Transaction>(wc::reg::HKEY_LOCAL_MACHINE);
}

ParameterBatch::~ParameterBatch() {
  const bool begun = tx_->status() == ERROR_SUCCESS;
  const LONG rc = tx_->Commit();
  tx_.reset();
  wc::ui::SetMessageBoxHandler(previous_);
  for (const wc::ui::MessageBoxRequest& r : waiting_) wc::ui::MessageBox(r.text, r.caption, r.type);
  // Every write went through inside the transaction and is lost with it: said once.
  if (begun && rc != ERROR_SUCCESS)
    wc::ui::AfxMessageBox(wc::Format("registry parameters can't be set, code:%d", int(rc)));
}

}  // namespace wc::profiles
