// Server and channel selection.
#pragma once

#include "state/TemporaryState.h"

class CStateLobbySel : public CTemporaryState {};
