// The add-friend dialog. Temporary: shows nothing until its own screen is built.
#pragma once

#include "state/TemporaryDialog.h"

class CAddFriendDlg : public CTemporaryDialog {
};
