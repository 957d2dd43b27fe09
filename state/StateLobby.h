// The channel lobby.
#pragma once

#include "state/TemporaryState.h"

class CStateLobby : public CTemporaryState {};
