// The pet information dialog. Temporary: shows nothing until its own screen is built.
#pragma once

#include "state/TemporaryDialog.h"

class CPetInfoDlg : public CTemporaryDialog {
};
