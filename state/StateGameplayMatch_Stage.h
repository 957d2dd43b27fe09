// Player-versus-computer stage play.
#pragma once

#include "state/TemporaryState.h"

class CStateGameplayMatch_Stage : public CTemporaryState {};
