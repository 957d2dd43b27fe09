// The room on match servers.
#pragma once

#include "state/TemporaryState.h"

class CStateMatchRoom : public CTemporaryState {};
