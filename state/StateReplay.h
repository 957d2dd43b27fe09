// Replay viewing and video capture.
#pragma once

#include "state/TemporaryState.h"

class CStateReplay : public CTemporaryState {};
