// The bag dialog. Temporary: shows nothing until its own screen is built.
#pragma once

#include "state/TemporaryDialog.h"

class CItemDlg : public CTemporaryDialog {
};
