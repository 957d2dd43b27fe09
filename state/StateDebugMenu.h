// The debug menu.
#pragma once

#include "state/TemporaryState.h"

class CStateDebugMenu : public CTemporaryState {};
