// The player's house.
#pragma once

#include "state/TemporaryState.h"

class CStateMyHouse : public CTemporaryState {};
