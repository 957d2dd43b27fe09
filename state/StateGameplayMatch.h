// Match play of several songs.
#pragma once

#include "state/TemporaryState.h"

class CStateGameplayMatch : public CTemporaryState {};
