// The room on stage-match servers.
#pragma once

#include "state/TemporaryState.h"

class CStateMatchRoom_Stage : public CTemporaryState {};
