// The friend notice dialog. Temporary: shows nothing until its own screen is built.
#pragma once

#include "state/TemporaryDialog.h"

class CFriendNoticeDlg : public CTemporaryDialog {
};
