// What screen readers see of the controls. Qt keeps the accessibility tree (and
// serves it over AT-SPI); the toolkit gives its buttons and statics interfaces of
// its own, so that each reports the role of its classic style (a radio button is
// a radio button even though the toolkit keeps its group exclusive itself), its
// check state as the window answers BM_GETCHECK, and actions that do what a
// click does.
//
// Names: a dialog names each control from its label (the static before it, tied
// to it as its buddy) or from its own text; a button whose text ends with ':'
// labels the field after it. Each control's id is its object name ("control_1149",
// dialogs "dialog_155"), never part of what is read.
#pragma once

#include <string>

namespace wc::ui {

class CWnd;

enum class AccessibleRole {
  Automatic,    // from the control's kind and style
  PushButton,
  CheckBox,
  RadioButton,
  Link,         // a static that opens something when clicked
  Indicator,    // a lamp: a picture that shows a state (SetIndicatorState)
};

// Tells screen readers what a control is when its style no longer does (an
// owner-drawn button keeps its kind in its own object).
void SetAccessibleRole(CWnd* control, AccessibleRole role);

// Makes the control a lamp that shows state ("On", "Off"): it takes no focus and
// offers no action, and is read as its label followed by the state.
void SetIndicatorState(CWnd* control, const std::string& state);

// Names a control made in code, which has no label in a template (an editor over
// a list cell takes its column's heading).
void SetAccessibleName(CWnd* control, const std::string& name);

// A control that keeps its own check state tells screen readers that it changed.
void NotifyAccessibleCheckChanged(CWnd* control);

// Object name of a control's or dialog's id ("control_1149", "dialog_155").
std::string ControlObjectName(unsigned id);
std::string DialogObjectName(unsigned id);

// Installs the toolkit's interfaces into Qt's accessibility (once per process;
// the application object does it at start).
void InstallAccessibility();

}  // namespace wc::ui
