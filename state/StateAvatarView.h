// The avatar viewer.
#pragma once

#include "state/TemporaryState.h"

class CStateAvatarView : public CTemporaryState {};
