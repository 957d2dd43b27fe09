// The options dialog. Temporary: shows nothing until its own screen is built.
#pragma once

#include "state/TemporaryDialog.h"

class COptionDlg : public CTemporaryDialog {
};
