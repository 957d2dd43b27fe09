// The community square.
#pragma once

#include "state/TemporaryState.h"

class CStateCommunity : public CTemporaryState {};
