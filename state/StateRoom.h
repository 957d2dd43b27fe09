// The game room.
#pragma once

#include "state/TemporaryState.h"

class CStateRoom : public CTemporaryState {};
