// The lobby of match and stage-match servers.
#pragma once

#include "state/TemporaryState.h"

class CStateMatchLobby : public CTemporaryState {};
