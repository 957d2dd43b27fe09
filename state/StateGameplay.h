// Play of one song in a room.
#pragma once

#include "state/TemporaryState.h"

class CStateGameplay : public CTemporaryState {};
