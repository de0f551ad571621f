/*
 * Binds the About box class to its dialog template.
 */
#include "shell/AboutDlg.h"

CAboutDlg::CAboutDlg() : CDialog(IDD) {}
