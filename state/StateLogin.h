// The login screen.
#pragma once

#include "state/TemporaryState.h"

class CStateLogin : public CTemporaryState {};
